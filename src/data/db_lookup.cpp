/*
 * Reads lookup rows from cache tables. TDBLookup either takes SQL or builds it from its known
 * columns and the table alias, then runs it through the cache reader and keeps the rows. TDBFilter
 * adds a sorted list of distinct values from one column with check marks, and can reopen with the
 * checked values first. TDBFilterEnum reads the rows of an enumeration table for one language, and
 * TDBFinder searches securities by code or ISIN. Open is what reads. Errors there are logged with
 * the SQL and shown, and they leave the lookup closed with no rows.
 */
#include "data/db_lookup.h"

#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/lookup_manager.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"

#include <algorithm>

namespace {

// A name from a definition as SQL writes it; raises for one that cannot be a name.
QString Name(const QString& name) {
    // The name is checked as trimmed but written uppercased. For example, " secCode " is checked
    // as "secCode" and written from "SECCODE".
    CheckSqlName(name.trimmed());
    return WrittenName(name.trimmed().toUpper());
}

// Without a Translator, lookups count as English.
QString LanguageCode() { return Translator ? Translator->Languages().Code() : QStringLiteral("EN"); }

}  // namespace

bool LookupsInEnglish() { return LanguageCode().compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0; }

QString LikeContainsPattern(const QString& text) {
    QString escaped;
    for (QChar c : text) {
        // Backslash, percent and underscore are escaped for LIKE ... ESCAPE '\'. For example,
        // "5%_a" becomes %5\%\_a%.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString TDBLookup::ResolveTable() const {
    if (!CacheSnapshot) return QString();
    // No snapshot or no table gives an empty alias, which BuildSQL turns into an exception.
    const TCacheTableItem* item = CacheSnapshot->Tables().FindTable(tableName_, tableParam_);
    return item ? item->Alias() : QString();
}

QString TDBLookup::BuildSQL() const {
    const QString alias = ResolveTable();
    if (alias.isEmpty())
        throw Exception(Format(QStringLiteral("Cannot define alias of cache table \"%s\" with params \"%s\"."),
                               {tableName_, tableParam_}));
    QStringList names;
    for (const TColumnItem& c : columns_) {
        // Unknown columns are left out. A column read from its Latin name is renamed back to its
        // field name, so FieldIndex finds it in either language.
        if (!c.Known) continue;
        if (!c.LatName.isEmpty() && LookupsInEnglish())
            names << Name(c.LatName) + QStringLiteral(" AS ") + Name(c.FieldName);
        else
            names << Name(c.FieldName);
    }
    // The condition is appended as it stands, and no ORDER BY is added here.
    QString sql = Format(QStringLiteral("SELECT %s FROM %s"), {names.join(QStringLiteral(", ")), Name(alias)});
    if (!condition_.isEmpty()) sql += QStringLiteral(" WHERE ") + condition_;
    return sql;
}

QString TDBLookup::OrderByClause() {
    // Ordering applies only when Sortable is set.
    if (!Sortable) return QString();
    QStringList order;
    for (const TColumnItem& c : columns_) {
        // For example, A ascending and B descending give "ORDER BY A ASC, B DESC". Columns with no
        // direction are skipped.
        if (c.SortDirection == sdAscending) order << Name(c.FieldName) + QStringLiteral(" ASC");
        if (c.SortDirection == sdDescending) order << Name(c.FieldName) + QStringLiteral(" DESC");
    }
    return order.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "));
}

QString TDBLookup::WithOrder(const QString& sql) {
    // "order by" anywhere in the text, in any case, stops the column ordering from being appended.
    if (sql.contains(QLatin1String("order by"), Qt::CaseInsensitive)) return sql;
    const QString order = OrderByClause();
    return order.isEmpty() ? sql : sql + QLatin1Char(' ') + order;
}

// Setting SQL closes the lookup and drops its rows. Nothing is read until Open.
void TDBLookup::SetSQL(const QString& sql) {
    open_ = false;
    rows_.clear();
    recNo_ = 0;
    sql_ = sql;
}

void TDBLookup::Read(const QString& sql) {
    if (!CacheData || !CacheData->Reader()) throw Exception(QStringLiteral("Cache data is not initialized."));
    TSelectedRows read = CacheData->Reader()->Select(sql, namedParams_, indexedParams_);
    fieldNames_ = std::move(read.Names);
    rows_ = std::move(read.Rows);
}

void TDBLookup::Open() {
    open_ = false;
    rows_.clear();
    recNo_ = 0;
    QString sql;
    try {
        if (!sql_.isEmpty()) {
            sql = WithOrder(sql_);
        } else {
            // The built SQL is kept, so later opens take the WithOrder path.
            sql = BuildSQL();
            sql_ = sql;
        }
        openedSql_ = sql;
        Read(sql);
        open_ = true;
        // recNo_ counts from 1, and 0 means there is no current row.
        recNo_ = rows_.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        rows_.clear();
        LogError(QStringLiteral("DBLookup.DoInit error"), e);
        Log(QStringLiteral("DBLookup.DoInit error info. SQL: ") + sql, llError);
        ShowError(ExceptionMessage(e));
    }
}

bool TDBLookup::Locate(const QString& fieldName, const QString& value) { return TLookup::Locate(fieldName, value); }

// Filters.

TColumnItem* TDBFilter::FilterCol() const {
    return filterIndex_ < 0 ? nullptr : const_cast<TColumnItem*>(&columns_[static_cast<size_t>(filterIndex_)]);
}

void TDBFilter::AfterAssign(const TLookupItem& item) {
    // Without a FilterColumn, the key column is the one filtered.
    filterIndex_ = ColumnIndex(item.FilterColumn.isEmpty() ? item.KeyColumn : item.FilterColumn);
}

void TDBFilter::AfterAssignInit() {
    // Building sql_ first makes Open go through WithOrder and so through this class's
    // OrderByClause.
    sql_ = BuildSQL();
    Open();
}

void TDBFilter::Open() {
    TDBLookup::Open();
    // values_ is not cleared here, so values and their check marks from earlier opens stay.
    FillValues();
}

TDBFilter::TValue* TDBFilter::FindValue(const QString& value) const {
    for (const TValue& v : values_)
        if (v.Value == value) return const_cast<TValue*>(&v);
    return nullptr;
}

void TDBFilter::AddValue(const QString& value) {
    // Duplicates are ignored, and a new value starts unchecked.
    if (!FindValue(value)) values_.push_back({value, false});
}

void TDBFilter::FillValues() {
    const TColumnItem* column = FilterCol();
    if (!column) return;
    const int f = FieldIndex(column->FieldName);
    if (f < 0) return;
    for (const QVariantList& row : rows_) AddValue(row.value(f).toString().trimmed());
    // The values are sorted with QString's operator<, which compares code points and not by
    // locale.
    std::sort(values_.begin(), values_.end(), [](const TValue& a, const TValue& b) { return a.Value < b.Value; });
}

QString TDBFilter::OrderByClause() {
    const QString columns = TDBLookup::OrderByClause();
    // pending_ is non-empty only after SetSelection has checked some values.
    if (pending_.isEmpty()) return columns;
    const TColumnItem* column = FilterCol();
    if (!column) return columns;
    // The checked rows first; their values go in as parameters.
    QStringList places;
    // For example, pending "A","B" give the parameters SEL1 and SEL2 and "ORDER BY IIF(COL in
    // (:SEL1, :SEL2), 0, 1)". ClearParam drops any earlier value of the same name first.
    for (int i = 0; i < pending_.size(); ++i) {
        const QString name = QStringLiteral("SEL") + QString::number(i + 1);
        ClearParam(name);
        namedParams_.emplace_back(name, QVariant(pending_.at(i)));  // an empty value stays a value
        places << QLatin1Char(':') + name;
    }
    pending_.clear();
    QString clause = QStringLiteral("ORDER BY IIF(") + Name(column->FieldName) + QStringLiteral(" in (") +
                     places.join(QStringLiteral(", ")) + QStringLiteral("), 0, 1)");
    // The column ordering loses its "ORDER BY " prefix and follows the IIF term.
    if (!columns.isEmpty()) clause += QStringLiteral(", ") + columns.mid(QStringLiteral("ORDER BY ").size());
    return clause;
}

void TDBFilter::ApplySelection() { Open(); }

void TDBFilter::SetSelection(const QStringList& lines) {
    pending_.clear();
    for (TValue& v : values_) {
        // Lines that match no value are ignored. Clearing every check does not reopen.
        v.Checked = lines.contains(v.Value);
        if (v.Checked) pending_ << v.Value;
    }
    if (!pending_.isEmpty()) ApplySelection();
}

QStringList TDBFilter::SelectedText() const {
    QStringList lines;
    for (const TValue& v : values_)
        if (v.Checked) lines << v.Value;
    return lines;
}

bool TDBFilter::IsChecked(const QString& value) const {
    const TValue* v = FindValue(value);
    // An unknown value throws instead of reading as unchecked.
    if (!v) throw Exception(QStringLiteral("key value not found"));
    return v->Checked;
}

void TDBFilter::Check(const QString& value, bool state) {
    TValue* v = FindValue(value);
    if (!v) throw Exception(QStringLiteral("key value not found"));
    v->Checked = state;
}

int TDBFilter::CheckedCount() const {
    return static_cast<int>(std::count_if(values_.begin(), values_.end(), [](const TValue& v) { return v.Checked; }));
}

int TDBFilter::CheckState() const {
    const int n = CheckedCount();
    // 0 means none is checked, 1 all and 2 some. An empty list gives 0.
    if (n == 0) return 0;
    return n == static_cast<int>(values_.size()) ? 1 : 2;
}

void TDBFilter::CheckAll(int state) {
    // Only 0 and 1 are acted on, so a mixed state of 2 is ignored.
    if (state != 0 && state != 1) return;
    for (TValue& v : values_) v.Checked = state == 1;
}

QStringList TDBFilter::Values() const {
    QStringList list;
    for (const TValue& v : values_) list << v.Value;
    return list;
}

TDBFilterEnum::TDBFilterEnum() {
    // The enumeration tables hold one row per language letter.
    condition_ = QStringLiteral("(LANG = :LANG)");
    // The enumeration rows are in the language of the log-on until the next one.
    const QString code = MetaData ? MetaData->TextsLanguageCode() : LanguageCode();
    // Only the first letter is passed, uppercased. For example, "en" gives "E".
    SetParam(QStringLiteral("LANG"), code.left(1).toUpper());
}

// The table name is used as written, uppercased, without an alias lookup in the snapshot.
QString TDBFilterEnum::ResolveTable() const { return tableName_.trimmed().toUpper(); }

void TDBFilterEnum::FillValues() {
    // The values come from the VAL column, whichever filter column is set.
    const int f = FieldIndex(QStringLiteral("VAL"));
    if (f < 0) return;
    for (const QVariantList& row : rows_) AddValue(row.value(f).toString().trimmed());
    std::sort(values_.begin(), values_.end(), [](const TValue& a, const TValue& b) { return a.Value < b.Value; });
}

QString TDBFinder::Caption() const {
    return GetText(QStringLiteral("Consts"), QStringLiteral("SecFind"), QStringLiteral("Found financial instruments"));
}

void TDBFinder::SetSearchText(const QString& text) {
    const QString alias = ResolveTable();
    // Checked here so a missing table shows as an error on opening, not as bad SQL.
    const QString from = alias.isEmpty() ? QString() : Name(alias);
    // Cast: otherwise the pattern takes the column's width and a long text overflows it.
    SetSQL(QStringLiteral("SELECT DISTINCT s.SECCODE, s.SECNAME FROM ") + from +
           QStringLiteral(" s WHERE (LOWER(s.SECCODE) LIKE CAST(:PATTERN AS VARCHAR(400)) ESCAPE '\\') OR "
                          "(LOWER(s.ISIN) LIKE CAST(:PATTERN AS VARCHAR(400)) ESCAPE '\\')"));
    // The text is lowercased here and the columns are lowered in the SQL, so the match ignores
    // case. For example, "UA4" becomes %ua4%. Both placeholders share this one PATTERN value.
    SetParam(QStringLiteral("PATTERN"), LikeContainsPattern(text.toLower()));
}
