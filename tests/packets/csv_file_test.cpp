// Semicolon-separated packet files against the simulator's securities: what is written, what is
// read back, and the lines that are refused rather than loaded with wrong values.

#include "packet_fixture.h"

#include "support/locale_scope.h"

#include "memtable/date_time_text.h"
#include "memtable/memory_table.h"
#include "packets/packet_file.h"
#include "packets/packet_kinds.h"
#include "tables/param_set.h"

#include <QStringList>

#include <atomic>
#include <thread>

namespace {

// The header that an order file starts with: its 17 column names, ending in CRLF.
const QByteArray kOrderHeader =
    "SECCODE;SECBOARD;ACCOUNT;BUYSELL;MKTLIMIT;PRICE;QUANTITY;CLIENTCODE;BROKERREF;ACTIVATIONTIME;SPLITFLAG;"
    "IMMCANCEL;PRICEYIELDENTERTYPE;MMORDER;MFO;P_ACCNT;P_CODE\r\n";

// A line of an order file as the packet writes it: its 17 values, then ";;".
QByteArray OrderLine(const QStringList& values) {
    // Short value lists are padded with empty values up to 17, so every line has every column; for
    // example, 7 values get 10 empty ones added.
    QStringList all = values;
    while (all.size() < 17) all << QString();
    // Values are joined exactly as given, so any quoting must already be in them. The trailing
    // ";;" adds two empty fields after the 17th.
    return (all.join(';') + ";;\r\n").toUtf8();
}

// Puts the header first and then each line in the order given, with nothing after the last one.
QByteArray OrderFile(const QList<QByteArray>& lines) {
    QByteArray text = kOrderHeader;
    for (const QByteArray& line : lines) text += line;
    return text;
}

// Packets are made after the log-on: their fields come from its metadata.
class CsvFile : public TPacketsTest {};

// Loading a file and saving it again must give back identical bytes, across quoting, Cyrillic
// text, price decimals and an activation time.
TEST_F(CsvFile, AnOrderFileReadsAndWritesBackByteForByte) {
    TOrdersPacket orders;
    // The English locale makes the saved prices use ".", which matches the original text.
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray original = OrderFile({
        OrderLine({"PLAG", "EQBR", "T010001", "B", "L", "3.2", "100", "", "", "", "S", "N", "P"}),
        OrderLine({"BRST", "EQBR", "T010001", "S", "L", "12.345", "50", "", "\"Ref;A\"", "", "S", "N", "P"}),
        OrderLine(
            {"KRPE", "EQBR", "T010002", "B", "L", "46.1", "10", "C0100001", "Клієнт Петренко", "", "S", "N", "P"}),
        OrderLine({"RVIF", "EQBR", "T010001", "B", "L", "123.45", "1", "", "", "30.12.1899 10:30:00", "S", "N", "P"}),
        OrderLine({"UA4000900011", "BNDS", "T010001", "S", "M", "0", "7", "", "\"say \"\"hi\"\"\"", "", "S", "Y", "P"}),
    });
    ASSERT_TRUE(orders.LoadFromFile(WriteFile("orders.csv", original))) << Errors().toStdString();
    ASSERT_EQ(orders.RecordCount(), 5);

    // Reading strips the quotes: the stored value is the text inside them, with each "" turned
    // into ".
    EXPECT_EQ(Cell(orders, 1, "BROKERREF"), "Ref;A");
    EXPECT_EQ(Cell(orders, 2, "BROKERREF"), "Клієнт Петренко");
    EXPECT_EQ(Cell(orders, 4, "BROKERREF"), "say \"hi\"");
    // Prices are stored as whole units of the security's decimals: "3.2" with 4 decimals becomes
    // 32000, and "123.45" with 2 becomes 12345.
    EXPECT_EQ(Cell(orders, 0, "PRICE"), "32000") << "PLAG has 4 price decimals";
    EXPECT_EQ(Cell(orders, 3, "PRICE"), "12345") << "RVIF has 2";
    EXPECT_EQ(Cell(orders, 3, "PRICEDECIMALS"), "2");
    // A date-time given in its written form shows the same way, and an empty one stays empty.
    EXPECT_EQ(Cell(orders, 3, "ACTIVATIONTIME"), "30.12.1899 10:30:00");
    EXPECT_EQ(Cell(orders, 0, "ACTIVATIONTIME"), "");
    // Each loaded record gets its own GUID, so removing duplicates still leaves 5.
    QStringList guids;
    for (int row = 0; row < 5; ++row) guids << orders.Guid(row);
    guids.removeDuplicates();
    EXPECT_EQ(guids.size(), 5);

    // Saving writes prices with the security's decimals and quotes the same values again, so the
    // bytes equal the original file.
    ASSERT_TRUE(orders.SaveToFile(FilePath("again.csv")));
    EXPECT_EQ(ReadFileBytes(FilePath("again.csv")), original);
}

TEST_F(CsvFile, PricesFollowTheSecuritysDecimalsAndTheLocale) {
    TOrdersPacket orders;
    // A single RVIF record with a price of 12345 units, which is 123.45 at 2 decimals.
    AddRecord(orders, {{"SECCODE", "RVIF"}, {"SECBOARD", "EQBR"}, {"PRICE", 12345}, {"QUANTITY", 1}});
    struct TCase {
        QLocale Locale;
        const char* Written;
    };
    // The decimal separator written follows the current locale, "." for English and "," for
    // Ukrainian. Reading the file back gives the same 12345 units either way.
    for (const TCase& c : {TCase{QLocale(QLocale::English, QLocale::UnitedStates), "123.45"},
                           TCase{QLocale(QLocale::Ukrainian, QLocale::Ukraine), "123,45"}}) {
        LocaleScope scope(c.Locale);
        ASSERT_TRUE(orders.SaveToFile(FilePath("price.csv")));
        const QList<QByteArray> lines = ReadFileBytes(FilePath("price.csv")).split('\n');
        ASSERT_GE(lines.size(), 2);
        // Index 5 of the first data line is PRICE.
        EXPECT_EQ(lines[1].split(';').value(5), c.Written) << c.Locale.name().toStdString();

        TOrdersPacket back;
        ASSERT_TRUE(back.LoadFromFile(FilePath("price.csv")));
        ASSERT_EQ(back.RecordCount(), 1);
        EXPECT_EQ(Cell(back, 0, "PRICE"), "12345") << c.Locale.name().toStdString();
    }
    // Either separator reads in any locale; zeros past the decimals change nothing.
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    // "123,45" still reads under English, and "123.4500" has only zeros past the 2 decimals, so
    // both give 12345.
    for (const char* price : {"123,45", "123.4500"}) {
        TOrdersPacket back;
        ASSERT_TRUE(back.LoadFromFile(
            WriteFile("typed.csv", OrderFile({OrderLine({"RVIF", "EQBR", "T010001", "B", "L", price, "1"})}))))
            << price;
        EXPECT_EQ(Cell(back, 0, "PRICE"), "12345") << price;
    }
}

TEST_F(CsvFile, DateTimesReadInTheirWrittenFormAndAsDayCounts) {
    struct TCase {
        const char* Text;
        double Days;
    };
    // ACTIVATIONTIME accepts a day count written with either separator, or the text "dd.MM.yyyy
    // hh:mm:ss". Noon on 15.03.2023 is day 45000.5, and 10:30 on 30.12.1899, which is day zero, is
    // 10.5/24 = 0.4375.
    const TCase cases[] = {
        {"45000,5", 45000.5},
        {"45000.25", 45000.25},
        {"15.03.2023 12:00:00", 45000.5},
        {"30.12.1899 10:30:00", 0.4375},
    };
    for (const TCase& c : cases) {
        TOrdersPacket back;
        ASSERT_TRUE(back.LoadFromFile(WriteFile(
            "time.csv", OrderFile({OrderLine({"PLAG", "EQBR", "T010001", "B", "L", "3", "1", "", "", c.Text})}))))
            << c.Text << Errors().toStdString();
        // Moves the table onto the file's only record so that AsDateTime reads from it.
        back.Records().SetRecNo(1);
        // The value is a double, so it is compared as a day count within a tolerance.
        EXPECT_NEAR(DateTimeToDayCount(back.Records().AsDateTime("ACTIVATIONTIME")), c.Days, 1e-6) << c.Text;
    }
}

TEST_F(CsvFile, ALineWithAValueThatCanNotBeEnteredRefusesTheWholeFileNamingTheLine) {
    struct TCase {
        const char* What;
        QStringList Values;
        const char* Said;
    };
    // One character wider than BROKERREF's 20.
    const QString wide21(21, 'W');
    const TCase cases[] = {
        {"letters for a number",
         {"PLAG", "EQBR", "T010001", "B", "L", "3", "10x"},
         "\"10x\" of QUANTITY is not a number"},
        {"a price in two parts",
         {"PLAG", "EQBR", "T010001", "B", "L", "3.2.1", "1"},
         "\"3.2.1\" of PRICE is not a number"},
        {"more decimals than the security",
         {"RVIF", "EQBR", "T010001", "B", "L", "123.456", "1"},
         "has more than the 2 decimals of RVIF"},
        {"an unknown security", {"NOPE", "EQBR", "T010001", "B", "L", "1.5", "1"}, "\"NOPE\" is unknown"},
        {"a reference wider than its field",
         {"PLAG", "EQBR", "T010001", "B", "L", "3", "1", "", wide21},
         "wider than 20 characters"},
        {"a quantity wider than its parameter",
         {"PLAG", "EQBR", "T010001", "B", "L", "3", "1234567890123"},
         "does not fit its width of 12"},
        {"two letters for one", {"PLAG", "EQBR", "T010001", "BS", "L", "3", "1"}, "wider than 1 characters"},
        {"no time", {"PLAG", "EQBR", "T010001", "B", "L", "3", "1", "", "", "soon"}, "neither a date nor a day count"},
        {"a quote left open", {"PLAG", "EQBR", "T010001", "B", "L", "3", "1", "", "\"open"}, "not closed"},
    };
    for (const TCase& c : cases) {
        // Cleared so that Errors() reports only this case.
        messages.Messages.clear();
        TOrdersPacket packet;
        const QString file = WriteFile(
            "bad.csv", OrderFile({OrderLine({"PLAG", "EQBR", "T010001", "B", "L", "3", "1"}), OrderLine(c.Values)}));
        EXPECT_FALSE(packet.LoadFromFile(file)) << c.What;
        EXPECT_EQ(packet.RecordCount(), 0) << c.What;
        EXPECT_TRUE(Errors().contains("Line 3")) << c.What << ": " << Errors().toStdString();
        EXPECT_TRUE(Errors().contains(c.Said)) << c.What << ": " << Errors().toStdString();
    }
}

// Lines without a SECCODE or SECBOARD are dropped before their other values are checked, so "x"
// and "y" raise no error. Blank lines are passed over.
TEST_F(CsvFile, LinesWithoutSecurityOrBoardAreLeftOut) {
    TOrdersPacket orders;
    const QString file = WriteFile("gaps.csv", OrderFile({
                                                   OrderLine({"PLAG", "", "T010001", "B", "L", "3", "1"}),
                                                   OrderLine({"", "EQBR", "T010001", "B", "L", "x", "y"}),
                                                   OrderLine({"PLAG", "EQBR", "T010001", "S", "L", "3", "2"}),
                                               }) + "\r\n\r\nPLAG;EQBR\r\n");
    // The short line "PLAG;EQBR" becomes a record that holds only those two columns.
    ASSERT_TRUE(orders.LoadFromFile(file)) << Errors().toStdString();
    ASSERT_EQ(orders.RecordCount(), 2);
    EXPECT_EQ(Cell(orders, 0, "QUANTITY"), "2");
    EXPECT_EQ(Cell(orders, 1, "QUANTITY"), "0") << "a short line leaves its other columns out";
    EXPECT_EQ(Cell(orders, 0, "MKTLIMIT"), "L");
}

// The same line is tried as plain UTF-8, as UTF-8 after a byte order mark, and in Windows-1251.
TEST_F(CsvFile, TextComesAsUtf8WithOrWithoutItsMarkOrAsWindows1251) {
    const QByteArray line = OrderLine({"PLAG", "EQBR", "T010001", "B", "L", "3", "1", "", "Гривня"});
    // "Гривня" in Windows-1251.
    QByteArray cp1251 = line;
    // Only the word's bytes are swapped; the rest of the line is ASCII and reads the same in every
    // encoding.
    cp1251.replace(QString("Гривня").toUtf8(), QByteArray("\xC3\xF0\xE8\xE2\xED\xFF"));
    // The second file starts with the UTF-8 byte order mark. All three must load the same values.
    const QList<QByteArray> files = {OrderFile({line}), "\xEF\xBB\xBF" + OrderFile({line}), OrderFile({cp1251})};
    for (const QByteArray& bytes : files) {
        TOrdersPacket packet;
        ASSERT_TRUE(packet.LoadFromFile(WriteFile("text.csv", bytes))) << Errors().toStdString();
        ASSERT_EQ(packet.RecordCount(), 1);
        EXPECT_EQ(Cell(packet, 0, "SECCODE"), "PLAG");
        EXPECT_EQ(Cell(packet, 0, "BROKERREF"), "Гривня");
    }
}

// A withdrawal file has only its four columns, and each line ends in CRLF with no ";;" before it.
TEST_F(CsvFile, AWithdrawalFileHasNoFinalSemicolon) {
    TWithdrawalPacket withdrawals;
    AddRecord(withdrawals, {{"SECCODE", "BRST"}, {"SECBOARD", "TRAN"}, {"ACCOUNT", "T010001"}, {"QUANTITY", 100}});
    ASSERT_TRUE(withdrawals.SaveToFile(FilePath("out.csv")));
    EXPECT_EQ(ReadFileBytes(FilePath("out.csv")), "SECCODE;SECBOARD;ACCOUNT;QUANTITY\r\nBRST;TRAN;T010001;100\r\n");
}

// 3000 lines, enough for the reader to report progress.
TEST_F(CsvFile, AFileReadOnAWorkerAppendsNothingUntilItIsHandedToThePacket) {
    TOrdersPacket orders;
    QList<QByteArray> lines;
    for (int i = 1; i <= 3000; ++i) lines << OrderLine({"PLAG", "EQBR", "T010001", "B", "L", "3", QString::number(i)});
    const QString file = WriteFile("many.csv", OrderFile(lines));

    const TPacketFileReader reader(orders, file);
    std::atomic<qint64> seen{0};
    TPacketFileContent content;
    // Read runs on another thread and reports progress through the callback; the atomic lets the
    // main thread read the last count after join.
    std::thread worker([&] { content = reader.Read([&](qint64 done, qint64) { seen = done; }); });
    worker.join();
    // Reading alone never touches the packet.
    EXPECT_EQ(orders.RecordCount(), 0);
    EXPECT_GT(seen.load(), 0);
    ASSERT_EQ(content.RecordCount(), 3000);
    // Append hands the records to the packet in file order, so the last one has quantity 3000.
    ASSERT_TRUE(orders.Append(content));
    ASSERT_EQ(orders.RecordCount(), 3000);
    EXPECT_EQ(Cell(orders, 2999, "QUANTITY"), "3000");

    // Cancelled: nothing comes, and nothing is said.
    const std::atomic<bool> cancel{true};
    // With cancel already set, Read returns content marked Cancelled. Append refuses that content
    // and shows no message.
    const TPacketFileContent cancelled = reader.Read({}, &cancel);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_FALSE(orders.Append(cancelled));
    EXPECT_EQ(orders.RecordCount(), 3000);
    EXPECT_TRUE(messages.Messages.empty());
}

}  // namespace
