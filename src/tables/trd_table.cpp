#include "tables/trd_table.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "data/classifier.h"
#include "data/trade_data.h"
#include "meta/metadata.h"
#include "meta/metadata_classes.h"
#include "meta/sql_names.h"
#include "net/alert_monitor.h"
#include "net/user.h"
#include "tables/param_set.h"

#include <QTimer>

#include <algorithm>

TTrdTable::TTrdTable() : fields_(std::make_unique<TTrdFields>(this)) {}

TTrdTable::~TTrdTable() {
    StopWatch();
    // A table that outlived its log-on finds its data set gone with the cache.
    if (dataSet_ && CacheData && CacheData->Reader() && CacheData->Reader()->DataSets().Contains(dataSet_)) {
        dataSet_->Close();
        CacheData->Reader()->DataSets().Remove(dataSet_);
    }
    dataSet_ = nullptr;
}

void TTrdTable::SetParams(std::unique_ptr<TBaseParamSet> params) {
    params_ = std::move(params);
}

QString TTrdTable::UserId() {
    return User ? User->Login().trimmed() : QString();
}

QString TTrdTable::UserFirmId() {
    return User ? User->FirmId().trimmed() : QString();
}

void TTrdTable::Open() {
    QString name = GetCacheTableName();
    if (name.isEmpty()) name = GetServerTableName();
    if (!name.isEmpty() && MetaData) {
        const TMDTableItem* t = MetaData->FindTable(GetCacheTableName());
        if (!t) t = MetaData->FindTable(GetServerTableName());
        if (t) {
            MetaTable = t;
            Caption = t->caption;
            Description = t->description;
        }
    }
    bool need = true;
    NeedDataSet(need);
    if (need && !dataSet_ && CacheData && CacheData->Reader()) dataSet_ = CacheData->Reader()->DataSets().Add();
    fields_->BeginUpdate();
    fields_->Clear();
    try {
        DeclareFields();
    } catch (...) {
        fields_->EndUpdate();
        throw;
    }
    fields_->EndUpdate();
    AfterDeclareFields();
    if (!GetWatchTableName().isEmpty() && !timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(500);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { CheckCacheVersion(); });
        timer_->start();
    }
}

void TTrdTable::AfterDeclareFields() {
    try {
        Refresh(false);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TrdTable.AfterDeclareFields error"), e);
        ShowError(ExceptionMessage(e));
    }
}

void TTrdTable::StopWatch() {
    if (!timer_) return;
    timer_->stop();
    timer_.reset();
}

bool TTrdTable::CheckCacheVersion() {
    if (AlertMonitor && AlertMonitor->Fired()) {
        // The connection is gone: the window keeps its last rows until it is opened again.
        // The timer may be the caller, so it is released once control returns to the loop.
        if (timer_) {
            timer_->stop();
            timer_.release()->deleteLater();
        }
        return false;
    }
    try {
        if (!CacheSnapshot) return false;
        const TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(GetWatchTableName());
        if (!item || item->Version() == CacheVersion) return false;
        CacheVersion = item->Version();
    } catch (...) {
        return false;
    }
    try {
        Refresh(true);
    } catch (...) {
        return false;  // logged by the refresh
    }
    return true;
}

bool TTrdTable::IncrementalRefresh = true;

void TTrdTable::RunQuery(const QString& sql, TRowSet& into) {
    dataSet_->SetSQL(sql);
    for (const auto& [name, value] : queryParams_) dataSet_->SetParam(name, value);
    if (!dataSet_->Transaction().InTransaction()) dataSet_->Transaction().StartTransaction();
    dataSet_->Open();
    ++refreshCount_;
    into.Load(*dataSet_);
    dataSet_->Close();
    // Each query reads the cache as it stands now.
    dataSet_->Transaction().Commit();
}

namespace {

bool IsOrderedKind(TRowSet::TKind kind) {
    return kind == TRowSet::rkInt || kind == TRowSet::rkFloat || kind == TRowSet::rkDate || kind == TRowSet::rkTime ||
           kind == TRowSet::rkDateTime;
}

bool HasNull(const TRowSet& rows, int column) {
    for (int r = 0; r < rows.RowCount(); ++r)
        if (rows.IsNull(r, column)) return true;
    return false;
}

int CompareNumbers(const TRowSet& a, int ra, const TRowSet& b, int rb, int column) {
    if (a.Kind(column) == TRowSet::rkInt && b.Kind(column) == TRowSet::rkInt) {
        const qint64 x = a.Int(ra, column), y = b.Int(rb, column);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.Kind(column) == TRowSet::rkFloat || b.Kind(column) == TRowSet::rkFloat) {
        const double x = a.Float(ra, column), y = b.Float(rb, column);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QPartialOrdering d = QVariant::compare(a.Value(ra, column), b.Value(rb, column));
    return d == QPartialOrdering::Less ? -1 : (d == QPartialOrdering::Greater ? 1 : 0);
}

}  // namespace

// Every row up to the stamped version of the cache table is there (the stamp follows the commit);
// rows above it may be there in part, so a read from it on takes them again.
qint64 TTrdTable::StampedVersion() const {
    const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindByAlias(GetCacheTableName()) : nullptr;
    return item ? item->Version() : 0;
}

// Only the rows above the stamped version last read are read and merged in by the query's order.
// This holds while the query is the same, the cache table was not emptied meanwhile (rows only come
// with newer versions otherwise), the table has one integer key and it is ordered by numbers alone,
// which the merge compares as the database does.
bool TTrdTable::RefreshNewerRows(const QString& sql) {
    if (!IncrementalRefresh || !active_ || IsBook() || sql != lastSql_ || queryParams_ != lastParams_) return false;
    if (rows_.RowCount() < 1000 || lastVersion_ <= 0 || !CacheData) return false;
    if (CacheData->ClearCount(GetCacheTableName()) != clearsSeen_) return false;
    int key = -1;
    for (const auto& f : *fields_) {
        if (!f->MetaField || !f->MetaField->isKey || !f->LookupTable.isEmpty()) continue;
        if (key >= 0) return false;  // one key column only
        key = rows_.ColumnIndex(f->Name);
        if (key < 0 || rows_.Kind(key) != TRowSet::rkInt) return false;
    }
    if (key < 0) return false;
    std::vector<std::pair<int, bool>> order;
    for (const auto& [name, descending] : SortFields) {
        const TTrdField* f = fields_->FieldByName(name);
        if (!f || !f->SqlExpr.isEmpty() || !f->EnumType.isEmpty() || !f->LookupTable.isEmpty()) return false;
        const int c = rows_.ColumnIndex(f->Name);
        if (c < 0 || !IsOrderedKind(rows_.Kind(c)) || HasNull(rows_, c)) return false;
        order.emplace_back(c, descending);
    }
    const qint64 stamped = StampedVersion();
    if (stamped < lastVersion_) return false;
    TRowSet fresh;
    sinceVersion_ = lastVersion_;
    const QString since = BuildSQL();
    sinceVersion_ = 0;
    if (since.isEmpty()) return false;
    RunQuery(since, fresh);
    if (!rows_.CanMerge(fresh)) return false;
    for (const auto& [c, descending] : order)
        if (HasNull(fresh, c) || (fresh.RowCount() > 0 && !IsOrderedKind(fresh.Kind(c)))) return false;
    if (fresh.RowCount() > 0 && fresh.Kind(key) != TRowSet::rkInt) return false;
    // Under a condition, a row that changed may have left the query: its key goes too.
    QSet<qint64> gone;
    if (!Where.isEmpty() || fields_->HasActiveFilter()) {
        const QString keyName = rows_.ColumnName(key);
        const TTrdField* keyField = fields_->FieldByName(keyName);
        if (!keyField) return false;
        CheckSqlName(GetCacheTableName());
        CheckSqlName(keyField->SourceField);
        TRowSet changed;
        queryParams_.clear();
        const QString keys = QStringLiteral("select T0.%1 from %2 T0 where (T0.VER > %3)")
                                 .arg(WrittenName(keyField->SourceField), GetCacheTableName(), Bind(lastVersion_));
        RunQuery(keys, changed);
        for (int r = 0; r < changed.RowCount(); ++r) gone.insert(changed.Int(r, 0));
    }
    if (fresh.RowCount() > 0 || !gone.isEmpty())
        rows_.MergeSorted(fresh, key, [&order, key](const TRowSet& a, int ra, const TRowSet& b, int rb) {
        for (const auto& [c, descending] : order) {
            const int d = CompareNumbers(a, ra, b, rb, c);
            if (d != 0) return descending ? -d : d;
        }
        const qint64 x = a.Int(ra, key), y = b.Int(rb, key);
        return x < y ? -1 : (x > y ? 1 : 0);
    }, gone);
    lastVersion_ = stamped;
    ++incrementalCount_;
    return true;
}

void TTrdTable::Refresh(bool keepPosition) {
    if (!dataSet_ || UpdateLock > 0) return;
    if (dataSet_->Active()) dataSet_->Close();
    QString sql;
    std::exception_ptr failure;
    try {
        BeforeRefresh();
        sql = BuildSQL();
        if (!(keepPosition && RefreshNewerRows(sql))) {
            active_ = false;
            secColumn_ = boardColumn_ = dateColumn_ = -1;
            sql = BuildSQL();
            const int clears = CacheData ? CacheData->ClearCount(GetCacheTableName()) : 0;
            const qint64 stamped = StampedVersion();
            RunQuery(sql, rows_);
            lastSql_ = sql;
            lastParams_ = queryParams_;
            lastVersion_ = stamped;
            clearsSeen_ = clears;
            active_ = true;
            secColumn_ = SecField.isEmpty() ? -1 : rows_.ColumnIndex(SecField);
            if (!BoardField.isEmpty()) {
                const TTrdField* board = fields_->FieldByName(BoardField);
                boardColumn_ = rows_.ColumnIndex(board && !board->RawAlias.isEmpty() ? board->RawAlias : BoardField);
            }
            dateColumn_ = DateField.isEmpty() ? -1 : rows_.ColumnIndex(DateField);
        }
        if (row_ > rows_.RowCount()) row_ = rows_.RowCount();
        if (row_ == 0 && rows_.RowCount() > 0) row_ = 1;
    } catch (...) {
        failure = std::current_exception();
        active_ = false;
        rows_.Clear();
        lastSql_.clear();
        row_ = 0;
        if (dataSet_->Transaction().InTransaction()) dataSet_->Transaction().Rollback();
    }
    AfterRefresh();
    if (keepPosition && OnRefreshed) OnRefreshed();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("TrdTable.Refresh error"), e);
            Log(Format(QStringLiteral("Refresh SQL: %s"), {sql}), llError);
            throw;
        }
    }
}

void TTrdTable::Reload() {
    CacheVersion = 0;
    try {
        if (CacheSnapshot)
            if (TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(GetWatchTableName())) {
                const QString name = item->Name(), params = item->Params();
                item->SetVersion(0);
                if (TradeData)
                    if (auto t = TradeData->TableList().FindTable(name, params)) t->SetVersion(0);
            }
    } catch (...) {
    }
}

void TTrdTable::EndUpdate() {
    if (UpdateLock > 0) --UpdateLock;
    Refresh(true);
}

QString TTrdTable::GetShortCaption() const {
    return fields_->HasActiveFilter() ? QStringLiteral("* ") + Caption : Caption;
}

QString TTrdTable::GetCaption() const {
    if (IsBook()) return GetShortCaption();
    return Format(QStringLiteral("%s%d - %s"),
                  {fields_->HasActiveFilter() ? QStringLiteral("* ") : QString(), GetRecordCount(), Caption});
}

void TTrdTable::SetCaption(const QString& text) {
    Caption = text;
    if (params_) {
        const QString title = params_->GetTitle();
        if (!title.isEmpty()) Caption = title + QStringLiteral(" - ") + text;
    }
}

void TTrdTable::SetDefaultAction(const QString& name) {
    DefaultAction = name;
    if (OnDefaultActionChanged) OnDefaultActionChanged();
}

int TTrdTable::GetRecordCount() const {
    return active_ ? rows_.RowCount() : 0;
}

int TTrdTable::GetRecNo() const {
    return active_ ? row_ : 0;
}

void TTrdTable::SetRecNo(int recNo) {
    if (active_ && recNo >= 1 && recNo <= rows_.RowCount()) row_ = recNo;
}

QVariant TTrdTable::ColumnValue(const QString& column) const {
    if (!active_ || row_ < 1) return QVariant();
    return rows_.Value(row_ - 1, rows_.ColumnIndex(column));
}

QChar TTrdTable::GetChar(const QString& column) const {
    const QString text = GetString(column, false);
    return text.isEmpty() ? QChar() : text.at(0);
}

QString TTrdTable::GetString(const QString& column, bool trimmed) const {
    if (!active_ || row_ < 1) return QString();
    const QString text = rows_.Text(row_ - 1, rows_.ColumnIndex(column));
    return trimmed ? text.trimmed() : text;
}

qint64 TTrdTable::GetInteger(const QString& column) const {
    if (!active_ || row_ < 1) return 0;
    return rows_.Int(row_ - 1, rows_.ColumnIndex(column));
}

double TTrdTable::GetFloat(const QString& column) const {
    if (!active_ || row_ < 1) return 0;
    return rows_.Float(row_ - 1, rows_.ColumnIndex(column));
}

QDateTime TTrdTable::GetDateTime(const QString& column) const {
    const QVariant v = ColumnValue(column);
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

bool TTrdTable::IsOwnRecord() const {
    if (UserField.isEmpty() || GetRecordCount() == 0 || row_ < 1) return false;
    return GetString(QStringLiteral("USR_ID")).compare(UserId(), Qt::CaseInsensitive) == 0;
}

bool TTrdTable::IsAlertRecord() const {
    if (dateColumn_ < 0 || GetRecordCount() == 0 || row_ < 1) return false;
    if (rows_.Date(row_ - 1, dateColumn_) != QDate::currentDate()) return false;
    return GetChar(QStringLiteral("TS")) != QLatin1Char('M');
}

bool TTrdTable::CheckAction(uint32_t actionMask) const {
    if (actionMask == 0 || BoardField.isEmpty() || boardColumn_ < 0 || row_ < 1) return true;
    const QString board = rows_.Text(row_ - 1, boardColumn_).trimmed();
    if (board.isEmpty() || !Classifier) return true;
    const TBoard* b = Classifier->Boards().Find(board);
    return !b || (b->OrderMethods() & actionMask) != 0;
}

void TTrdTable::SetCurrentRow(int row) {
    if (row >= -1) CurrentRow = row;
}

void TTrdTable::SetCurrentColumn(int column) {
    if (column >= -1) CurrentColumn = column;
}

void TTrdTable::SavePosition(int row) {
    const int ver = rows_.ColumnIndex(QStringLiteral("VER"));
    SavedVersion = active_ && ver >= 0 && row >= 0 && row < rows_.RowCount() ? rows_.Int(row, ver) : 0;
}

int TTrdTable::FindSavedPosition() const {
    const int ver = rows_.ColumnIndex(QStringLiteral("VER"));
    if (SavedVersion <= 0 || !active_ || ver < 0) return -1;
    for (int r = 0; r < rows_.RowCount(); ++r)
        if (rows_.Int(r, ver) == SavedVersion) return r;
    return -1;
}

QString TTrdTable::SortText() const {
    QStringList items;
    for (const auto& [name, descending] : SortFields) items << (descending ? name + QStringLiteral(" desc") : name);
    return items.join(QLatin1Char(','));
}

void TTrdTable::SetSortText(const QString& text) {
    SortFields.clear();
    for (QString item : text.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.isEmpty()) continue;
        const int at = item.indexOf(QLatin1String(" desc"), 1, Qt::CaseInsensitive);
        if (at > 0)
            SortFields.emplace_back(item.left(at).trimmed(), true);
        else
            SortFields.emplace_back(item, false);
    }
}

QString TTrdTable::GetBoardId() const {
    return row_ >= 1 ? GetString(QStringLiteral("BOARDID")) : QString();
}

int TTrdTable::GetSecurityDecimals() const {
    if (secColumn_ < 0 || row_ < 1 || !Classifier) return 0;
    const TSecurity* s = Classifier->Securities().Find(rows_.Text(row_ - 1, secColumn_));
    return s ? s->Decimals() : 0;
}
