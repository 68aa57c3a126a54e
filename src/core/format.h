#pragma once

// Formatting of the program's texts: "%s", "%d", "%u", "%x", "%f", "%g", "%e",
// "%n", "%%", with optional "-", width and ".precision" ("%5.2f", "%-8s").
// Missing arguments leave the specifier as it stands.

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <initializer_list>

QString Format(const QString& format, const QVariantList& args);
// Characters as a person and the trading server count them: one outside the basic plane (an
// emoji) is one, not the two halves a QString holds.
qsizetype CharacterCount(QStringView text);
// A run of digits with a blank between the thousands: "1234567" gives "1 234 567".
QString GroupThousands(const QString& digits);

// The one number style of what the terminal shows. Amounts a person reads (prices, quantities,
// lots, values, totals, counts) have a blank between the thousands and "." before the decimals,
// everywhere: grids, totals, dialogs, composed messages. Identifiers (order, trade, deal, quote and
// report numbers; versions; codes) are never grouped, so what is shown is what the user types or
// copies: they are QString::number's text, not these.
QString AmountText(qint64 value);
// Rounded to the decimals; a value that rounds to zero shows without a sign ("0.00").
QString AmountText(double value, int decimals);
// Up to 6 decimals without the trailing zeros ("0.2500" as "0.25", "1000.00" as "1 000").
QString TrimmedAmountText(double value);
// A value held in whole units of 10^-decimals (a price of a security), exactly: no double between.
QString ScaledAmountText(qint64 units, int decimals);
// The one date style of what the terminal shows and of the date edits: "dd.MM.yyyy", whatever
// the machine's locale, so a date reads the same in every language.
inline QString DateForm() { return QStringLiteral("dd.MM.yyyy"); }
QString DateText(const QDate& date);
// Whether a whole number of this name (a column, a transaction parameter) names something rather
// than counts it: the numbers of orders, trades, deals, quotes, reports, events and transactions
// (ORDERNO, CPREPORTNO, TRANSNO ...) and a row's version.
bool IsIdentifierNumber(const QString& name);
// An amount's text as copy and export give it: without the separators ("-1 234.50" gives "-1234.50").
QString PlainAmountText(QString shown);
inline QString Format(const QString& format, std::initializer_list<QVariant> args) {
    return Format(format, QVariantList(args));
}
