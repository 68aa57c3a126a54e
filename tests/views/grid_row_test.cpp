// The grid keeps the row the user chose while rows arrive, change and leave: the focus stays on
// it, the view stays on the rows it showed, and it goes with the newest row only when the user
// went there.

#include "cache/cache_data.h"
#include "support/stall_watchdog.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"
#include "views/search/grid_search_model.h"
#include "views/search/search_model.h"
#include "views/sheets/table_window.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

namespace {

class GridRows : public TTablesTest {
protected:
    void TearDown() override {
        grid.reset();
        table.reset();
        TTablesTest::TearDown();
    }
    // A window over exactly the orders first..last, sorted as given.
    void Show(int first, int last, const QString& sort = QString()) {
        Settle();
        orders = CacheAlias("ORDERS", "");
        ASSERT_FALSE(orders.isEmpty());
        Exec("DELETE FROM " + orders);
        CacheData->NoteCleared(orders);
        Add(first, last, false);
        table = TrdTablesBroker->MakeTable("ORDERS", nullptr);
        ASSERT_NE(table, nullptr);
        table->SetSortText(sort);
        table->Refresh(true);
        table->WaitForRead();
        grid = std::make_unique<TRavoGridView>(nullptr);
        grid->resize(900, 400);
        table->OnRefreshed = [this] { grid->UpdateFromTable(); };
        grid->BindTable(table.get());
        grid->show();
        QApplication::processEvents();
    }
    // Orders first..last arrive (or come again with new versions), and the window reads them.
    void Add(int first, int last, bool read = true) {
        for (int n = first; n <= last; ++n)
            Exec("UPDATE OR INSERT INTO " + orders +
                     " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                     "VALUES (:P1, 'O', 'PLAG', 'EQBR', 'B', :P2, 1, 'TRADER2', :P3) MATCHING (ORDERNO)",
                 {n, 30000 + n % 7, ++version});
        if (read) Read();
    }
    void Remove(int number) {
        Exec("DELETE FROM " + orders + " WHERE ORDERNO = :P1", {number});
        CacheData->NoteCleared(orders);
        Read();
    }
    void Read() {
        table->Refresh(true);
        ASSERT_TRUE(table->WaitForRead());
        QApplication::processEvents();
    }
    qint64 OrderAt(int row) {
        if (row < 0) return -1;
        table->SetRecNo(row + 1);
        return table->GetInteger("ORDERNO");
    }
    qint64 Focused() { return OrderAt(grid->FocusedRow()); }
    qint64 FirstShown() { return OrderAt(grid->rowAt(0)); }
    int RowOf(qint64 number) { return table->FindRow(QString::number(number)); }
    bool Visible(int row) {
        const QRect r = grid->visualRect(grid->GridModel()->index(row, 0));
        return r.isValid() && r.top() >= 0 && r.bottom() < grid->viewport()->height();
    }
    void ClickRowOf(qint64 number) {
        const int row = RowOf(number);
        ASSERT_GE(row, 0);
        grid->scrollTo(grid->GridModel()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->GridModel()->index(row, 1)).center());
        ASSERT_EQ(Focused(), number);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(grid.get(), key, modifiers);
    }

    // Orders 1 to 100,000 in the cache, priced out of their order.
    void FillHundredThousand() {
        Settle();
        orders = CacheAlias("ORDERS", "");
        ASSERT_FALSE(orders.isEmpty());
        Exec("DELETE FROM " + orders);
        Add(1, 1000, false);
        // Doubled up to 100,000 orders, priced out of their order.
        for (int k = 1000; k < 100000; k *= 2)
            Exec(QStringLiteral(
                     "INSERT INTO %1 (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                     "SELECT ORDERNO + %2, STATUS, SECCODE, SECBOARD, BUYSELL, MOD(ORDERNO * 7 + %2, 997) + "
                     "30000, QUANTITY, USERID, VER + %2 FROM %1 WHERE ORDERNO + %2 <= 100000")
                     .arg(orders)
                     .arg(k));
        CacheData->NoteCleared(orders);
    }

    QString orders;
    std::unique_ptr<TTrdTable> table;
    std::unique_ptr<TRavoGridView> grid;
    int version = 600000;
};

}  // namespace

TEST_F(GridRows, ThePickedRowAndTheRowsShownStayWhileNewerRowsComeAbove) {
    // The newest first: every arriving order pushes the rows down.
    Show(1, 60, "ORDERNO desc");
    EXPECT_TRUE(grid->FollowsNewest()) << "the window opened on its newest row";
    grid->verticalScrollBar()->setValue(10);
    ClickRowOf(40);
    const qint64 firstShown = FirstShown();
    int told = 0;
    QObject::connect(grid.get(), &TRavoGridView::CurrentCellChanged, grid.get(), [&](int, int) { ++told; });

    Add(61, 68);
    EXPECT_EQ(Focused(), 40) << "the row the user clicked";
    EXPECT_EQ(table->CurrentRow, grid->FocusedRow());
    EXPECT_EQ(FirstShown(), firstShown) << "the rows do not move under the mouse";
    EXPECT_GE(told, 1) << "the row read again is told, its values may have changed";

    // Its values change: still the same row.
    Add(40, 40);
    EXPECT_EQ(Focused(), 40);
    // It leaves: its neighbour below takes the focus, not the first or the last row.
    Remove(40);
    EXPECT_EQ(Focused(), 39);
    EXPECT_EQ(FirstShown(), firstShown);
    EXPECT_EQ(table->CurrentRow, grid->FocusedRow());
}

TEST_F(GridRows, CtrlHomeStaysHomeAndTheNewestRowIsFollowedOnlyWhenTheUserWentThere) {
    Show(1, 60);
    // Home: the oldest order. New ones arrive at the end and leave it alone.
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Focused(), 1);
    for (int n = 61; n <= 70; n += 5) {
        Add(n, n + 4);
        EXPECT_EQ(Focused(), 1) << "Ctrl+Home is not undone by arriving rows";
        EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    }

    // End: the newest, and the focus stays with the newest as orders arrive.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Focused(), 70);
    EXPECT_TRUE(grid->FollowsNewest());
    Add(71, 75);
    EXPECT_EQ(Focused(), 75);
    EXPECT_TRUE(Visible(grid->FocusedRow())) << "and the view scrolls with it";

    // A step away (or a click on the newest row itself) ends it.
    Key(Qt::Key_Up);
    EXPECT_EQ(Focused(), 74);
    Add(76, 78);
    EXPECT_EQ(Focused(), 74);
    ClickRowOf(78);
    Add(79, 80);
    EXPECT_EQ(Focused(), 78) << "a row picked with the mouse is the row the user means";
    EXPECT_FALSE(grid->FollowsNewest());
}

TEST_F(GridRows, UnderADescendingSortTheNewestIsAtHome) {
    Show(1, 30, "ORDERNO desc");
    Key(Qt::Key_Down);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Focused(), 30);
    EXPECT_TRUE(grid->FollowsNewest());
    Add(31, 33);
    EXPECT_EQ(Focused(), 33);
    EXPECT_EQ(grid->FocusedRow(), 0);
}

TEST_F(GridRows, ASortOrFilterChangeKeepsTheRowAndShowsIt) {
    Show(1, 60);
    ClickRowOf(7);
    grid->FilterHandler = [&](TRavoGridView&, int fieldIndex) {
        table->Fields().Field(fieldIndex)->Filter()->Values = QStringList{"O"};
        return true;
    };
    grid->SetPopupColumn(grid->ColumnIndexByName("STATUS"));
    grid->ClickPopupFilter();
    ASSERT_TRUE(table->WaitForRead());
    QApplication::processEvents();
    EXPECT_TRUE(table->GetCaption().startsWith("* "));
    EXPECT_EQ(Focused(), 7);

    // The newest first: order 7 is near the end now, and in sight.
    grid->SetPopupColumn(grid->ColumnIndexByName("ORDERNO"));
    grid->SetPopupSort(2);
    ASSERT_TRUE(table->WaitForRead());
    QApplication::processEvents();
    EXPECT_EQ(grid->FocusedRow(), 60 - 7);
    EXPECT_EQ(Focused(), 7);
    EXPECT_TRUE(Visible(grid->FocusedRow()));
}

TEST_F(GridRows, AHundredThousandRowWindowOpensAndSortsWithTheMainThreadFreeAndKeepsThePickedRow) {
    FillHundredThousand();

    // The window's frame is up first, as the terminal's is long before a table opens: the first
    // paint of a process loads its fonts.
    grid = std::make_unique<TRavoGridView>(nullptr);
    grid->resize(900, 400);
    grid->show();
    QApplication::processEvents();
    // A loose bound (the benchmarks hold the goal), looser still where every access is checked.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kBoundMs = 400;
#else
    constexpr int kBoundMs = 100;
#endif
    TStallWatchdog watchdog(5, kBoundMs);
    watchdog.Start();
    table = TrdTablesBroker->MakeTable("ORDERS", nullptr);
    ASSERT_NE(table, nullptr);
    table->OnRefreshed = [this] { grid->UpdateFromTable(); };
    grid->BindTable(table.get());
    ASSERT_TRUE(WaitUntil([&] { return table->RowsComplete() && !table->Reading(); }, 120000));
    ASSERT_GE(table->GetRecordCount(), 100000);
    ClickRowOf(77777);

    // Sorted by price, highest first, as a click in the column's menu does it.
    grid->SetPopupColumn(grid->ColumnIndexByName("PRICE"));
    grid->SetPopupSort(2);
    EXPECT_TRUE(table->Reading()) << "the sort is read off the main thread";
    ASSERT_TRUE(WaitUntil([&] { return !table->Reading(); }, 120000));
    QApplication::processEvents();
    watchdog.Stop();
    EXPECT_EQ(Focused(), 77777) << "the picked order, wherever the sort put it";
    EXPECT_TRUE(Visible(grid->FocusedRow()))
        << "focused row " << grid->FocusedRow() << ", first shown " << grid->rowAt(0) << ", bar "
        << grid->verticalScrollBar()->value() << " of " << grid->verticalScrollBar()->maximum() << ", table's top "
        << table->TopRow << ", reads " << table->RefreshCount();
    EXPECT_GT(OrderAt(0), 0);
    EXPECT_LT(watchdog.LongestStallMs(), kBoundMs) << watchdog.StallsOverBound() << " stalls over the bound";
}

TEST_F(GridRows, AHundredThousandRowsAreSearchedWithTheMainThreadFree) {
    FillHundredThousand();
    auto window = std::make_unique<TTableWindow>(QStringLiteral("W1"), QStringLiteral("ORDERS"),
                                                 TrdTablesBroker->MakeTable("ORDERS", nullptr));
    ASSERT_NE(window->Table(), nullptr);
    TTrdTable* rows = window->Table();
    rows->SetSortText(QStringLiteral("ORDERNO"));
    grid = std::make_unique<TRavoGridView>(nullptr);
    grid->resize(900, 400);
    rows->OnRefreshed = [this] { grid->UpdateFromTable(); };
    grid->BindTable(rows);
    grid->show();
    ASSERT_TRUE(WaitUntil([&] { return rows->RowsComplete() && !rows->Reading(); }, 120000));
    ASSERT_EQ(rows->GetRecordCount(), 100000);
    QApplication::processEvents();
    window->CurrentColumn = rows->Fields().IndexOf(rows->Fields().FieldByName("ORDERNO"));
    std::vector<int> expected;
    for (int n = 1; n <= 100000; ++n)
        if (QString::number(n).contains(QLatin1String("7777"))) expected.push_back(n);

#if defined(__SANITIZE_ADDRESS__)
    constexpr int kBoundMs = 400;
#else
    constexpr int kBoundMs = 50;
#endif
    TContextSearchModel byWindow([&] { return window.get(); });
    TGridSearchModel byGrid(grid.get());
    byGrid.SetColumn(grid->ColumnIndexByName("ORDERNO"));
    for (TBaseSearchModel* model :
         {static_cast<TBaseSearchModel*>(&byWindow), static_cast<TBaseSearchModel*>(&byGrid)}) {
        TStallWatchdog watchdog(5, kBoundMs);
        watchdog.Start();
        model->Search(QStringLiteral("7777"), false);
        EXPECT_TRUE(model->Searching()) << "the rows are searched between the main thread's other events";
        ASSERT_TRUE(WaitUntil([&] { return !model->Searching(); }, 120000));
        watchdog.Stop();
        std::vector<int> found;
        for (const auto& hit : model->Hits()) found.push_back(hit.Row);
        EXPECT_EQ(found, expected) << "ordered by ORDERNO: the row is the number";
        EXPECT_LT(watchdog.LongestStallMs(), kBoundMs) << watchdog.StallsOverBound() << " stalls over the bound";
    }
    grid.reset();
}
