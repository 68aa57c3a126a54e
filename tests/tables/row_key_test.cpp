// A table keeps the window's current and first shown rows on their rows, by the rows' keys,
// whatever a re-read does to their places: rows that come before them, new versions of them, a new
// order, rows that leave (the place goes to the neighbour), a read of only the newer rows merged in.

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <QCoreApplication>

namespace {

class RowKeys : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        Settle();
        orders = CacheAlias("ORDERS", "");
        ASSERT_FALSE(orders.isEmpty());
        table = TrdTablesBroker->MakeTable("ORDERS", nullptr);
        ASSERT_NE(table, nullptr);
        table->WaitForRead();
    }
    void TearDown() override {
        table.reset();
        TTablesTest::TearDown();
    }
    // Exactly these orders (number, price) in the cache, each with a new version; read again.
    void SetOrders(const std::vector<std::pair<int, int>>& rows, const QString& status = "O") {
        Exec("DELETE FROM " + orders);
        for (const auto& [number, price] : rows)
            Exec("INSERT INTO " + orders +
                     " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                     "VALUES (:P1, :P2, 'PLAG', 'EQBR', 'B', :P3, 1, 'TRADER1', :P4)",
                 {number, status, price, ++version});
        CacheData->NoteCleared(orders);
        table->Refresh(true);
        ASSERT_TRUE(table->WaitForRead());
    }
    static std::vector<std::pair<int, int>> Numbers(std::initializer_list<int> numbers) {
        std::vector<std::pair<int, int>> rows;
        for (int n : numbers) rows.emplace_back(n, 30000 + n);
        return rows;
    }
    qint64 OrderAt(int row) {
        if (row < 0) return -1;
        table->SetRecNo(row + 1);
        return table->GetInteger("ORDERNO");
    }
    int RowOf(qint64 number) { return table->FindRow(QString::number(number)); }

    QString orders;
    std::unique_ptr<TTrdTable> table;
    int version = 700000;
};

struct TFollowCase {
    const char* name;
    const char* sort;
    std::vector<std::pair<int, int>> before;
    int current, top;  // order numbers
    std::vector<std::pair<int, int>> after;
    int wantCurrent, wantTop;
};

}  // namespace

TEST_F(RowKeys, TheCurrentAndFirstShownRowsFollowTheirRowsAcrossReads) {
    const std::vector<std::pair<int, int>> ten = Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const TFollowCase cases[] = {
        {"new rows after them", "", ten, 5, 3, Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 5, 3},
        {"new rows before them under a descending sort", "ORDERNO desc", ten, 5, 8,
         Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), 5, 8},
        {"their rows changed (new versions and prices)",
         "",
         ten,
         4,
         2,
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}},
         4,
         2},
        {"a changed price moves the row under a price sort",
         "PRICE",
         ten,
         4,
         1,
         {{1, 30001}, {2, 30002}, {3, 30003}, {4, 39999}, {5, 30005}, {6, 30006}},
         4,
         1},
        {"the current row left: the next one", "", ten, 5, 1, Numbers({1, 2, 3, 4, 6, 7, 8, 9, 10}), 6, 1},
        {"rows around it left: the next that stayed", "", ten, 5, 5, Numbers({1, 2, 3, 4, 8, 9, 10}), 8, 8},
        {"the last row left: the one before", "", ten, 10, 9, Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9}), 9, 9},
        {"the next row under the sort, not by number", "ORDERNO desc", ten, 5, 10, Numbers({1, 2, 3, 4, 6, 7}), 4, 7},
    };
    for (const TFollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        table->SetSortText(QString::fromLatin1(c.sort));
        SetOrders(c.before);
        table->SetCurrentRow(RowOf(c.current));
        table->SetTopRow(RowOf(c.top));
        ASSERT_EQ(OrderAt(table->CurrentRow), c.current);
        SetOrders(c.after);
        EXPECT_EQ(OrderAt(table->CurrentRow), c.wantCurrent);
        EXPECT_EQ(OrderAt(table->TopRow), c.wantTop);
    }

    // Every row replaced: the place is kept as far as the rows go.
    table->SetSortText("");
    SetOrders(ten);
    table->SetCurrentRow(RowOf(9));
    SetOrders(Numbers({21, 22, 23}));
    EXPECT_EQ(table->CurrentRow, 2);
    // No rows: nothing is current.
    SetOrders({});
    EXPECT_EQ(table->CurrentRow, -1);
}

TEST_F(RowKeys, ANewVersionOfARowIsTheSameRowAndABookLevelIsItsSideAndPrice) {
    // VER is no identity: the key is the metadata's (the order number) and survives a new version.
    EXPECT_EQ(table->KeyColumns(), QStringList{"ORDERNO"});
    SetOrders(Numbers({1, 2, 3}));
    const QString key = table->RowKey(RowOf(2));
    Exec("UPDATE " + orders + " SET VER = VER + 1000, PRICE = 1 WHERE ORDERNO = 2");
    table->Refresh(true);
    table->WaitForRead();
    EXPECT_EQ(OrderAt(table->FindRow(key)), 2);

    // Trades are told apart by number and side: the side's code, not its caption in a language.
    auto trades = TrdTablesBroker->MakeTable("TRADES", nullptr);
    ASSERT_NE(trades, nullptr);
    EXPECT_EQ(trades->KeyColumns(), (QStringList{"TRADENO", "BS"}));

    // A book level is written anew on each change (new version, same side and price).
    std::unique_ptr<TBaseParamSet> set = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
    set->SetAsString("SECBOARD", "EQBR");
    set->SetAsString("SECCODE", "PLAG");
    auto book = TrdTablesBroker->MakeTable("ORDERBOOK", std::move(set));
    ASSERT_NE(book, nullptr);
    Settle();
    const QString cache = book->GetCacheTableName();
    ASSERT_FALSE(cache.isEmpty());
    auto levels = [&](std::initializer_list<std::tuple<const char*, int, int>> rows) {
        Exec("DELETE FROM " + cache);
        for (const auto& [side, price, quantity] : rows)
            Exec("INSERT INTO " + cache +
                     " (SECBOARD, SECCODE, BUYSELL, PRICE, QUANTITY, MYORDERS, VER) "
                     "VALUES ('EQBR', 'PLAG', :P1, :P2, :P3, 0, :P4)",
                 {QString::fromLatin1(side), price, quantity, ++version});
        book->Refresh(true);
        ASSERT_TRUE(book->WaitForRead());
    };
    levels({{"S", 1020000, 3}, {"S", 1010000, 4}, {"B", 1000000, 10}});
    book->SetCurrentRow(2);
    levels({{"S", 1030000, 1}, {"S", 1020000, 3}, {"S", 1010000, 2}, {"B", 1000000, 12}, {"B", 990000, 5}});
    ASSERT_EQ(book->CurrentRow, 3);
    book->SetRecNo(book->CurrentRow + 1);
    EXPECT_EQ(book->GetString("BS"), "B");
    EXPECT_EQ(book->GetInteger("PRICE"), 1000000);
    EXPECT_EQ(book->GetInteger("QUANTITYB"), 12) << "the same level with its new quantity";
}

TEST_F(RowKeys, AMergeOfNewerRowsKeepsTheRowsAndMovesOnFromOneThatLeft) {
    // A big window on active orders only reads just the newer rows and merges them in.
    std::vector<std::pair<int, int>> many;
    for (int n = 1; n <= 1200; ++n) many.emplace_back(n, 30000 + n % 17);
    table->SetSortText("PRICE");
    table->Fields().FieldByName("STATUS")->Filter()->Values = {"O"};
    SetOrders(many);
    TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(orders);
    ASSERT_NE(item, nullptr);
    item->SetVersion(version);
    table->CheckCacheVersion();
    table->WaitForRead();
    const int merges = table->IncrementalCount();

    table->SetCurrentRow(RowOf(600));
    table->SetTopRow(RowOf(500));
    const qint64 after600 = OrderAt(table->CurrentRow + 1);
    // Rows come before both, and the current row is filled: it leaves the window.
    Exec("INSERT INTO " + orders +
             " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
             "SELECT ORDERNO + 5000, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER + 5000 FROM " +
             orders + " WHERE ORDERNO <= 40",
         std::vector<std::pair<QString, QVariant>>{});
    Exec("UPDATE " + orders + " SET STATUS = 'M', VER = :P1 WHERE ORDERNO = 600", {version + 9000});
    item->SetVersion(version + 9000);
    ASSERT_TRUE(table->CheckCacheVersion());
    ASSERT_TRUE(table->WaitForRead());
    ASSERT_EQ(table->IncrementalCount(), merges + 1) << "the newer rows were merged in";
    EXPECT_EQ(RowOf(600), -1);
    EXPECT_EQ(OrderAt(table->CurrentRow), after600) << "the row after the one that left";
    EXPECT_EQ(OrderAt(table->TopRow), 500);
}

TEST_F(RowKeys, ABigTableReadInPagesNeverShowsAnotherRowAsTheCurrentOne) {
    // Sixteen thousand orders, read again in a new order: the first rows come before the rest.
    Exec("DELETE FROM " + orders);
    for (int n = 1; n <= 1000; ++n)
        Exec("INSERT INTO " + orders +
                 " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                 "VALUES (:P1, 'O', 'PLAG', 'EQBR', 'B', :P2, 1, 'TRADER1', :P3)",
             {n, 30000 + n % 97, version + n});
    for (int k = 1000; k < 16000; k *= 2)
        Exec(
            QStringLiteral("INSERT INTO %1 (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                           "SELECT ORDERNO + %2, STATUS, SECCODE, SECBOARD, BUYSELL, MOD(ORDERNO * 7 + %2, 997) + "
                           "30000, QUANTITY, USERID, VER + %2 FROM %1")
                .arg(orders)
                .arg(k),
            std::vector<std::pair<QString, QVariant>>{});
    CacheData->NoteCleared(orders);
    table->Refresh(true);
    ASSERT_TRUE(table->WaitForRead());
    ASSERT_EQ(table->GetRecordCount(), 16000);
    table->SetCurrentRow(RowOf(15990));
    table->SetTopRow(RowOf(15980));

    int pages = 0;
    table->OnRefreshed = [&] {
        if (table->RowsComplete()) return;
        ++pages;
        EXPECT_TRUE(table->CurrentRow < 0 || OrderAt(table->CurrentRow) == 15990) << "a page holds it or none";
    };
    table->SetSortText("PRICE desc");
    table->Refresh(false);
    ASSERT_TRUE(WaitUntil([&] { return !table->Reading(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(OrderAt(table->CurrentRow), 15990) << "found again once all rows are in (first pages: " << pages << ")";
    EXPECT_EQ(OrderAt(table->TopRow), 15980);
    table->OnRefreshed = nullptr;
}
