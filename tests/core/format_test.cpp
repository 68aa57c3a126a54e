#include "core/format.h"
#include "core/translator.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(TTranslator::Plural(QStringLiteral("[ордер;ордера;ордеров]"), 24), QStringLiteral("ордера"));
}

TEST(Format, FormatPluralResolvesGroupsThenFormats) {
    EXPECT_EQ(FormatPlural(QStringLiteral("Order packet already contains %d %[order;orders]."), {21}, 0, 21),
              QStringLiteral("Order packet already contains 21 order."));
    // The first group takes count B, the second count A.
    EXPECT_EQ(FormatPlural(QStringLiteral("%d %[file;files] in %d %[folder;folders]"), {2, 1}, 1, 2),
              QStringLiteral("2 files in 1 folder"));
    EXPECT_EQ(FormatPlural(QStringLiteral("%d rows"), {5}, 0, 0), QStringLiteral("5 rows"));
}
