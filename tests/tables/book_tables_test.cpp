// The books: the two-sided ladder, its totals and boundary, side columns and colours,
// the default action by side and the parameters taken from a row or from the book itself.

#include "tables/book_tables.h"
#include "memtable/memory_table.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"

#include <QDateTime>

namespace {

// One order-book row to insert: side B or S, price, quantity in lots, and the user's own lots at
// that price, which go into MYORDERS.
struct TBookRow {
    const char* side;
    qint64 price;  // units of 10^-4 (the demo securities have 4 decimals)
    qint64 quantity;
    qint64 mine;
};

class Books : public TTablesTest {
protected:
    // Builds the kind's parameter set and fills only the fields that set declares: SECBOARD or
    // BOARDID gets the board, SECCODE gets the security. It then makes the table, waits for its
    // first read and settles. It returns null when the kind has no parameter set.
    std::unique_ptr<TTrdTable> OpenBook(const QString& kind, const QString& board, const QString& security) {
        std::unique_ptr<TBaseParamSet> set = TrdTablesBroker->MakeTableParamSet(kind);
        EXPECT_NE(set, nullptr);
        if (!set) return nullptr;
        if (set->FindField("SECBOARD")) set->SetAsString("SECBOARD", board);
        if (set->FindField("BOARDID")) set->SetAsString("BOARDID", board);
        if (set->FindField("SECCODE")) set->SetAsString("SECCODE", security);
        auto book = TrdTablesBroker->MakeTable(kind, std::move(set));
        if (book) book->WaitForRead();
        Settle();
        return book;
    }

    // Puts exactly these rows into an order book's cache table and re-reads it.
    void SetOrderbookRows(TTrdTable& book, std::initializer_list<TBookRow> rows) {
        const QString table = book.GetCacheTableName();
        ASSERT_FALSE(table.isEmpty());
        // The board and security are always EQBR and PLAG, whatever the book. VER starts at 1001
        // and rises by one per row, in the order given.
        Exec("DELETE FROM " + table);
        int ver = 1000;
        for (const TBookRow& r : rows)
            Exec("INSERT INTO " + table +
                     " (SECBOARD, SECCODE, BUYSELL, PRICE, QUANTITY, MYORDERS, VER) "
                     "VALUES ('EQBR', 'PLAG', :P1, :P2, :P3, :P4, :P5)",
                 {QString(r.side), r.price, r.quantity, r.mine, ++ver});
        // The book is re-read and waited for, so the checks that follow see the new rows.
        book.Refresh(true);
        book.WaitForRead();
    }

    // Collects the column's display text for records 1 to the record count, moving the current
    // record as it goes. The table is left on the last record.
    static QStringList Texts(TTrdTable& t, const QString& column) {
        QStringList out;
        for (int r = 1; r <= t.GetRecordCount(); ++r) {
            t.SetRecNo(r);
            out << t.GetText(t.Fields().FieldByName(column));
        }
        return out;
    }
};

}  // namespace

TEST_F(Books, OrderbookLadderTotalsBoundaryAndSides) {
    auto book = OpenBook("ORDERBOOK", "EQBR", "PLAG");
    ASSERT_NE(book, nullptr);
    // The key is the board and security padded to 16 characters, then two spaces and N: 4 + 4 + 8
    // + 3 = 19.
    EXPECT_EQ(book->Params()->GetKeyText(), QString("EQBRPLAG") + QString(8, ' ') + "  N");
    EXPECT_EQ(book->Params()->GetKeyText().size(), 19);
    EXPECT_TRUE(book->Caption.startsWith("PLAG (UAH) - ")) << book->Caption.toStdString();
    EXPECT_TRUE(book->Caption.endsWith(" - Orderbook")) << book->Caption.toStdString();
    EXPECT_EQ(book->InfoText, "Lots");
    // A share has no yield: three visible columns and the narrow window.
    QStringList visible;
    for (const auto& f : book->Fields())
        if (f->Has(foVisible)) visible << f->Name;
    EXPECT_EQ(visible, QStringList({"QUANTITYB", "PRICE", "QUANTITYS"}));
    EXPECT_EQ(book->Bounds.width(), 288);
    EXPECT_EQ(book->Fields().FieldByName("PRICE")->Title(), book->Fields().FieldByName("PRICE")->Caption + ", UAH");

    // The rows go in unordered, and the ladder shows prices from high to low. Sells at 102 and 101
    // are rows 1 and 2, buys at 100 and 99 are rows 3 and 4.
    SetOrderbookRows(*book, {{"B", 990000, 5, 2}, {"S", 1010000, 4, 0}, {"B", 1000000, 10, 0}, {"S", 1020000, 3, 0}});
    EXPECT_EQ(Texts(*book, "PRICE"), QStringList({"102.0000", "101.0000", "100.0000", "99.0000"}));
    EXPECT_EQ(Texts(*book, "QUANTITYS"), QStringList({"3", "4", "", ""}));
    EXPECT_EQ(Texts(*book, "QUANTITYB"), QStringList({"", "", "10", "5"}));
    // The boundary is the first buy row, 3, and it is drawn above row 3 and below row 2. Each
    // side's total is summed: buys 10 + 5 = 15, sells 4 + 3 = 7.
    EXPECT_EQ(book->BoundaryRow, 3);
    EXPECT_TRUE(book->DrawsBoundaryAbove(3));
    EXPECT_TRUE(book->DrawsBoundaryBelow(2));
    EXPECT_EQ(book->BuyText, "15");
    EXPECT_EQ(book->SellText, "7");

    const TTrdField* qb = book->Fields().FieldByName("QUANTITYB");
    const TTrdField* qs = book->Fields().FieldByName("QUANTITYS");
    const TTrdField* price = book->Fields().FieldByName("PRICE");
    book->SetRecNo(1);
    EXPECT_EQ(book->FieldCellColour(qs, false, false, 0), TableColours::Sell);
    EXPECT_EQ(book->FieldCellColour(qb, true, false, 0), TableColours::White) << "only the row's side is coloured";
    book->SetRecNo(3);
    EXPECT_EQ(book->FieldCellColour(qb, false, false, 0), TableColours::Buy);
    EXPECT_EQ(book->FieldCellColour(qs, false, false, 0), TableColours::White);
    book->SetRecNo(4);
    // Row 4 is the buy at 99 with 2 own lots, so its price cell takes the own colour.
    EXPECT_EQ(book->FieldCellColour(price, false, false, 0), TableColours::Own);

    QStringList tags;
    book->SetRecNo(3);
    book->FillContext(tags);
    // On a buy row the default action is OrderSell. The sell row 1 below gives OrderBuy.
    EXPECT_EQ(book->DefaultAction, "OrderSell");
    EXPECT_EQ(tags, QStringList({"OwnOrders"}));
    tags.clear();
    book->SetRecNo(4);
    book->FillContext(tags);
    // Row 4 holds own lots, so OwnOrder is added after OwnOrders. Row 3 holds none and gets only
    // OwnOrders.
    EXPECT_EQ(tags, QStringList({"OwnOrders", "OwnOrder"}));
    book->SetRecNo(1);
    book->FillContext(tags);
    EXPECT_EQ(book->DefaultAction, "OrderBuy");

    // A buy-only book has no boundary and an empty sell total.
    SetOrderbookRows(*book, {{"B", 1000000, 10, 0}, {"B", 990000, 5, 0}});
    // With no sell rows there is no boundary row, so the value is 0.
    EXPECT_EQ(book->BoundaryRow, 0);
    EXPECT_EQ(book->BuyText, "15");
    EXPECT_EQ(book->SellText, "");
}

TEST_F(Books, EmptyOrderbookStillSuppliesBoardAndSecurity) {
    auto book = OpenBook("ORDERBOOK", "EQBR", "PLAG");
    ASSERT_NE(book, nullptr);
    SetOrderbookRows(*book, {});
    TMemTable set;
    set.Fields()->BeginDeclare();
    set.Fields()->AddFieldDecls("SECBOARD STRING(4)\r\nSECCODE STRING(12)\r\nPRICE INT64\r\nQUANTITY INT64");
    set.Fields()->EndDeclare();
    set.Append();
    // With no rows and no current row, board and security still come from the book's own
    // parameters. PRICE has no source and stays null.
    book->SetCurrentRow(-1);
    book->FillParams({{"SECBOARD", "%SECBOARD"}, {"SECCODE", "%SECCODE"}, {"PRICE", "%PRICE"}}, &set, 1u << 1);
    EXPECT_EQ(set.DisplayText("SECBOARD"), "EQBR");
    EXPECT_EQ(set.DisplayText("SECCODE"), "PLAG");
    EXPECT_TRUE(set.IsNull("PRICE"));
    // An action of a method the board does not have gets nothing from the book.
    book->FillParams({{"SECBOARD", "%SECBOARD"}}, &set, 1u << 16);
    EXPECT_TRUE(set.IsNull("SECBOARD"));

    // With a row, the side's quantity answers for QUANTITY.
    SetOrderbookRows(*book, {{"S", 1010000, 4, 0}, {"B", 1000000, 10, 0}});
    // SetCurrentRow counts from 0 here. With the sell at 101 on the first ladder row, 1 is the buy
    // at 100, so QUANTITY takes its 10 lots and PRICE its raw 1000000.
    book->SetCurrentRow(1);
    book->FillParams({{"QUANTITY", "%QUANTITY"}, {"PRICE", "%PRICE"}}, &set, 0);
    EXPECT_EQ(set.AsInt64("QUANTITY"), 10);
    EXPECT_EQ(set.AsInt64("PRICE"), 1000000);
}

TEST_F(Books, OwnOrderFromTheServerIsMarked) {
    auto book = OpenBook("ORDERBOOK", "EQBR", "PLAG");
    ASSERT_NE(book, nullptr);
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 7), 0);  // far below the market: it rests
    Settle();
    bool found = false;
    for (int r = 1; r <= book->GetRecordCount(); ++r) {
        book->SetRecNo(r);
        // The order's price 10005 displays as 1.0005 with four decimals. That row must be marked
        // own and show the 7 lots on the buy side.
        if (book->GetText(book->Fields().FieldByName("PRICE")) == "1.0005") {
            found = true;
            EXPECT_TRUE(book->IsOwnRecord());
            EXPECT_EQ(book->GetText(book->Fields().FieldByName("QUANTITYB")), "7");
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Books, QuotebookTakesTheOppositeSideAndMarksTheFirm) {
    auto book = OpenBook("QUOTEBOOK", "EQN2", "PLAG");
    ASSERT_NE(book, nullptr);
    // The quote book's key is the board and security padded to 16 characters, with no suffix after
    // them.
    EXPECT_EQ(book->Params()->GetKeyText(), QString("EQN2PLAG") + QString(8, ' '));
    const QString table = book->GetCacheTableName();
    ASSERT_FALSE(table.isEmpty());
    Exec("DELETE FROM " + table);
    // A buy quote from FIRM01 at 30000 and a sell quote from FIRM02 at 31000. The sell sorts
    // above, so the boundary is row 2.
    Exec("INSERT INTO " + table +
         " (SECBOARD, SECCODE, BUYSELL, QUOTENO, FIRMID, SETTLECODE, QUANTITY, PRICE, VER) "
         "VALUES ('EQN2', 'PLAG', 'B', 1, 'FIRM01', 'T2', 12, 30000, 5001)");
    Exec("INSERT INTO " + table +
         " (SECBOARD, SECCODE, BUYSELL, QUOTENO, FIRMID, SETTLECODE, QUANTITY, PRICE, VER) "
         "VALUES ('EQN2', 'PLAG', 'S', 2, 'FIRM02', 'T2', 8, 31000, 5002)");
    book->Refresh(true);
    book->WaitForRead();
    ASSERT_EQ(book->GetRecordCount(), 2);
    EXPECT_EQ(book->BoundaryRow, 2);
    EXPECT_EQ(Texts(*book, "FIRMB"), QStringList({"", "FIRM01"}));
    EXPECT_EQ(Texts(*book, "FIRMS"), QStringList({"FIRM02", ""}));

    TMemTable set;
    set.Fields()->BeginDeclare();
    set.Fields()->AddFieldDecls("BUYSELL CHAR\r\nQUANTITY INT64\r\nSETTLECODE STRING(12)");
    set.Fields()->EndDeclare();
    set.Append();
    book->SetCurrentRow(1);  // the buy quote of the user's own firm
    // With %!BUYSELL the buy quote's side comes back as S. QUANTITY and SETTLECODE are copied as
    // they are.
    book->FillParams({{"BUYSELL", "%!BUYSELL"}, {"QUANTITY", "%QUANTITY"}, {"SETTLECODE", "%SETTLECODE"}}, &set, 0);
    EXPECT_EQ(set.AsChar("BUYSELL"), QChar('S'));
    EXPECT_EQ(set.AsInt64("QUANTITY"), 12);
    EXPECT_EQ(set.DisplayText("SETTLECODE"), "T2");

    QStringList tags;
    book->SetRecNo(2);
    book->FillContext(tags);
    // Row 2, the buy quote, gives NegdealSell, and FirmQuote is added to FirmQuotes.
    EXPECT_EQ(book->DefaultAction, "NegdealSell");
    EXPECT_EQ(tags, QStringList({"FirmQuotes", "FirmQuote"}));
}

TEST_F(Books, EveryBookOpensAndARepoBookNeedsItsBoard) {
    // Each of these kinds opens on EQN2 with a cache table and is active.
    for (const char* kind : {"QUOTEBOOK", "NEGDEALBOOK"}) {
        auto book = OpenBook(kind, "EQN2", "BRST");
        ASSERT_NE(book, nullptr) << kind;
        EXPECT_FALSE(book->GetCacheTableName().isEmpty()) << kind;
        EXPECT_TRUE(book->Active()) << kind;
    }
    auto repo = OpenBook("REPOQUOTEBOOK", "REPO", "");
    ASSERT_NE(repo, nullptr);
    // A repo book's key is the board padded to 30 characters; the security is empty.
    EXPECT_EQ(repo->Params()->GetKeyText(), QString("REPO") + QString(26, ' '));
    EXPECT_TRUE(repo->Active());
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // An empty board still yields a book object, but the user is told about the missing board and
    // the init error is logged.
    auto noBoard = OpenBook("REPOQUOTEBOOK", "", "");
    ASSERT_NE(noBoard, nullptr);
    EXPECT_TRUE(messages.Texts().contains("Empty Board ID parameter")) << messages.Texts().join('\n').toStdString();
    EXPECT_TRUE(LogText().contains("RepoQuotebookTable.Init error"));

    // An unimplemented kind and an unknown kind each give null and one message.
    EXPECT_EQ(TrdTablesBroker->MakeTable("REPONEGDEALBOOK", nullptr), nullptr);
    EXPECT_TRUE(messages.Texts().contains("Просмотр твердых котировок РЕПО не реализован."));
    EXPECT_EQ(TrdTablesBroker->MakeTable("ORDER", nullptr), nullptr);
    EXPECT_TRUE(messages.Texts().contains("Cannot make table. Table \"ORDER\" is unknown."));
}
