// The column setup's working list: fixed entries stay before the others through every move,
// a column newly fixed ends the fixed block, and nothing applies with no column left visible.

#include "views/sheets/browse_setup.h"
#include "views/sheets/browse_setup_items.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QString>

#include <memory>

#include <functional>

namespace {

// A (fixed), B (fixed), C, D, E; all visible.
void Fill(TBrowseSetup& setup) {
    // Clears the list and adds five visible entries, each with the same name and title, A and B
    // fixed. Modified is reset afterwards, so a test's Modified reflects only its own steps.
    setup.Fields().Clear();
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        const QString n = QString::fromLatin1(name);
        setup.Fields().Add({n, n, true, n == QLatin1String("A") || n == QLatin1String("B")});
    }
    setup.Modified = false;
}

// Lists the names in order, with '*' after each fixed one. The initial fill reads "A*B*CDE".
QString Order(const TBrowseSetup& setup) {
    QString order;
    for (int i = 0; i < setup.Fields().Count(); ++i) {
        order += setup.Fields().At(i).Name;
        if (setup.Fields().At(i).Fixed) order += QLatin1Char('*');
    }
    return order;
}

}  // namespace

TEST(BrowseSetup, MovesKeepTheFixedColumnsFirst) {
    struct TCase {
        const char* What;
        std::function<bool(TBSFields&)> Move;
        bool Done;
        const char* Order;
    };
    // Each case starts from a fresh fill. MoveUp(2) would put C above fixed B, so it is refused.
    // MoveTop(4) puts E at index 2, the first place after the fixed block. MoveBottom(0) takes A
    // only to the end of the fixed block. Move(-1, 2) is out of range and refused.
    const TCase cases[] = {
        {"up above a fixed one", [](TBSFields& f) { return f.MoveUp(2); }, false, "A*B*CDE"},
        {"up", [](TBSFields& f) { return f.MoveUp(3); }, true, "A*B*DCE"},
        {"fixed down below others", [](TBSFields& f) { return f.MoveDown(1); }, false, "A*B*CDE"},
        {"fixed down", [](TBSFields& f) { return f.MoveDown(0); }, true, "B*A*CDE"},
        {"last down", [](TBSFields& f) { return f.MoveDown(4); }, false, "A*B*CDE"},
        {"top: after the fixed ones", [](TBSFields& f) { return f.MoveTop(4); }, true, "A*B*ECD"},
        {"top of the first", [](TBSFields& f) { return f.MoveTop(0); }, false, "A*B*CDE"},
        {"fixed to the bottom: end of its block", [](TBSFields& f) { return f.MoveBottom(0); }, true, "B*A*CDE"},
        {"bottom", [](TBSFields& f) { return f.MoveBottom(2); }, true, "A*B*DEC"},
        {"move to the top", [](TBSFields& f) { return f.Move(4, 0); }, true, "A*B*ECD"},
        {"move within", [](TBSFields& f) { return f.Move(2, 3); }, true, "A*B*DCE"},
        {"move nowhere", [](TBSFields& f) { return f.Move(1, 1); }, false, "A*B*CDE"},
        {"move from before the start", [](TBSFields& f) { return f.Move(-1, 2); }, false, "A*B*CDE"},
        {"newly fixed ends the fixed block",
         [](TBSFields& f) {
             // D jumps to just after B, the end of the fixed block. Unfixing A at index 0 instead
             // puts A first among the unfixed, after B.
             f.SetFixed(3, true);
             return true;
         },
         true, "A*B*D*CE"},
        {"no longer fixed starts the others",
         [](TBSFields& f) {
             f.SetFixed(0, false);
             return true;
         },
         true, "B*ACDE"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBrowseSetup setup;
        Fill(setup);
        EXPECT_EQ(c.Move(setup.Fields()), c.Done);
        EXPECT_EQ(Order(setup), QString::fromLatin1(c.Order));
        // Modified is true exactly when the move reported a change.
        EXPECT_EQ(setup.Modified, c.Done);
    }
}

TEST(BrowseSetup, TheMoveButtonsAreOfferedWhereAMoveKeepsTheOrder) {
    TBrowseSetup setup;
    Fill(setup);
    // A (0) cannot go up and B (1) cannot go down into the unfixed. C (2) cannot go up into the
    // fixed and E (4) cannot go down. Index -1 allows neither.
    const bool up[] = {false, true, false, true, true};
    const bool down[] = {true, false, true, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(setup.Fields().CanMoveUp(i), up[i]) << i;
        EXPECT_EQ(setup.Fields().CanMoveDown(i), down[i]) << i;
    }
    EXPECT_FALSE(setup.Fields().CanMoveUp(-1));
    EXPECT_FALSE(setup.Fields().CanMoveDown(-1));
}

TEST(BrowseSetup, NothingAppliesWithoutAChangeOrWithNoColumnVisible) {
    TBrowseSetup setup;
    Fill(setup);
    EXPECT_FALSE(setup.CanApply()) << "nothing changed";
    // The fit-width setting already has this value, so nothing changes. RemoveAll then hides every
    // column, which keeps CanApply false until column C is shown again.
    setup.SetFitWidth(false);
    EXPECT_FALSE(setup.CanApply()) << "the same value is no change";
    setup.Fields().RemoveAll();
    EXPECT_EQ(setup.Fields().VisibleCount(), 0);
    EXPECT_FALSE(setup.CanApply());
    setup.Fields().SetVisible(2, true);
    EXPECT_TRUE(setup.CanApply());
    setup.Fields().SelectAll();
    EXPECT_EQ(setup.Fields().VisibleCount(), 5);
}

TEST(BrowseSetup, ARowIsDraggedOnlyAmongRowsOfItsOwnFixedness) {
    struct TCase {
        // DropTarget returns the landing index, or -1 when refused. canDropMimeData accepts
        // exactly when it is not -1. Dropping C before row 4 lands at 3, because taking C out
        // shifts the later rows up by one. Dropping onto a row takes that row's place. Fixed A
        // before row 3 is refused.
        int From, Row, OnRow;  // dropped between rows (before Row) or onto OnRow; -1 for neither
        int To;                // where it lands; -1 refused
    };
    const TCase cases[] = {
        {2, -1, 0, -1},                                // a column onto a fixed one
        {2, -1, 4, 4},  {0, -1, 1, 1}, {4, 2, -1, 2},  // above an earlier row: in its place
        {2, 4, -1, 3},                                 // above a later row: just before it
        {0, 3, -1, -1},                                // a fixed one among the others
        {2, 2, -1, -1},                                // where it is
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " " << c.Row << " " << c.OnRow);
        TBrowseSetup setup;
        Fill(setup);
        TBSFieldsItemModel items(setup);
        // Between-row drops pass an invalid index. Drops onto a row pass that row's column-1
        // index.
        const QModelIndex onto = c.OnRow >= 0 ? items.index(c.OnRow, 1) : QModelIndex();
        EXPECT_EQ(items.DropTarget(c.From, c.Row, onto), c.To);
        std::unique_ptr<QMimeData> data(items.mimeData({items.index(c.From, 1)}));
        EXPECT_EQ(items.canDropMimeData(data.get(), Qt::MoveAction, c.Row, 0, onto), c.To >= 0);
    }
    // The drop moves the entry in the working list.
    TBrowseSetup setup;
    Fill(setup);
    TBSFieldsItemModel items(setup);
    std::unique_ptr<QMimeData> data(items.mimeData({items.index(4, 1)}));
    // Row -1 with an onto-index means E (row 4) is dropped onto C (row 2) and takes index 2,
    // giving "A*B*ECD".
    items.dropMimeData(data.get(), Qt::MoveAction, -1, -1, items.index(2, 1));
    EXPECT_EQ(Order(setup), QStringLiteral("A*B*ECD"));
}
