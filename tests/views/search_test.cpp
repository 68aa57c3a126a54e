// The search of a window's rows: hits with and without "starts with" (a cell's blanks are
// dropped for a second try, so 110 finds 1 100), Back and Next wrapping over them, and a grid
// without the column searched.

#include "cache/cache_data.h"
#include "support/message_recorder.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"
#include "views/search/grid_search_model.h"

#include <QApplication>

namespace {

class GridSearch : public TTablesTest {
protected:
    // The grid is bound to the table's raw pointer in Show, so it is released before the table it
    // reads from.
    void TearDown() override {
        grid.reset();
        table.reset();
        TTablesTest::TearDown();
    }
    // Orders 1.. with these quantities, in order.
    void Show(std::initializer_list<int> quantities) {
        // Settle runs before the rows are swapped so that no earlier work on the cache lands after
        // the new rows.
        Settle();
        const QString orders = CacheAlias("ORDERS", "");
        ASSERT_FALSE(orders.isEmpty());
        // Every earlier order is deleted, so the grid holds only the quantities given, one row per
        // value.
        Exec("DELETE FROM " + orders);
        int n = 0;
        for (int q : quantities) {
            ++n;
            // ORDERNO and VER both take :P1, the running count n, so the orders are numbered 1, 2,
            // 3, ... in the order of the list.
            Exec("INSERT INTO " + orders +
                     " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                     "VALUES (:P1, 'O', 'PLAG', 'EQBR', 'B', 30000, :P2, 'TRADER2', :P1)",
                 {n, q});
        }
        CacheData->NoteCleared(orders);
        table = TrdTablesBroker->MakeTable("ORDERS", nullptr);
        ASSERT_NE(table, nullptr);
        // Sorting by ORDERNO puts order n at grid row n - 1, which is why the tests give hits as
        // order numbers and compare FocusedRow with the number minus one.
        table->SetSortText(QStringLiteral("ORDERNO"));
        table->Refresh(true);
        ASSERT_TRUE(table->WaitForRead());
        grid = std::make_unique<TRavoGridView>(nullptr);
        grid->resize(900, 300);
        grid->BindTable(table.get());
        grid->UpdateFromTable();
        grid->show();
        // Processing events lets the shown grid take its rows and layout before the search model
        // is built on it.
        QApplication::processEvents();
        model = std::make_unique<TGridSearchModel>(grid.get());
        model->SetColumn(grid->ColumnIndexByName("QUANTITY"));
    }
    std::vector<int> Search(const QString& text, bool startsWith) {
        model->Search(text, startsWith);
        // The search may finish later, so this waits until Searching turns false; EXPECT is used
        // because gtest's ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(WaitUntil([&] { return !model->Searching(); }));
        std::vector<int> rows;
        // Hit rows count from 1, one above the grid row, as the checks on FocusedRow in the tests
        // show.
        for (const auto& hit : model->Hits()) rows.push_back(hit.Row);
        return rows;
    }

    std::unique_ptr<TTrdTable> table;
    std::unique_ptr<TRavoGridView> grid;
    std::unique_ptr<TGridSearchModel> model;
};

}  // namespace

TEST_F(GridSearch, ACellsBlanksAreDroppedForASecondTry) {
    Show({1100, 5, 110, 2100, 1100});
    const int column = grid->ColumnIndexByName("QUANTITY");
    // The display groups thousands with a blank, so "110" can only find order 1 once the blank in
    // "1 100" is dropped.
    ASSERT_EQ(grid->GridModel()->data(grid->GridModel()->index(0, column), Qt::DisplayRole).toString(),
              QStringLiteral("1 100"));
    struct TCase {
        const char* Text;
        bool StartsWith;
        std::vector<int> Rows;
    };
    // Traced over 1 100, 5, 110, 2 100, 1 100: "110" is found in 1100 and 110 whether or not it
    // must start the cell; "10" starts none of them but is inside 1100, 110 and 2100; "2 1" starts
    // the cell "2 100" as shown; an empty text finds nothing.
    const TCase cases[] = {
        {"110", false, {1, 3, 5}},   {"110", true, {1, 3, 5}}, {"10", true, {}},
        {"10", false, {1, 3, 4, 5}}, {"2 1", true, {4}},       {"", true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + (c.StartsWith ? " starts" : " contains"));
        EXPECT_EQ(Search(QString::fromLatin1(c.Text), c.StartsWith), c.Rows);
        // HitIndex is -1 when nothing was found and 0 right after a search with hits.
        EXPECT_EQ(model->HitIndex(), c.Rows.empty() ? -1 : 0);
        if (!c.Rows.empty()) {
            EXPECT_EQ(grid->FocusedRow(), c.Rows.front() - 1) << "the first hit is shown";
        }
    }
    EXPECT_EQ(model->ColumnCaption(), grid->Column(column).Title);
}

TEST_F(GridSearch, BackAndNextWrapAndNeedTwoHits) {
    Show({1100, 5, 110, 2100, 1100});
    // "5" starts only order 2; no cell read with or without blanks begins with 5.
    ASSERT_EQ(Search(QStringLiteral("5"), true), std::vector<int>{2});
    EXPECT_FALSE(model->CanStep()) << "one hit: Back and Next are off";

    ASSERT_EQ(Search(QStringLiteral("110"), true).size(), 3u);
    EXPECT_TRUE(model->CanStep());
    // Starting on order 1, three Nexts visit orders 3 and 5, then wrap to 1; Back then wraps to
    // order 5 and goes on to 3.
    const int steps[][2] = {{+1, 3}, {+1, 5}, {+1, 1}, {-1, 5}, {-1, 3}};
    for (const auto& [step, row] : steps) {
        if (step > 0)
            model->Next();
        else
            model->Back();
        EXPECT_EQ(grid->FocusedRow(), row - 1) << "to row " << row;
    }
}

TEST_F(GridSearch, AGridWithoutTheColumnSaysSoAndFindsNothing) {
    Show({1100});
    TMessageRecorder messages;
    // The grid has no column 99, so the search finds nothing and reports the index.
    model->SetColumn(99);
    EXPECT_TRUE(Search(QStringLiteral("1"), false).empty());
    // The recorder is made before the search, so exactly one message must come from it.
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("TGridSearchModel.SearchByGrid no column with index=99"));
}
