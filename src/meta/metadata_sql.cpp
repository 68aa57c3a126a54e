// The cache's statements, built from the metadata.

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"

namespace {

// The columns cached for SECURITIES when no params are given. Reserved words appear in double
// quotes because CachedFields compares against WrittenName, which quotes them.
const TMDBaseFilter& SecuritiesFilter() {
    static const TMDBaseFilter filter = {"SECBOARD",
                                         "SECCODE",
                                         "SECNAME",
                                         "REMARKS",
                                         "SHORTNAME",
                                         "STATUS",
                                         "TRADINGSTATUS",
                                         "MARKETCODE",
                                         "INSTRID",
                                         "LOTSIZE",
                                         "MINSTEP",
                                         "FACEVALUE",
                                         "FACEUNIT",
                                         "PREVDATE",
                                         "PREVPRICE",
                                         "DECIMALS",
                                         "YIELD",
                                         "ACCRUEDINT",
                                         "PRIMARYDIST",
                                         "MATDATE",
                                         "PREVWAPRICE",
                                         "YIELDATPREVWAPRICE",
                                         "CURRENCYID",
                                         "AGENTID",
                                         "QUOTEBASIS",
                                         "ISIN",
                                         "PREVLASTBID",
                                         "PREVLASTOFFER",
                                         "SECTYPE",
                                         "ACTIVATIONDATE",
                                         "BID",
                                         "BIDDEPTH",
                                         "BIDDEPTHT",
                                         "NUMBIDS",
                                         "OFFER",
                                         "OFFERDEPTH",
                                         "OFFERDEPTHT",
                                         "NUMOFFERS",
                                         "\"OPEN\"",
                                         "HIGH",
                                         "LOW",
                                         "LAST",
                                         "CHANGE",
                                         "QTY",
                                         "\"TIME\"",
                                         "VOLTODAY",
                                         "VALTODAY",
                                         "\"VALUE\"",
                                         "WAPRICE",
                                         "HIGHBID",
                                         "LOWOFFER",
                                         "NUMTRADES",
                                         "YIELDATWAPRICE",
                                         "PRICEMINUSPREVWAPRICE",
                                         "CLOSEPRICE",
                                         "CLOSEYIELD",
                                         "LASTBID",
                                         "LASTOFFER",
                                         "LASTSETTLECODE",
                                         "WARNPRICE",
                                         "WARNPRICEPCT",
                                         "WARNPRICETYPE",
                                         "MARKETPRICE",
                                         "MARKETPRICETODAY",
                                         "DURATION",
                                         "SETTLECODE",
                                         "OPENPERIODPRICE",
                                         "COUNTERPRICE",
                                         "MIN_CURR_LAST",
                                         "VER",
                                         "USR_I",
                                         "USR_S",
                                         "USR_SGN"};
    return filter;
}

// The narrower set cached for SECURITIES with the DESCRIPTIONS params, still holding the VER and
// user columns.
const TMDBaseFilter& SecurDescrFilter() {
    static const TMDBaseFilter filter = {
        "SECCODE",    "SECNAME",    "FACEVALUE",    "FACEUNIT",    "DECIMALS", "MATDATE", "COUPONVALUE", "COUPONPERIOD",
        "NEXTCOUPON", "ISSUESIZE",  "BUYBACKPRICE", "BUYBACKDATE", "ISIN",     "LATNAME", "REGNUMBER",   "QUOTEBASIS",
        "SECTYPE",    "CURRENCYID", "VER",          "USR_I",       "USR_S",    "USR_SGN"};
    return filter;
}

// User columns are created and selected but left out of the INSERT and UPDATE OR INSERT column
// lists in BuildSQL.
bool IsUserColumn(const QString& name) {
    return name == QLatin1String("USR_I") || name == QLatin1String("USR_S") || name == QLatin1String("USR_SGN");
}

// Builds one CREATE TABLE column, or an empty string for a type it has no column for (VARCHAR, for
// example), which makes CachedFields leave the field out of the cache entirely.
QString ColumnDefinition(const TMDFieldItem& f) {
    const QString type = f.type.trimmed().toUpper();
    QString sql, charset, deflt, collate;
    const bool text = type == QLatin1String("CHAR") || type == QLatin1String("TEXT");
    if (type == QLatin1String("CHAR")) {
        // A CHAR without an enum type becomes VARCHAR(size); an enum-backed CHAR keeps the fixed
        // CHAR(size). Only CHAR fields carry a DEFAULT, its quotes doubled by QuoteText.
        sql = (f.enumType.isEmpty() ? QStringLiteral("VAR") : QString()) + Format(QStringLiteral("CHAR(%d)"), {f.size});
        if (!f.defValue.isEmpty()) deflt = QStringLiteral(" DEFAULT '") + QuoteText(f.defValue) + QLatin1Char('\'');
    } else if (type == QLatin1String("TEXT")) {
        sql = Format(QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE %d"), {f.size});
    } else if (type == QLatin1String("INTEGER")) {
        // Size picks the width: 4 or less gives SMALLINT, 5 to 9 INTEGER, 10 or more BIGINT, so a
        // field of size 10 becomes BIGINT.
        sql = f.size <= 4 ? QStringLiteral("SMALLINT")
                          : (f.size > 9 ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"));
    } else if (type == QLatin1String("FIXED")) {
        // Precision is always 18; only the scale comes from the field's decimals, so 2 gives
        // DECIMAL(18, 2).
        sql = Format(QStringLiteral("DECIMAL(18, %d)"), {f.decimals});
    } else if (type == QLatin1String("FLOAT")) {
        sql = QStringLiteral("DOUBLE PRECISION");
    } else if (type == QLatin1String("DATE") || type == QLatin1String("TIME")) {
        sql = type;
    } else {
        return QString();  // no column
    }
    // CHAR and TEXT both get the UTF8 character set and the UNICODE collation, which goes last,
    // after NOT NULL.
    if (text) {
        charset = QStringLiteral(" CHARACTER SET UTF8");
        collate = QStringLiteral(" COLLATE UNICODE");
    }
    const QString notNull = f.isKey ? QStringLiteral(" NOT NULL") : QString();
    return WrittenName(f.name) + QLatin1Char(' ') + sql + charset + deflt + notNull + collate;
}

}  // namespace

// nullptr means no filtering. Only SECURITIES (trimmed, any case) is filtered; its params are
// matched exactly, so any other params, or DESCRIPTIONS in another case, leave every column in.
const TMDBaseFilter* TBasicMetaData::ColumnFilter(const QString& tableName, const QString& params) {
    if (tableName.trimmed().compare(QLatin1String("SECURITIES"), Qt::CaseInsensitive) != 0) return nullptr;
    if (params.isEmpty()) return &SecuritiesFilter();
    if (params == QLatin1String("DESCRIPTIONS")) return &SecurDescrFilter();
    return nullptr;
}

// Keeps the table's field order. A field stays only when it passes the filter, if there is one,
// and has a column definition, so every statement BuildSQL makes agrees on the same columns.
std::vector<const TMDFieldItem*> TBasicMetaData::CachedFields(const TMDTableItem& table, const QString& params) const {
    const TMDBaseFilter* filter = ColumnFilter(table.name, params);
    std::vector<const TMDFieldItem*> out;
    for (const auto& f : table.fields) {
        if (filter && !filter->contains(WrittenName(f->name))) continue;
        if (ColumnDefinition(*f).isEmpty()) continue;
        out.push_back(f.get());
    }
    return out;
}

QString TBasicMetaData::BuildSQL(TSqlKind kind, const QString& tableName, const QString& params,
                                 const QString& alias) const {
    // Throws on an unknown table or on an alias or column name that fails CheckSqlName; MakeSQL
    // turns these into a logged empty result.
    const TMDTableItem* table = FindTable(tableName);
    if (!table) throw Exception(Format(QStringLiteral("Table \"%s\" is not found."), {tableName.trimmed()}));
    CheckSqlName(alias);
    const std::vector<const TMDFieldItem*> fields = CachedFields(*table, params);
    QStringList names, keys;
    for (const TMDFieldItem* f : fields) {
        const QString name = WrittenName(f->name);
        CheckSqlName(name);
        names << name;
        // Keys are collected in field order and feed both the primary key and the MATCHING clause
        // of the upsert.
        if (f->isKey) keys << name;
    }
    switch (kind) {
    case skCreateTable: {
        QStringList defs;
        for (const TMDFieldItem* f : fields) defs << ColumnDefinition(*f);
        return Format(QStringLiteral("CREATE TABLE %s (%s)"), {alias, defs.join(QStringLiteral(", "))});
    }
    case skPrimaryKey:
        if (keys.isEmpty()) return QString();
        // PK_ plus at most 28 characters of the alias stays within 31 characters, the longest name
        // IsValidSqlName accepts: a 31-character alias gives a 31-character constraint name.
        return Format(QStringLiteral("ALTER TABLE %s ADD CONSTRAINT PK_%s PRIMARY KEY (%s)"),
                      {alias, alias.left(28), keys.join(QStringLiteral(", "))});
    case skComment:
        // With params the comment records the table and its params, since the params choose the
        // cached columns; without them it carries the table's description.
        if (!params.isEmpty()) {
            return Format(QStringLiteral("COMMENT ON TABLE %s IS 'Table: \"%s\", Params: \"%s\"'"),
                          {alias, QuoteText(table->name), QuoteText(params)});
        }
        return Format(QStringLiteral("COMMENT ON TABLE %s IS 'Table: \"%s\". %s'"),
                      {alias, QuoteText(table->name), QuoteText(table->description)});
    case skUpsert:
    case skInsert: {
        // Without key fields no insert or upsert is built, the plain insert included; the caller
        // gets an empty string, just as on an error.
        if (keys.isEmpty()) return QString();
        QStringList columns, values;
        for (const QString& n : names) {
            if (IsUserColumn(n)) continue;
            columns << n;
            // Each value is a named parameter called after its written column name.
            values << QLatin1Char(':') + n;
        }
        // A plain insert is for a table known to be empty: the same columns, no look-up by key.
        if (kind == skInsert)
            return Format(QStringLiteral("INSERT INTO %s (%s) VALUES (%s)"),
                          {alias, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))});
        // Rows are matched on the key columns, so a row with an existing key is updated instead of
        // added.
        return Format(QStringLiteral("UPDATE OR INSERT INTO %s (%s) VALUES (%s) MATCHING (%s)"),
                      {alias, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                       keys.join(QStringLiteral(", "))});
    }
    // Deletes every row: no WHERE clause is built.
    case skDelete: return Format(QStringLiteral("DELETE FROM %s"), {alias});
    // Selects every cached column, the user columns included.
    case skSelect: return Format(QStringLiteral("SELECT %s FROM %s"), {names.join(QStringLiteral(", ")), alias});
    default: return QString();
    }
}

// A std::exception from BuildSQL is logged and an empty string returned, so an empty result means
// either an error or a statement that does not apply.
QString TBasicMetaData::MakeSQL(TSqlKind kind, const QString& tableName, const QString& params,
                                const QString& alias) const {
    try {
        return BuildSQL(kind, tableName, params, alias);
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("TMetaData.MakeSQL error"), e);
        return QString();
    }
}

// Each enumeration is cached in a table named after its trimmed, upper-cased type name, with one
// row per language and constant value.
QString TBasicMetaData::BuildEnumSQL(TEnumSqlKind kind, const QString& enumName) const {
    const TMDTypeItem* type = FindType(enumName);
    if (!type) throw Exception(Format(QStringLiteral("Enum \"%s\" not found."), {enumName.trimmed()}));
    const QString n = type->name.trimmed().toUpper();
    CheckSqlName(n);
    switch (kind) {
    case skEnumCreateTable:
        // VAL is as wide as the type's size but at least 1: a type of size 0 gives CHAR(1).
        return Format(QStringLiteral("CREATE TABLE %s (LANG CHAR(1) NOT NULL, VAL CHAR(%d) NOT NULL, NAME VARCHAR(64) "
                                     "CHARACTER SET UTF8 COLLATE UNICODE, CAPTION VARCHAR(255) CHARACTER SET UTF8 "
                                     "COLLATE UNICODE)"),
                      {n, std::max(1, type->size)});
    case skEnumPrimaryKey:
        // As for tables, PK_ plus 28 characters keeps the constraint name within 31.
        return Format(QStringLiteral("ALTER TABLE %s ADD CONSTRAINT PK_%s PRIMARY KEY (LANG, VAL)"), {n, n.left(28)});
    case skEnumComment:
        // The comment keeps the type's name as the metadata writes it, before upper-casing.
        return Format(QStringLiteral("COMMENT ON TABLE %s IS 'Enum: \"%s\". %s'"),
                      {n, QuoteText(type->name), QuoteText(type->description)});
    case skEnumUpsert:
        // Matching on (LANG, VAL), the primary key, makes reloading the constants update rows in
        // place.
        return Format(QStringLiteral("UPDATE OR INSERT INTO %s (LANG, VAL, NAME, CAPTION) VALUES (:LANG, :VAL, :NAME, "
                                     ":CAPTION) MATCHING (LANG, VAL)"),
                      {n});
    default: return QString();
    }
}

// Like MakeSQL: a std::exception from BuildEnumSQL is logged and an empty string returned.
QString TBasicMetaData::MakeEnumSQL(TEnumSqlKind kind, const QString& enumName) const {
    try {
        return BuildEnumSQL(kind, enumName);
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("TMetaData.MakeEnumSQL error"), e);
        return QString();
    }
}
