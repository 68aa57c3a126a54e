/*
 * Tests the text helpers: printf-style Format, choosing a plural form by count, FormatPlural,
 * which resolves bracketed plural groups before formatting, and the amount formatters with
 * thousands grouping. Each test builds a table of inputs and expected strings and checks them in a
 * loop, so a new case is one more row.
 */
#include "core/format.h"
#include "core/translator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A conversion with no argument left stays literal: "%s and %s" with one argument keeps the second
// "%s", and a lone "%" at the end is copied. "%x" prints upper-case hex. Precision on "%d" pads
// digits after the sign, so -5 with "%.4d" gives "-0005".
TEST(Format, Specifiers) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* expected;
    };
    const Case cases[] = {
        {"Can not get full file name for %s.", {"profile.json"}, "Can not get full file name for profile.json."},
        {"%d of %d", {3, 12}, "3 of 12"},
        {"[%5d|%-5d]", {42, 42}, "[   42|42   ]"},
        {"%.2f%%", {12.345}, "12.35%"},
        {"%x", {255}, "FF"},
        {"%.3d", {7}, "007"},
        {"%.4d", {-5}, "-0005"},
        {"%s and %s", {"one"}, "one and %s"},
        {"100%", {}, "100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
    }
}

// With two forms, a count ending in 1 other than 11 takes the first form, so 21 gives "order" and
// 11 gives "orders". With three forms: 1 and 101 take the first, 3 and 22 the second, 5, 14 and
// 111 the third. One form is used for any count, and four forms give an empty string.
TEST(Format, PluralRules) {
    struct Case {
        qint64 n;
        QStringList forms;
        const char* expected;
    };
    const QStringList two{"order", "orders"};
    const QStringList three{"ордер", "ордера", "ордеров"};
    const Case cases[] = {
        {21, two, "order"},     {12, two, "orders"},   {2, two, "orders"},
        {1, two, "order"},      {11, two, "orders"},   {0, two, "orders"},
        {1, three, "ордер"},    {3, three, "ордера"},  {5, three, "ордеров"},
        {14, three, "ордеров"}, {22, three, "ордера"}, {111, three, "ордеров"},
        {101, three, "ордер"},  {7, {"one"}, "one"},   {7, {"a", "b", "c", "d"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PluralForm(c.n, c.forms), QString::fromUtf8(c.expected))
            << c.n << " " << c.forms.join(';').toStdString();
    }
    // The forms come as one bracketed, semicolon-separated string; 24 ends in 4, so the second
    // form is chosen.
    EXPECT_EQ(TTranslator::Plural(QStringLiteral("[ордер;ордера;ордеров]"), 24), QStringLiteral("ордера"));
}

// In the first call only one group exists and it takes count B, 21, giving "order". In the second
// call A is 1 and B is 2, so "file;files" gets 2 and "folder;folders" gets 1.
TEST(Format, FormatPluralResolvesGroupsThenFormats) {
    EXPECT_EQ(FormatPlural(QStringLiteral("Order packet already contains %d %[order;orders]."), {21}, 0, 21),
              QStringLiteral("Order packet already contains 21 order."));
    // The first group takes count B, the second count A.
    EXPECT_EQ(FormatPlural(QStringLiteral("%d %[file;files] in %d %[folder;folders]"), {2, 1}, 1, 2),
              QStringLiteral("2 files in 1 folder"));
    // Without a group the two counts are not used and only the %d is formatted.
    EXPECT_EQ(FormatPlural(QStringLiteral("%d rows"), {5}, 0, 0), QStringLiteral("5 rows"));
}

// Amounts are grouped by thousands with "." before the decimals; identifiers are not amounts.
TEST(Format, AmountsAreGroupedIdentifiersAreNot) {
    // got is computed when the array is built, so a throwing formatter fails the whole test rather
    // than one case.
    struct Case {
        QString got;
        const char* expected;
    };
    // The qint64 minimum must be grouped without negating it. -0.001 at two decimals rounds to
    // "0.00" with no minus sign, and NaN gives an empty string. ScaledAmountText(n, s) reads n as
    // an integer with s implied decimals: 12345678 with 2 gives "123 456.78". 9007199254740993 is
    // 2^53+1, so its digits must be placed by integer arithmetic. PlainAmountText removes the
    // group spaces.
    const Case cases[] = {
        {AmountText(qint64(0)), "0"},
        {AmountText(qint64(999)), "999"},
        {AmountText(qint64(31958)), "31 958"},
        {AmountText(qint64(-1000)), "-1 000"},
        {AmountText(std::numeric_limits<qint64>::min()), "-9 223 372 036 854 775 808"},
        {AmountText(1234567.5, 2), "1 234 567.50"},
        {AmountText(-1234.5, 1), "-1 234.5"},
        {AmountText(-0.001, 2), "0.00"},  // rounds to zero: no sign
        {AmountText(0.125, 0), "0"},
        {AmountText(std::nan(""), 2), ""},
        {ScaledAmountText(12345678, 2), "123 456.78"},
        {ScaledAmountText(7, 4), "0.0007"},
        {ScaledAmountText(-1234500, 4), "-123.4500"},
        {ScaledAmountText(100000, 2), "1 000.00"},
        {ScaledAmountText(9007199254740993, 2), "90 071 992 547 409.93"},  // beyond a double's integers
        {ScaledAmountText(31958, 0), "31 958"},
        {PlainAmountText("-1 234 567.50"), "-1234567.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected));

    // Matching ignores case ("tradeno"). A name ending in NO counts, but a bare "NO" does not.
    // "VER" counts and "VERSION" does not.
    for (const char* name : {"ORDERNO", "tradeno", "CPREPORTNO", "REPOTRADENO", "TRANSNO", "VER"})
        EXPECT_TRUE(IsIdentifierNumber(QString::fromLatin1(name))) << name;
    for (const char* name : {"QUANTITY", "NO", "NUMTRADES", "PRICE", "BALANCE", "VERSION"})
        EXPECT_FALSE(IsIdentifierNumber(QString::fromLatin1(name))) << name;
}
