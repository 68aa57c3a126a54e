/*
 * Checks and writes SQL identifiers and literals: a reserved word is written inside double quotes,
 * and the check accepts a quoted name only when it is such a word.
 */
#include "meta/sql_names.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/translator.h"

#include <QRegularExpression>
#include <QSet>

namespace {

bool IsReserved(const QString& name) {
    static const QSet<QString> reserved = {"DATE",  "TIME", "TYPE", "SET", "INDEX",
                                           "VALUE", "MAX",  "MIN",  "KEY", "OPEN"};
    return reserved.contains(name.toUpper());
}

}  // namespace

// Up to 31 characters in any case, a letter first, then letters, digits, _ or $; "OPEN" in quotes
// passes, while "NAME" in quotes fails.
bool IsValidSqlName(const QString& name) {
    static const QRegularExpression rule(QStringLiteral("^[A-Z][A-Z0-9_$]{0,30}$"));
    QString n = name;
    if (n.size() > 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"'))) {
        n = n.mid(1, n.size() - 2);
        if (!IsReserved(n)) return false;
    }
    return rule.match(n.toUpper()).hasMatch();
}

void CheckSqlName(const QString& name) {
    if (!IsValidSqlName(name)) {
        throw Exception(Format(GetText(QStringLiteral("CacheData"), QStringLiteral("InvalidSqlName"),
                                       QStringLiteral("Invalid SQL name \"%s\".")),
                               {name}));
    }
}

// The test ignores case, but the name keeps its own case inside the quotes.
QString WrittenName(const QString& name) {
    return IsReserved(name) ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

QString BareName(const QString& name) {
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}

// Doubles single quotes for use inside a '...' literal: it's becomes it''s.
QString QuoteText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}
