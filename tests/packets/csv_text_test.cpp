// The semicolon-separated text itself: quoting that reads back, and prices kept exact.

#include "packets/packet_csv.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"

namespace {

using namespace PacketCsv;

// Collects every row TRows yields, header included. When asked, it also stores what Unclosed()
// reports after the last row in unclosed.
QList<TRow> Rows(const QString& text, int* unclosed = nullptr) {
    TRows rows(text);
    QList<TRow> out;
    TRow row;
    while (rows.Next(row)) out << row;
    if (unclosed) *unclosed = rows.Unclosed();
    return out;
}

// Field quotes a value only when it holds ";", a quote or a line break, and it doubles any quotes
// inside. Blanks at the ends stay unquoted.
TEST(CsvText, ValuesWithSeparatorsQuotesOrLineBreaksAreQuotedAndReadBack) {
    const QStringList values = {"plain", "", " blank ", "a;b", "say \"hi\"", "two\r\nlines", "\"", "Гривня"};
    QStringList fields;
    for (const QString& v : values) fields << Field(v);
    EXPECT_EQ(fields.join(';'), "plain;; blank ;\"a;b\";\"say \"\"hi\"\"\";\"two\r\nlines\";\"\"\"\";Гривня")
        << "values without those characters are written as they are";

    // The text holds a header, the row, an empty line, and a last row with no line break after it.
    const QList<TRow> rows = Rows("H1;H2\r\n" + fields.join(';') + "\r\n\r\nlast;row");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].Values, values);
    // Line counts from 1 and gives the line where the row starts.
    EXPECT_EQ(rows[1].Line, 2);
    EXPECT_EQ(rows[2].Line, 5) << "the line break inside a value counts, the empty line is passed over";
    EXPECT_EQ(rows[2].Values, QStringList({"last", "row"}));
}

TEST(CsvText, AQuotedValueMustCloseBeforeTheNextSeparator) {
    for (const char* text : {"A;B\r\nx;\"open\r\ny;z\r\n", "A;B\r\nx;\"closed\"junk;z\r\n"}) {
        int unclosed = 0;
        const QList<TRow> rows = Rows(text, &unclosed);
        EXPECT_EQ(rows.size(), 1) << text;
        EXPECT_EQ(unclosed, 2) << text;
    }
}

// ReadDecimal parses the text, and Scale turns it into whole units of the given decimals. It
// refuses extra nonzero decimals and results past int64. For example, "0.1" at 4 decimals is 1000,
// and "92233720368547758.07" at 2 is exactly INT64_MAX, so one more hundredth is TooLarge.
TEST(CsvText, PricesScaleExactlyByTheSecuritysDecimals) {
    struct TCase {
        const char* Text;
        int Decimals;
        TScale Result;
        int64_t Units;
    };
    const TCase cases[] = {
        {"123.45", 2, TScale::Ok, 12345},
        {"123,45", 2, TScale::Ok, 12345},
        {"0.1", 4, TScale::Ok, 1000},
        {"12.3000", 2, TScale::Ok, 1230},
        {"-1.5", 1, TScale::Ok, -15},
        {"92233720368547758.07", 2, TScale::Ok, INT64_MAX},
        {"0.123", 2, TScale::TooManyDecimals, 0},
        {"92233720368547758.08", 2, TScale::TooLarge, 0},
    };
    for (const TCase& c : cases) {
        const auto number = ReadDecimal(c.Text);
        ASSERT_TRUE(number) << c.Text;
        int64_t units = 0;
        EXPECT_EQ(Scale(*number, c.Decimals, units), c.Result) << c.Text;
        if (c.Result == TScale::Ok) {
            EXPECT_EQ(units, c.Units) << c.Text;
        }
    }
    // Empty text, a second point, digit grouping with a blank, an exponent and trailing letters
    // are all rejected.
    for (const char* text : {"", "1.2.3", "1 000", "1e5", "12a"}) EXPECT_FALSE(ReadDecimal(text)) << text;

    // ScaledText drops trailing zeros of the fraction, and the separator too if nothing is left:
    // 12300 at 2 decimals gives "123", and -150 gives "-1.5". INT64_MIN prints in full.
    EXPECT_EQ(ScaledText(12345, 2, "."), "123.45");
    EXPECT_EQ(ScaledText(12300, 2, ","), "123");
    EXPECT_EQ(ScaledText(5, 4, "."), "0.0005");
    EXPECT_EQ(ScaledText(-150, 2, "."), "-1.5");
    EXPECT_EQ(ScaledText(INT64_MIN, 0, "."), "-9223372036854775808");
}

}  // namespace
