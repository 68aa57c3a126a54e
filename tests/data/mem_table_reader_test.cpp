// Server rows into a memory table declared from the metadata.

#include "data/mem_table_reader.h"
#include "core/log.h"
#include "core/translator.h"
#include "memtable/date_time_text.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fields take indexes in the listed order, ORDERNO 0 through REMARK 8, and the pieces' two-digit
// prefixes address them by these indexes.
const char* kOrderMetadata = R"({"version":"20261212000003",
 "tables":[
  {"name":"ONEORDER","fields":[
     {"name":"ORDERNO","type":"INTEGER","size":12,"isKey":true},
     {"name":"ORDERTIME","type":"TIME","size":8},
     {"name":"STATUS","type":"CHAR","size":1},
     {"name":"SECCODE","type":"CHAR","size":12},
     {"name":"QUANTITY","type":"INTEGER","size":9},
     {"name":"VALUE","type":"FIXED","size":18,"decimals":2},
     {"name":"SETTLEDATE","type":"DATE","size":10},
     {"name":"OPEN","type":"CHAR","size":12},
     {"name":"REMARK","type":"TEXT","size":80}]}],
 "transactions":[],"types":[]})";

const QChar D(127);

// Joins the pieces with character 127, the separator between a record's indexed pieces.
QString Rec(const QStringList& pieces) { return pieces.join(D); }

class MemTableReader : public ::testing::Test {
protected:
    void SetUp() override {
        CloseLog();
        logFile = home.Path() + "/Debug.log";
        SetLogFileName(logFile);
        SetLogLevel(llDebug);
        // The Translator global is created here and freed in TearDown.
        Translator = ObjectFactory().CreateObject<TTranslator>().release();
        meta = ObjectFactory().CreateObject<TBasicMetaData>();
        meta->LoadText(kOrderMetadata, "meta.json");
        TMemTable* declared = table.get();
        // The fixture's existing table is passed, so the ONEORDER fields are declared into it
        // before any test fills it.
        ASSERT_TRUE(meta->DefineMemTable("ONEORDER", "", declared));
    }
    void TearDown() override {
        FreeAndNil(Translator);
        CloseLog();
    }

    QString LogText() {
        // Closing flushes the log for reading, and the same file is then reopened at debug level.
        CloseLog();
        const QString text = QString::fromUtf8(ReadFileBytes(logFile));
        SetLogFileName(logFile);
        SetLogLevel(llDebug);
        return text;
    }
    // The codes of the table's rows, in order.
    QStringList Codes() {
        // Walks the 1-based record numbers, moving the current record. An empty table gives an
        // empty list.
        QStringList codes;
        for (int i = 1; i <= table->RecordCount(); ++i) {
            table->SetRecNo(i);
            codes << table->DisplayText("SECCODE");
        }
        return codes;
    }

    TTempHome home;
    TMessageRecorder messages;
    std::unique_ptr<TBasicMetaData> meta;
    std::unique_ptr<TMemTable> table = std::make_unique<TMemTable>();
    QString logFile;
};

}  // namespace

TEST_F(MemTableReader, ValuesByTheFieldsType) {
    const QStringList records = {
        Rec({"00123456789012", "0110:31:05", "02A", "03BRST", "0415", "051234.50", "062026-12-14", "07open text",
             "08a remark"}),
        // "null" is NULL; what does not read as its type is zero; blanks around a piece go.
        Rec({"00abc", "01", " 02Z ", "  ", "03KRPE  ", "04many", "05x", "0614.12.2026", "07null", "08null"}),
    };
    // The lower-case name still finds ONEORDER in the metadata.
    ASSERT_TRUE(FillMemTable(meta.get(), "oneorder", records, *table)) << LogText().toStdString();
    ASSERT_EQ(table->RecordCount(), 2);

    table->SetRecNo(1);
    EXPECT_EQ(table->AsInt64("ORDERNO"), 123456789012LL);
    // The time is read back through its day count and formatted as hh:nn:ss.
    EXPECT_EQ(FormatDayCount("hh:nn:ss", DateTimeToDayCount(table->AsDateTime("ORDERTIME"))), "10:31:05");
    EXPECT_EQ(table->AsChar("STATUS"), QChar('A'));
    EXPECT_EQ(table->DisplayText("SECCODE"), "BRST");
    EXPECT_EQ(table->AsInteger("QUANTITY"), 15);
    EXPECT_EQ(table->AsDouble("\"VALUE\""), 1234.5);
    EXPECT_EQ(table->AsDateTime("SETTLEDATE").date(), QDate(2026, 12, 14));
    EXPECT_EQ(table->DisplayText("\"OPEN\""), "open text") << "reserved names are declared as SQL writes them";
    EXPECT_EQ(table->DisplayText("REMARK"), "a remark");

    table->SetRecNo(2);
    // "abc" does not read as a number, so ORDERNO becomes 0 but is not NULL.
    EXPECT_EQ(table->AsInt64("ORDERNO"), 0);
    EXPECT_FALSE(table->IsNull("ORDERNO"));
    EXPECT_EQ(DateTimeToDayCount(table->AsDateTime("ORDERTIME")), 0.0);
    // The trailing blanks of "KRPE  " are dropped, and the all-blank piece does not fail the load.
    EXPECT_EQ(table->DisplayText("SECCODE"), "KRPE");
    EXPECT_EQ(table->AsInteger("QUANTITY"), 0);
    EXPECT_EQ(table->AsDouble("\"VALUE\""), 0.0);
    EXPECT_EQ(DateTimeToDayCount(table->AsDateTime("SETTLEDATE")), 0.0) << "only yyyy-mm-dd is a date";
    EXPECT_TRUE(table->IsNull("\"OPEN\"")) << "piece 07null";
    EXPECT_TRUE(table->IsNull("REMARK"));
    EXPECT_FALSE(table->IsNull("SECCODE"));
    EXPECT_EQ(table->AsChar("STATUS"), QChar('Z'));
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(MemTableReader, TheRowsReplaceThoseBeforeAndAnEmptyTableGivesNone) {
    // Each fill drops the earlier rows: A and B are present first, then only C.
    ASSERT_TRUE(FillMemTable(meta.get(), "ONEORDER", {Rec({"001", "03A"}), Rec({"002", "03B"})}, *table));
    EXPECT_EQ(Codes(), (QStringList{"A", "B"}));
    ASSERT_TRUE(FillMemTable(meta.get(), "ONEORDER", {Rec({"003", "03C"})}, *table));
    EXPECT_EQ(Codes(), QStringList{"C"});
    ASSERT_TRUE(FillMemTable(meta.get(), "ONEORDER", {""}, *table)) << "the server's mark of an empty table";
    EXPECT_EQ(table->RecordCount(), 0);
    // None of these fills logs an ERROR line.
    EXPECT_FALSE(LogText().contains("ERROR"));
}

TEST_F(MemTableReader, FaultyRowsAreLoggedAndTheRowsBeforeThemStay) {
    struct Case {
        const char* name;
        QStringList records;
        QStringList codes;  // the rows left
        QString logged;     // a line of the log
        QString shown;      // the error box, when there is one
    };
    // A lone piece stops the load at that row, so only A stays. A piece without an index is logged
    // and passed over; every row still loads, but the fill reports false. An index beyond the
    // fields is both shown and logged, and stops the load before B.
    const Case cases[] = {
        {"one piece",
         {Rec({"001", "03A"}), Rec({"002"}), Rec({"003", "03C"})},
         {"A"},
         "TTradeData.MakeMemTable ParseResponse error: wrong records params",
         ""},
        {"no index",
         {Rec({"001", "03A"}), Rec({"002", "x1y", "03B"}), Rec({"003", "03C"})},
         {"A", "B", "C"},
         "TTradeData.MakeMemTable ParseResponse error: index < 0 at value=\"x1y\"",
         ""},
        {"index beyond the fields",
         {Rec({"001", "03A"}), Rec({"002", "03B", "99x"}), Rec({"003", "03C"})},
         {"A"},
         "TTradeData.MakeMemTable error: Field index 99 is out of the 13 fields of table \"ONEORDER\".",
         "TTradeData.MakeMemTable error: Field index 99 is out of the 13 fields of table \"ONEORDER\"."},
    };
    for (const Case& c : cases) {
        messages.Messages.clear();
        // Cleared before each case so the codes list only that case's rows.
        table->Clear();
        EXPECT_FALSE(FillMemTable(meta.get(), "ONEORDER", c.records, *table)) << c.name;
        EXPECT_EQ(Codes(), c.codes) << c.name;
        EXPECT_TRUE(LogText().contains(c.logged)) << c.name;
        // Only the index-beyond case shows a message; the other cases are logged only.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(messages.Messages.empty()) << c.name;
        } else {
            ASSERT_EQ(messages.Messages.size(), 1u) << c.name;
            EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
            EXPECT_EQ(messages.Messages[0].Text, c.shown) << c.name;
        }
    }
}

TEST_F(MemTableReader, AFieldTheCallerDidNotDeclareIsShown) {
    TMemTable partial;
    // Only ORDERNO and SECCODE are declared. The first row loads, and the second row's QUANTITY
    // (piece 04) stops the fill with a shown error.
    partial.Fields()->BeginDeclare();
    partial.Fields()->AddField("ORDERNO", mftInt64);
    partial.Fields()->AddField("SECCODE", mftString, 12);
    partial.Fields()->EndDeclare();
    EXPECT_FALSE(FillMemTable(meta.get(), "ONEORDER", {Rec({"001", "03A"}), Rec({"002", "04100"})}, partial));
    EXPECT_EQ(partial.RecordCount(), 1);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Text, "TTradeData.MakeMemTable error: Field 'QUANTITY' is not found.");
}

TEST_F(MemTableReader, ATableTheMetadataDoesNotKnowLeavesTheRows) {
    ASSERT_TRUE(FillMemTable(meta.get(), "ONEORDER", {Rec({"001", "03A"})}, *table));
    // An unknown table name fails without touching the rows, so A stays. The failure is logged but
    // not shown.
    EXPECT_FALSE(FillMemTable(meta.get(), "NOSUCH", {Rec({"002", "03B"})}, *table));
    EXPECT_EQ(Codes(), QStringList{"A"});
    EXPECT_TRUE(LogText().contains("TTradeData.MakeMemTable ParseResponse MDTableItem with name \"NOSUCH\" not found"));
    // Null metadata also makes the fill return false without showing anything.
    EXPECT_FALSE(FillMemTable(nullptr, "ONEORDER", {Rec({"002", "03B"})}, *table));
    EXPECT_TRUE(messages.Messages.empty());
}
