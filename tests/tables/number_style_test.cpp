// One number style in the windows: amounts a person reads are grouped by thousands, identifiers
// are shown as they are typed, and what is copied or exported reads back as a number.

#include "core/format.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

namespace {

// A table with no server table behind it, read from the cache table TT_NUMBERS that the fixture
// creates and the tests fill directly. Its fields cover a plain number, a count, a price, a
// two-decimal amount and a security code, which is enough to see grouping, decimals and copying
// side by side.
class TNumbersTable : public TTrdTable {
public:
    // The empty server name leaves the cache table below as the only source of rows.
    QString GetServerTableName() const override { return QString(); }
    QString GetCacheTableName() const override { return QStringLiteral("TT_NUMBERS"); }
    int GetIconIndex() const override { return -1; }
    void DeclareFields() override {
        TTrdFields& f = Fields();
        // ORDERNO and QUANTITY are declared alike, as INTEGER of size 12, yet the test expects
        // ORDERNO ungrouped ("1000123") and QUANTITY grouped ("31 958"). The type declared here
        // does not decide grouping.
        f.Add("ORDERNO", 80)->SetTypeName("INTEGER")->SetSize(12)->SetCaption("Order");
        f.Add("QUANTITY", 60)->SetTypeName("INTEGER")->SetSize(12)->SetCaption("Lots");
        // The price's decimals follow the row's security. The same stored 12345 shows as 1.2345 on
        // PLAG (4 decimals), while 12345678 on RVIF (2 decimals) shows as 123 456.78.
        f.AddPrice("PRICE", 80)->SetCaption("Price");
        f.Add("VALUE", 90)->SetTypeName("FIXED")->SetDecimals(2)->SetCaption("Value");
        f.Add("SECCODE", 60)->SetTypeName("CHAR")->Include(Opt(foSecCode))->SetCaption("Security");
    }
};

// Creates TT_NUMBERS before each test. "VALUE" is quoted here and in every insert below, so the
// names must match exactly.
class NumberStyle : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        Exec(
            "CREATE TABLE TT_NUMBERS (ORDERNO BIGINT, QUANTITY BIGINT, PRICE BIGINT, \"VALUE\" DECIMAL(18, 2), "
            "SECCODE VARCHAR(12) CHARACTER SET UTF8, VER INTEGER, USR_I INTEGER, USR_S VARCHAR(10), "
            "USR_SGN VARCHAR(10))");
    }

    // The sort on ORDERNO makes record i + 1 hold rows[i]. Waiting for the read makes the record
    // count and texts available before the test looks at them.
    std::unique_ptr<TNumbersTable> Open() {
        auto t = std::make_unique<TNumbersTable>();
        t->Caption = QStringLiteral("Numbers");
        t->SortFields = {{"ORDERNO", false}};
        t->Open();
        t->WaitForRead();
        return t;
    }
};

}  // namespace

TEST_F(NumberStyle, AmountsAreGroupedIdentifiersAndCopiesAreNot) {
    // Each row in the order of its number: the stored values, then per column the grid's text and
    // the copied text.
    struct TRow {
        qint64 orderNo, quantity, price;
        double value;
        const char* security;  // PLAG has 4 decimals, RVIF 2
        QStringList shown, copied;
    };
    // Worked row: QUANTITY 31958 is shown as "31 958" and copied as "31958". VALUE 1234567.5 with
    // two decimals is shown as "1 234 567.50" and copied as "1234567.50".
    const TRow rows[] = {
        {7, 999, 12345, 0.5, "PLAG", {"7", "999", "1.2345", "0.50"}, {"7", "999", "1.2345", "0.50"}},
        {1000123,
         31958,
         12345678,
         1234567.5,
         "RVIF",
         {"1000123", "31 958", "123 456.78", "1 234 567.50"},
         {"1000123", "31958", "123456.78", "1234567.50"}},
        {20000001,
         -1500,
         98765432109,
         -1234.5,
         "PLAG",
         {"20000001", "-1 500", "9 876 543.2109", "-1 234.50"},
         {"20000001", "-1500", "9876543.2109", "-1234.50"}},
    };
    for (const TRow& r : rows)
        Exec(
            "INSERT INTO TT_NUMBERS (ORDERNO, QUANTITY, PRICE, \"VALUE\", SECCODE, VER) VALUES (:P1, :P2, :P3, :P4, "
            ":P5, 1)",
            {r.orderNo, r.quantity, r.price, r.value, QString::fromLatin1(r.security)});
    auto t = Open();
    ASSERT_EQ(t->GetRecordCount(), 3);

    QString clipboard;
    // Routes CopyCell's text into the local string. The hook captures a local by reference, so it
    // is cleared before the test returns.
    TTrdTable::PutOnClipboard = [&clipboard](const QString& text) { clipboard = text; };
    // The first CSV line is the header, so row i is line i + 1. Its fields are the ungrouped
    // copied texts joined by ';', followed by the security code.
    const QStringList exported = t->GetTableCsvText(false).split("\r\n");
    for (int i = 0; i < 3; ++i) {
        const TRow& r = rows[i];
        t->SetRecNo(i + 1);
        QStringList shown;
        // Only the first four fields are compared; the security code is checked through the
        // export.
        for (int c = 0; c < 4; ++c) shown << t->GetText(t->Fields().Field(c));
        EXPECT_EQ(shown, r.shown) << r.orderNo;
        QStringList copied;
        // SetCurrentRow counts from zero, whereas SetRecNo above counts from one.
        t->SetCurrentRow(i);
        for (int c = 0; c < 4; ++c) {
            t->SetCurrentColumn(c);
            ASSERT_TRUE(t->CopyCell());
            copied << clipboard;
        }
        EXPECT_EQ(copied, r.copied) << r.orderNo;
        EXPECT_EQ(exported.value(i + 1), r.copied.join(';') + ';' + QString::fromLatin1(r.security));
    }
    TTrdTable::PutOnClipboard = nullptr;

    // A count in the caption is an amount.
    Exec(
        "INSERT INTO TT_NUMBERS (ORDERNO, QUANTITY, PRICE, \"VALUE\", SECCODE, VER) "
        "SELECT FIRST 1231 2000 + ROW_NUMBER() OVER (), 1, 1, 1, 'PLAG', 1 FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B");
    // The 1231 rows inserted just above bring the count to 1234, which the caption shows grouped
    // like an amount: "1 234".
    t->Refresh(true);
    t->WaitForRead();
    EXPECT_EQ(t->GetCaption(), "1 234 - Numbers");
}

// The order book's buy and sell totals, and each level's quantity, are shown grouped.
TEST_F(NumberStyle, BookTotalsAreGrouped) {
    std::unique_ptr<TBaseParamSet> set = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
    ASSERT_NE(set, nullptr);
    set->SetAsString("SECBOARD", "EQBR");
    set->SetAsString("SECCODE", "PLAG");
    auto book = TrdTablesBroker->MakeTable("ORDERBOOK", std::move(set));
    ASSERT_NE(book, nullptr);
    book->WaitForRead();
    // The book's own cache table is emptied, so only the three levels inserted below count.
    const QString table = book->GetCacheTableName();
    ASSERT_FALSE(table.isEmpty());
    Exec("DELETE FROM " + table);
    struct TLevel {
        const char* side;
        qint64 price, quantity;
    };
    int ver = 0;
    // VER rises with each insert: 1, 2, 3.
    for (const TLevel& l : {TLevel{"B", 32000, 31000}, TLevel{"B", 31990, 958}, TLevel{"S", 32010, 5}})
        Exec("INSERT INTO " + table +
                 " (SECBOARD, SECCODE, BUYSELL, PRICE, QUANTITY, MYORDERS, VER) "
                 "VALUES ('EQBR', 'PLAG', :P1, :P2, :P3, 0, :P4)",
             {QString::fromLatin1(l.side), l.price, l.quantity, ++ver});
    book->Refresh(true);
    book->WaitForRead();
    // The buy total is 31000 + 958 = 31958, shown as "31 958"; the single sell level gives "5".
    EXPECT_EQ(book->BuyText, "31 958");
    EXPECT_EQ(book->SellText, "5");
    QStringList buy;
    for (int r = 1; r <= book->GetRecordCount(); ++r) {
        book->SetRecNo(r);
        buy << book->GetText(book->Fields().FieldByName("QUANTITYB"));
    }
    // The first record has no buy quantity, which fits the only sell level coming first. The two
    // buy levels follow with their quantities grouped.
    EXPECT_EQ(buy, QStringList({"", "31 000", "958"}));
}
