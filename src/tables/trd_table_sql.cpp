// The query of a trade table: columns, joins for display names, filters and order,
// with every value bound as a parameter.

#include "cache/cache_snapshot.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/translator.h"
#include "meta/metadata.h"
#include "meta/metadata_classes.h"
#include "meta/sql_names.h"
#include "tables/trd_table.h"

namespace {

// An identifier as the query writes it: checked, reserved names in double quotes.
QString Q(const QString& name) {
    CheckSqlName(name);
    return WrittenName(name);
}

// The language of the enumeration rows the cache holds this session.
QString LanguageLetter() {
    // The metadata's text language comes first, then the translator's; with neither, EN is used,
    // so the letter bound for it is E.
    const QString code =
        MetaData ? MetaData->TextsLanguageCode() : (Translator ? Translator->Languages().Code() : QStringLiteral("EN"));
    // Only the first letter, in upper case, is compared with the LANG column of an enumeration
    // table.
    return code.left(1).toUpper();
}

// It is marked noreturn so ParseDate and ParseTime may end after calling it without returning a
// value; the message names the column by its title, or by its field name when the title is empty.
[[noreturn]] void BadFilterValue(const TTrdField& field, const QString& value) {
    throw Exception(Format(GetText(QStringLiteral("TrdTable"), QStringLiteral("BadFilterValue"),
                                   QStringLiteral("The filter value \"%s\" of the column \"%s\" is not valid.")),
                           {value, field.Title().isEmpty() ? field.Name : field.Title()}));
}

QVariant ParseNumber(const TTrdField& field, const QString& text) {
    QString t = text.trimmed();
    // Spaces are dropped and a comma becomes the decimal point, so "1 234,5" parses as 1234.5.
    t.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    // The message quotes the text as the user typed it, not the cleaned-up form.
    if (!ok) BadFilterValue(field, text);
    return d;
}

QVariant ParseDate(const TTrdField& field, const QString& text) {
    const QString t = text.trimmed();
    // Formats are tried in this order and the first valid date wins: day-first with dots, then ISO
    // with dashes, then a two-digit year, then eight bare digits.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd", "dd.MM.yy", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid()) return d;
    }
    BadFilterValue(field, text);
}

QVariant ParseTime(const TTrdField& field, const QString& text) {
    const QString t = text.trimmed();
    // The first format that gives a valid time wins; six bare digits are read as hours, minutes
    // and seconds.
    for (const char* format : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm", "HHmmss"}) {
        const QTime v = QTime::fromString(t, QString::fromLatin1(format));
        if (v.isValid()) return v;
    }
    BadFilterValue(field, text);
}

// A LIKE pattern that finds the text anywhere, with the pattern characters taken literally.
QString ContainsPattern(const QString& text) {
    QString escaped;
    for (QChar c : text) {
        // Backslash is the escape character named in the ESCAPE clause of TypedCondition, so it is
        // escaped too; for 50%_a the pattern becomes %50\%\_a%.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

QString TTrdTable::Bind(const QVariant& value) {
    // Parameters are named P1, P2 and so on in binding order, taken from the list's size, so
    // queryParams_ must be empty before a query starts, as BuildSQL makes it.
    const QString name = QStringLiteral("P") + QString::number(queryParams_.size() + 1);
    queryParams_.emplace_back(name, value);
    return QLatin1Char(':') + name;
}

QString TTrdTable::BindList(const QStringList& values) {
    // An empty list gives NULL, so "in (NULL)" matches no row and the SQL is still valid.
    if (values.isEmpty()) return QStringLiteral("NULL");
    QStringList places;
    for (const QString& v : values) places << Bind(v);
    return places.join(QLatin1Char(','));
}

QString TTrdTable::ValueColumn(const TTrdField& field) const {
    // The name comes from the field's 1-based position in fields_, so the third field's value
    // column is V$3.
    return QStringLiteral("V$") + QString::number(fields_->IndexOf(&field) + 1);
}

QString TTrdTable::ScaledValue(const TTrdField& field, const QString& column) const {
    // Only PRICE fields are scaled, and only while BuildSQL has set valueScale_ because it joins a
    // securities table; an empty result tells callers to use the raw column.
    if (field.TypeName != QLatin1String("PRICE") || valueScale_.isEmpty()) return QString();
    return QStringLiteral("(%1 / %2)").arg(column, valueScale_);
}

QString TTrdTable::TypedCondition(const TTrdField& field, QString e) {
    // The first filter value holds an operator code, then one or two operands, separated by |;
    // with fewer than two parts no condition is made.
    const QStringList parts = field.Filter()->Values.value(0).split(QLatin1Char('|'));
    if (parts.size() < 2) return QString();
    bool ok = false;
    int op = parts.at(0).trimmed().toInt(&ok);
    // An operator code that is not a number is read as code 0.
    if (!ok) op = 0;
    const QString type = field.TypeName;
    auto value = [&](const QString& text) -> QString {
        if (type == QLatin1String("DATE")) return Bind(ParseDate(field, text));
        if (type == QLatin1String("TIME")) return Bind(ParseTime(field, text));
        if (type == QLatin1String("CHAR") || type == QLatin1String("STRING") || type.isEmpty()) return Bind(text);
        // Any other type is treated as a number: it is parsed, bound, and cast to double precision
        // so that the comparison is numeric.
        return QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(Bind(ParseNumber(field, text)));
    };
    // A price is compared by its value, as the grid shows it and as the window sorts it: the stored
    // units divided by the row's scale, which is exactly the typed number's value when they agree.
    const QString column = e;
    // The contains test below keeps using the unscaled column, while every comparison uses the
    // scaled value.
    if (const QString scaled = ScaledValue(field, e); !scaled.isEmpty()) e = scaled;
    const QString v1 = parts.at(1);
    switch (op) {
    case opEQ: return QStringLiteral("(%1 = %2)").arg(e, value(v1));
    case opNE: return QStringLiteral("(%1 != %2)").arg(e, value(v1));
    case opGT: return QStringLiteral("(%1 > %2)").arg(e, value(v1));
    case opGE: return QStringLiteral("(%1 >= %2)").arg(e, value(v1));
    case opLT: return QStringLiteral("(%1 < %2)").arg(e, value(v1));
    case opLE: return QStringLiteral("(%1 <= %2)").arg(e, value(v1));
    case opCS: {
        const bool text = type == QLatin1String("CHAR") || type == QLatin1String("STRING") || type.isEmpty();
        // Non-text columns are cast to text so that LIKE can search their digits.
        const QString like = text ? column : QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(column);
        return QStringLiteral("(%1 LIKE %2 ESCAPE '\\')").arg(like, Bind(ContainsPattern(v1)));
    }
    // The null tests ignore the operand, but a second part must still be present to get past the
    // check above.
    case opEN: return QStringLiteral("(%1 IS NULL)").arg(e);
    case opNN: return QStringLiteral("(%1 IS NOT NULL)").arg(e);
    // %1 appears twice in the template, and arg fills both places with the column.
    case opEE: return QStringLiteral("((%1 = %2) OR (%1 IS NULL))").arg(e, value(v1));
    case opBW: {
        const QString a = value(v1);
        // A missing upper bound is read as empty text; for a date, time or number that empty text
        // goes to BadFilterValue and throws.
        const QString b = value(parts.value(2));
        return QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(e, a, b);
    }
    // An unknown operator code adds no condition.
    default: return QString();
    }
}

QString TTrdTable::FieldCondition(const TTrdField& field) {
    const TTrdFieldFilter* filter = field.Filter();
    // A missing or inactive filter adds nothing to the where clause.
    if (!filter || !filter->Active()) return QString();
    // The filtered column is the cache column that feeds the field.
    const QString column = QStringLiteral("T0.") + Q(field.SourceField);
    // Filters other than a value list go through TypedCondition; a value list becomes an IN over
    // one bound parameter per value.
    if (filter->Kind() != fkValues) return TypedCondition(field, column);
    return QStringLiteral("(%1 in (%2))").arg(column, BindList(filter->Values));
}

QString TTrdTable::BuildSQL() {
    // Both are rebuilt for each query; a valueScale_ left over from an earlier call could divide
    // by SECS columns in a query that does not join SECS.
    queryParams_.clear();
    valueScale_.clear();
    try {
        // Prices are whole units of 10^-DECIMALS of their row's security: sorted and compared by
        // value, they are divided by that scale (by 1 for a security the cache does not describe,
        // whose price the grid shows as it is stored).
        const TCacheTableItem* secs =
            SecField.isEmpty() || !CacheSnapshot
                ? nullptr
                : CacheSnapshot->Tables().FindTable(QStringLiteral("SECURITIES"), QStringLiteral("DESCRIPTIONS"));
        // A row with no matching security leaves DECIMALS null, and coalesce turns that into a
        // divisor of 1.
        if (secs) valueScale_ = QStringLiteral("power(10, coalesce(SECS.DECIMALS, 0))");
        QHash<QString, QString> columns;  // each field's column expression, by field name
        QStringList select{QStringLiteral("select")};
        const QString cacheTable = GetCacheTableName();
        CheckSqlName(cacheTable);
        // The cache table is always T0; joined tables get T1, T2 and so on, in field order.
        QStringList from{QStringLiteral("from"), QStringLiteral("  ") + cacheTable + QStringLiteral(" T0")};
        QStringList where;
        // The table's own Where is inserted as written, without binding; filter conditions are
        // added after it with and.
        if (!Where.isEmpty()) where << QStringLiteral("where") << QStringLiteral("  ") + Where;
        QStringList order;
        QStringList keys;
        QString language;  // the placeholder of the language letter, bound once
        // n goes up only for fields that join, so each join takes the next free alias.
        int n = 1;
        for (const auto& fp : *fields_) {
            const TTrdField& f = *fp;
            const bool isEnum = !f.EnumType.isEmpty();
            const bool joins = isEnum || !f.LookupTable.isEmpty();
            const QString tn = QStringLiteral("T") + QString::number(n);
            const QString alias = joins ? tn : QStringLiteral("T0");
            // Key columns without a lookup are collected here and later used as the ordering tail.
            if (f.MetaField && f.MetaField->isKey && f.LookupTable.isEmpty()) keys << QStringLiteral("T0.") + Q(f.Name);
            if (joins) {
                // A SqlExpr without the %0: placeholder becomes the left side of the join;
                // otherwise the field's cache column does.
                const QString left = !f.SqlExpr.isEmpty() && !f.SqlExpr.contains(QLatin1String("%0:"))
                                         ? f.SqlExpr
                                         : QStringLiteral("T0.") + Q(f.SourceField);
                QString right;
                if (isEnum) {
                    // The language letter is bound once, and every enumeration join reuses its
                    // placeholder.
                    if (language.isEmpty()) language = Bind(LanguageLetter());
                    // This closes the first equality and opens a second one, so the join reads: on
                    // (left = Tn.VAL) and (Tn.LANG = :Pk).
                    right = tn + QStringLiteral(".VAL) and (") + tn + QStringLiteral(".LANG = ") + language;
                } else {
                    right = tn + QLatin1Char('.') + Q(f.LookupKey.isEmpty() ? f.SourceField : f.LookupKey);
                }
                from << QStringLiteral("    left join ") + Q(isEnum ? f.EnumType : f.LookupTable) + QLatin1Char(' ') +
                            tn + QStringLiteral(" on (") + left + QStringLiteral(" = ") + right + QLatin1Char(')');
            }
            // The stored value is selected under RawAlias beside the display text; KeyColumns uses
            // that alias as the key of a looked-up field.
            if (!f.RawAlias.isEmpty())
                select << QStringLiteral("  T0.") + Q(f.Name) + QStringLiteral(" as ") + Q(f.RawAlias) +
                              QLatin1Char(',');
            if (!f.LatinField.isEmpty())
                select << QStringLiteral("  ") + alias + QLatin1Char('.') + Q(f.LatinField) + QLatin1Char(',');
            if (isEnum && !f.HintField.isEmpty())
                select << QStringLiteral("  ") + tn + QStringLiteral(".CAPTION as ") + Q(f.HintField) +
                              QLatin1Char(',');
            QString column;
            if (!f.SqlExpr.isEmpty()) {
                if (isEnum) {
                    column = tn + QStringLiteral(".NAME");
                } else {
                    QString expr = f.SqlExpr;
                    // %0:s becomes the field's join alias plus a dot, or nothing when the field
                    // has no join; for example ABS(%0:sQTY) becomes ABS(T1.QTY).
                    column = expr.replace(QLatin1String("%0:s"), joins ? tn + QLatin1Char('.') : QString());
                }
            } else {
                column = alias + QLatin1Char('.') +
                         (isEnum ? QStringLiteral("NAME") : Q(!f.LookupTable.isEmpty() ? f.LookupName : f.SourceField));
            }
            select << QStringLiteral("  ") + column + QStringLiteral(" as ") + Q(f.Name) + QLatin1Char(',');
            // Each expression is kept so the scaled-value pass below can divide it.
            columns.insert(f.Name, column);
            const QString condition = FieldCondition(f);
            if (!condition.isEmpty()) {
                // The where keyword is added only once; once the list holds more than the keyword,
                // each further condition is prefixed with and.
                if (where.isEmpty()) where << QStringLiteral("where");
                where << QStringLiteral("  ") + (where.size() > 1 ? QStringLiteral("and ") : QString()) + condition;
            }
            if (joins) ++n;
        }
        // A positive sinceVersion_ restricts the result to rows written after that version.
        if (sinceVersion_ > 0) {
            if (where.isEmpty()) where << QStringLiteral("where");
            where << QStringLiteral("  ") + (where.size() > 1 ? QStringLiteral("and ") : QString()) +
                         QStringLiteral("(T0.VER > %1)").arg(Bind(sinceVersion_));
        }
        // Each price's value beside it, whatever the order: a price orders by its value, and rows
        // merged or sorted later compare as the database does with the same columns.
        for (const auto& fp : *fields_) {
            if (!columns.contains(fp->Name)) continue;
            // The expression is put in parentheses before the division, so a computed column is
            // divided as a whole.
            const QString value = ScaledValue(*fp, QLatin1Char('(') + columns.value(fp->Name) + QLatin1Char(')'));
            if (!value.isEmpty())
                select << QStringLiteral("  ") + value + QStringLiteral(" as ") + ValueColumn(*fp) + QLatin1Char(',');
        }
        // OS and BS are the aliases that FieldImageIndex, GetText and FieldCellColour read through
        // GetChar.
        if (!StatusField.isEmpty()) select << QStringLiteral("  T0.") + Q(StatusField) + QStringLiteral(" as OS,");
        if (!SideField.isEmpty()) select << QStringLiteral("  T0.") + Q(SideField) + QStringLiteral(" as BS,");
        if (!UserField.isEmpty()) select << QStringLiteral("  T0.") + Q(UserField) + QStringLiteral(" as USR_ID,");
        // Each earlier select line ends with a comma; USR_SGN is last and has none, which keeps
        // the select list valid.
        select << QStringLiteral("  T0.VER,") << QStringLiteral("  T0.USR_I,") << QStringLiteral("  T0.USR_S,")
               << QStringLiteral("  T0.USR_SGN");
        if (sinceVersion_ > 0) {
            // Newer rows are few and placed by the merge: the version index finds them.
        } else if (IsBook() && !OrderBy.isEmpty()) {
            // A book that has OrderBy is sorted exactly as that text says, with no key tail.
            order << QStringLiteral("order by") << QStringLiteral("  ") + OrderBy;
        } else if (!keys.isEmpty() || !SortFields.empty()) {
            QStringList sort;
            for (size_t i = 0; i < SortFields.size(); ++i) {
                const auto& [name, descending] = SortFields[i];
                // A key column is named by its table column, so the database can walk its index
                // instead of sorting the whole result before the first row.
                const QString column = QStringLiteral("T0.") + Q(name);
                const TTrdField* f = fields_->FieldByName(name);
                // A price sort field is sorted by its V$ value column, which is selected only when
                // the field has a column and ScaledValue applies.
                const bool byValue = f && columns.contains(f->Name) && !ScaledValue(*f, QString()).isEmpty();
                // Otherwise a key is named by its T0 column so an index can serve the sort, and
                // any other field by its select alias.
                const QString by = byValue ? ValueColumn(*f) : keys.contains(column) ? column : Q(name);
                sort << by + (descending ? QStringLiteral(" desc") : QString());
            }
            QStringList tail;
            for (const QString& k : keys)
                if (!sort.contains(k) && !sort.contains(k + QStringLiteral(" desc"))) tail << k;
            QString line = sort.join(QStringLiteral(", "));
            if (!tail.isEmpty())
                line += (line.isEmpty() ? QString() : QStringLiteral(", ")) + tail.join(QStringLiteral(", "));
            order << QStringLiteral("order by") << QStringLiteral("  ") + line;
            if (!OrderBy.isEmpty()) order << QStringLiteral("  ") + OrderBy;
        }
        // The SECS join goes after every field join; valueScale_ and the V$ columns refer to its
        // DECIMALS.
        if (secs)
            from << QStringLiteral("    left join ") + Q(secs->Alias()) + QStringLiteral(" SECS on (T0.") +
                        Q(SecField) + QStringLiteral(" = SECS.SECCODE)");
        // The user's own identifier inside a column expression.
        bool needsUser = false;
        // USERID is bound by name rather than as a numbered P parameter, and only when some
        // SqlExpr uses it.
        for (const auto& f : *fields_) needsUser = needsUser || f->SqlExpr.contains(QLatin1String(":USERID"));
        if (needsUser) queryParams_.emplace_back(QStringLiteral("USERID"), UserId());
        QStringList lines = select + from + where + order;
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    } catch (const std::exception& e) {
        // On any error the parameters and the scale are dropped along with the text, so an empty
        // query never leaves parameters half bound.
        LogError(QStringLiteral("TrdTable.BuildSQL error"), e);
        queryParams_.clear();
        valueScale_.clear();
        return QString();
    }
}
