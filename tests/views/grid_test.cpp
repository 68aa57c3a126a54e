// The grid over real trade tables: header clicks handed to the table as sort orders, filter
// buttons, a book's ladder with its line and side colours, fitted widths, columns moved and
// resized back into the table, and where the focus goes when rows come and go.

#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/controls/drawing.h"
#include "views/grid/grid_fit.h"
#include "views/grid/grid_fixed_columns.h"
#include "views/grid/grid_header.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// ---- sort orders alone ----

struct TSortCase {
    // The case's label, printed with each failed check.
    const char* name;
    // Orders in place before the click, main order first.
    std::vector<std::pair<int, bool>> before;  // column, descending
    int column;
    // True for a Ctrl click.
    bool multi;
    // The expected orders after Toggle, in the same column and descending form.
    std::vector<std::pair<int, bool>> after;
};

// Flattens the orders into pairs so that EXPECT_EQ can compare them with a case and print them.
std::vector<std::pair<int, bool>> OrdersOf(const TRavoGridSortOrders& orders) {
    std::vector<std::pair<int, bool>> out;
    for (int i = 0; i < orders.Count(); ++i) out.emplace_back(orders.Item(i)->Column(), orders.Item(i)->Descending());
    return out;
}

TEST(GridSortOrders, ToggleCycles) {
    // The rules pinned by these cases: a plain click cycles one column through ascending,
    // descending and none, and replaces the orders on any unsorted column; on the main of two
    // orders it keeps an ascending column alone and drops a descending one; Ctrl appends, then
    // turns, then removes.
    const TSortCase cases[] = {
        {"plain click sorts ascending", {}, 3, false, {{3, false}}},
        {"then descending", {{3, false}}, 3, false, {{3, true}}},
        {"then none", {{3, true}}, 3, false, {}},
        {"an unsorted column replaces two others", {{1, false}, {2, true}}, 5, false, {{5, false}}},
        {"the ascending main column of two becomes the only one", {{1, false}, {2, true}}, 1, false, {{1, false}}},
        {"the descending main column of two leaves the other", {{1, true}, {2, false}}, 1, false, {{2, false}}},
        {"ctrl appends", {{1, false}}, 4, true, {{1, false}, {4, false}}},
        {"ctrl turns one column of two", {{1, false}, {4, false}}, 4, true, {{1, false}, {4, true}}},
        {"ctrl removes a descending one", {{1, false}, {4, true}}, 4, true, {{1, false}}},
    };
    for (const TSortCase& c : cases) {
        TRavoGridSortOrders orders;
        for (const auto& [column, descending] : c.before) orders.Add(column)->SetDescending(descending);
        int notified = 0;
        // Each Toggle must notify exactly once, including when it leaves no orders.
        orders.OnSortingChanged = [&] { ++notified; };
        orders.Toggle(c.column, c.multi);
        EXPECT_EQ(OrdersOf(orders), c.after) << c.name;
        EXPECT_EQ(notified, 1) << c.name;
    }
}

TEST(GridSortOrders, SetDirectionAndNumbers) {
    TRavoGridSortOrders orders;
    // The direction argument: 2 sets descending, 1 ascending, 0 removes, as the later checks show.
    orders.SetDirection(2, 2);
    EXPECT_EQ(OrdersOf(orders), (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(orders.Item(0)->IndexText(), "") << "one order shows no number";
    orders.Toggle(5, true);
    // With two orders the numbers start at 1 in order of precedence.
    EXPECT_EQ(orders.Item(0)->IndexText(), "1");
    EXPECT_EQ(orders.Item(1)->IndexText(), "2");
    orders.SetDirection(5, 2);  // a sorted column keeps the others
    EXPECT_EQ(OrdersOf(orders), (std::vector<std::pair<int, bool>>{{2, true}, {5, true}}));
    orders.SetDirection(7, 1);  // a new column becomes the only one
    EXPECT_EQ(OrdersOf(orders), (std::vector<std::pair<int, bool>>{{7, false}}));
    // Removing the only order leaves none.
    orders.SetDirection(7, 0);
    EXPECT_EQ(orders.Count(), 0);
}

TEST(GridFit, SharesAndTheFirstColumnTakesTheRounding) {
    const std::vector<int> widths = {100, 300, 55};
    const std::vector<bool> visible = {true, true, false};
    // Shares of the visible widths only: 100 / 400 = 0.25 and 300 / 400 = 0.75; the hidden column
    // gets 0 and keeps its 55 pixels.
    const std::vector<double> ratios = FitRatios(widths, visible);
    EXPECT_DOUBLE_EQ(ratios[0], 0.25);
    EXPECT_DOUBLE_EQ(ratios[1], 0.75);
    EXPECT_DOUBLE_EQ(ratios[2], 0.0);
    // These numbers fit: 0.75 × 802 = 601.5 floors to 601 and the first column takes the rest of
    // 802 − 2 = 800, which is 199; with 1004, 753 and 1002 − 753 = 249.
    EXPECT_EQ(FitWidths(widths, ratios, visible, 802), (std::vector<int>{199, 601, 55}));
    // Even floors that fill the width leave the 2 pixels.
    EXPECT_EQ(FitWidths(widths, ratios, visible, 1004), (std::vector<int>{249, 753, 55}));
}

// ---- the grid over tables ----

void Click(QWidget* target, const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton) {
    // Press and release are sent with sendEvent, so they are handled before Click returns without
    // running the event loop; the release carries no buttons held.
    const QPointF global = target->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, button, button, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, button, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

// One order-book level; side goes into BUYSELL as "B" or "S".
struct TBookRow {
    const char* side;
    qint64 price;
    qint64 quantity;
};

class Grid : public TTablesTest {
protected:
    // The grid goes first: it is bound to the table and the table's OnRefreshed reaches the grid
    // through this.
    void TearDown() override {
        grid.reset();
        table.reset();
        TTablesTest::TearDown();
    }

    // The window side's part: the grid follows the table's reads.
    void Show(const QString& kind, std::unique_ptr<TBaseParamSet> params = nullptr) {
        table = TrdTablesBroker->MakeTable(kind, std::move(params));
        ASSERT_NE(table, nullptr);
        // The first read is waited for before the grid exists; later reads reach the grid through
        // OnRefreshed.
        table->WaitForRead();
        grid = std::make_unique<TRavoGridView>(nullptr);
        grid->resize(900, 400);
        table->OnRefreshed = [this] { grid->UpdateFromTable(); };
        grid->BindTable(table.get());
        grid->show();
        QApplication::processEvents();
    }

    void ShowOrderbook() {
        // The book is read for one board and code, the same as the rows SetBookRows writes.
        std::unique_ptr<TBaseParamSet> set = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
        ASSERT_NE(set, nullptr);
        set->SetAsString("SECBOARD", "EQBR");
        set->SetAsString("SECCODE", "PLAG");
        Show("ORDERBOOK", std::move(set));
        Settle();
    }

    // Exactly these rows in the order book's cache table, read again.
    void SetBookRows(std::initializer_list<TBookRow> rows) {
        // Rows are written straight into the book's cache table; all old rows are deleted first so
        // that only the given levels remain.
        const QString cache = table->GetCacheTableName();
        ASSERT_FALSE(cache.isEmpty());
        Exec("DELETE FROM " + cache);
        for (const TBookRow& r : rows)
            Exec("INSERT INTO " + cache +
                     " (SECBOARD, SECCODE, BUYSELL, PRICE, QUANTITY, MYORDERS, VER) "
                     "VALUES ('EQBR', 'PLAG', :P1, :P2, :P3, 0, :P4)",
                 {QString(r.side), r.price, r.quantity, ++bookVersion});
        // Read again with the new rows and wait, so the checks after a call see them in the grid.
        table->Refresh(true);
        table->WaitForRead();
    }

    // A point in the named column's header, dx pixels right of its left edge, a third of the way
    // down; sectionViewportPosition takes horizontal scrolling into account.
    QPoint HeaderPoint(const QString& name, int dx = 20) {
        const int column = grid->ColumnIndexByName(name);
        EXPECT_GE(column, 0) << name.toStdString();
        TRavoGridHeader* header = grid->Header();
        return QPoint(header->sectionViewportPosition(column) + dx, header->height() / 3);
    }

    qint64 VersionAt(int row) {
        // SetRecNo is 1-based while grid rows are 0-based.
        table->SetRecNo(row + 1);
        return table->GetInteger("VER");
    }

    std::unique_ptr<TTrdTable> table;
    std::unique_ptr<TRavoGridView> grid;
    // Starts VER numbers for book rows and is raised before each insert.
    int bookVersion = 5000;
};

}  // namespace

TEST_F(Grid, HeaderClicksSortThroughTheTableAndKeepTheRow) {
    // Three buy orders at prices 10005, 10010 and 10015 with quantities 3, 4 and 5.
    for (int i = 0; i < 3; ++i) ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005 + i * 5, 3 + i), 0);
    Settle();
    Show("ORDERS");
    ASSERT_GE(grid->GridModel()->rowCount(), 3);
    EXPECT_EQ(grid->GridModel()->rowCount(), table->GetRecordCount()) << "the grid holds the table's count";
    EXPECT_EQ(grid->FocusedRow(), 0) << "a window that gets rows focuses the first";

    // The last row is selected; after the sort it is found again by its version.
    const int last = grid->GridModel()->rowCount() - 1;
    grid->FocusCell(last, grid->ColumnIndexByName("PRICE"));
    // The row index changes with the sort, so the row is found again by its version.
    const qint64 version = VersionAt(last);

    // A plain click on an unsorted column: PRICE ascending alone.
    Click(grid->Header()->viewport(), HeaderPoint("PRICE"));
    EXPECT_EQ(table->SortFields, (std::vector<std::pair<QString, bool>>{{"PRICE", false}}));
    ASSERT_TRUE(table->Reading()) << "the table reads on its own thread";
    // The read is still running here, so the wait cursor is set on the viewport.
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::WaitCursor) << "the hourglass while it reads";
    table->WaitForRead();
    // Without WA_SetCursor the viewport no longer has a cursor of its own.
    EXPECT_FALSE(grid->viewport()->testAttribute(Qt::WA_SetCursor)) << "and the arrow again once it is in";
    EXPECT_TRUE(table->BuildSQL().contains("PRICE")) << table->BuildSQL().toStdString();
    EXPECT_EQ(VersionAt(grid->FocusedRow()), version) << "the selected row keeps the focus after the sort";
    EXPECT_EQ(grid->FocusedColumn(), grid->ColumnIndexByName("PRICE"));
    EXPECT_EQ(table->CurrentRow, grid->FocusedRow());
    EXPECT_EQ(table->CurrentColumn, table->Fields().IndexOf(table->Fields().FieldByName("PRICE")));

    // Ctrl adds a second order; the markers are numbered.
    Click(grid->Header()->viewport(), HeaderPoint("QUANTITY"), Qt::ControlModifier);
    table->WaitForRead();
    EXPECT_EQ(table->SortFields, (std::vector<std::pair<QString, bool>>{{"PRICE", false}, {"QUANTITY", false}}));
    ASSERT_EQ(grid->SortOrders().Count(), 2);
    EXPECT_EQ(grid->SortOrders().Item(1)->IndexText(), "2");
    const QString sql = table->BuildSQL();
    // Within the order by clause PRICE must come before QUANTITY.
    EXPECT_LT(sql.indexOf("PRICE", sql.indexOf("order by")), sql.indexOf("QUANTITY", sql.indexOf("order by")))
        << sql.toStdString();

    // A plain click on the main column of two makes it the only one; clicking again turns it.
    Click(grid->Header()->viewport(), HeaderPoint("PRICE"));
    Click(grid->Header()->viewport(), HeaderPoint("PRICE"));
    table->WaitForRead();
    EXPECT_EQ(table->SortFields, (std::vector<std::pair<QString, bool>>{{"PRICE", true}}));
    EXPECT_EQ(VersionAt(grid->FocusedRow()), version);

    // The header menu's commands act on the column last right-clicked.
    Click(grid->Header()->viewport(), HeaderPoint("BALANCE"), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(grid->PopupColumn(), grid->ColumnIndexByName("BALANCE"));
    EXPECT_EQ(table->SortFields.size(), 1u) << "a right click does not sort";
    // Direction 2, descending, on the remembered column, replacing the PRICE order.
    grid->SetPopupSort(2);
    table->WaitForRead();
    EXPECT_EQ(table->SortFields, (std::vector<std::pair<QString, bool>>{{"BALANCE", true}}));
}

TEST_F(Grid, FilterButtonCallsTheHandlerAndReadsAgain) {
    Show("ORDERS");
    const int account = grid->ColumnIndexByName("ACCOUNT");
    ASSERT_GE(account, 0);
    // ACCOUNT has a filter button to click.
    EXPECT_FALSE(grid->FilterButtonRect(account).isEmpty());
    int handled = -1, signalled = -1;
    // Receives the table's field index, not the grid's column; setting values and returning true
    // leads to a read with a filter.
    grid->FilterHandler = [&](TRavoGridView&, int fieldIndex) {
        handled = fieldIndex;
        table->Fields().Field(fieldIndex)->Filter()->Values = QStringList{"T010001"};
        return true;
    };
    QObject::connect(grid.get(), &TRavoGridView::FilterButtonClicked, grid.get(), [&](int c) { signalled = c; });

    // A click on the header outside the button sorts and calls no handler.
    Click(grid->Header()->viewport(), HeaderPoint("ACCOUNT", 8));
    table->WaitForRead();
    EXPECT_EQ(handled, -1);
    EXPECT_EQ(table->SortFields.size(), 1u);

    // The hand over a header, the arrow over its filter button.
    const QRect button = grid->Header()->FilterButtonRect(account);
    // Sends a mouse move to the header's viewport and returns the cursor the header set for it.
    auto cursorAt = [&](const QPoint& pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), grid->Header()->mapToGlobal(QPointF(pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->Header()->viewport(), &move);
        return grid->Header()->cursor().shape();
    };
    EXPECT_EQ(cursorAt(HeaderPoint("ACCOUNT", 8)), Qt::PointingHandCursor);
    EXPECT_EQ(grid->Header()->HoverColumn(), account);
    EXPECT_EQ(cursorAt(button.center()), Qt::ArrowCursor);

    Click(grid->Header()->viewport(), button.center());
    table->WaitForRead();
    EXPECT_EQ(signalled, account);
    // The signal carries the grid column and the handler the table's field index; the two index
    // spaces are compared separately.
    EXPECT_EQ(handled, table->Fields().IndexOf(table->Fields().FieldByName("ACCOUNT")));
    EXPECT_EQ(table->SortFields.size(), 1u) << "the button does not sort";
    EXPECT_TRUE(grid->Filters().FindByColumn(account)->Active());
    // An active filter marks the caption with a leading "* ".
    EXPECT_TRUE(table->GetCaption().startsWith("* ")) << table->GetCaption().toStdString();
    EXPECT_TRUE(table->BuildSQL().contains("where")) << table->BuildSQL().toStdString();

    // Turning the filter off from the rows menu clears the values and reads again.
    grid->SetPopupColumn(account);
    // The count before clearing, to prove a new read happens.
    const int reads = table->RefreshCount();
    grid->ClearPopupFilter();
    table->WaitForRead();
    EXPECT_GT(table->RefreshCount(), reads);
    EXPECT_TRUE(table->Fields().FieldByName("ACCOUNT")->Filter()->Values.isEmpty());
    EXPECT_FALSE(grid->Filters().FindByColumn(account)->Active());
}

TEST_F(Grid, BookShowsItsLineAndSidesAndCannotBeSortedOrDragged) {
    ShowOrderbook();
    // Sells come first, highest price first, so the rows read S 1020000, S 1010000, B 1000000, B
    // 990000, and row 2 is the first buy.
    SetBookRows({{"B", 990000, 5}, {"S", 1010000, 4}, {"B", 1000000, 10}, {"S", 1020000, 3}});
    ASSERT_EQ(grid->GridModel()->rowCount(), 4);
    EXPECT_EQ(grid->FocusedColumn(), grid->ColumnIndexByName("PRICE")) << "the book's focused column";
    EXPECT_FALSE(grid->Header()->sectionsMovable());
    EXPECT_FALSE(
        grid->GridModel()->headerData(grid->ColumnIndexByName("PRICE"), Qt::Horizontal, Qt::ToolTipRole).isValid())
        << "a book's header shows no hints";

    // A book ignores header clicks for sorting.
    Click(grid->Header()->viewport(), HeaderPoint("PRICE"));
    EXPECT_TRUE(table->SortFields.empty());
    EXPECT_EQ(grid->SortOrders().Count(), 0);

    // Focus is moved to row 3 and taken off the grid so that no focus or selection painting covers
    // the rows sampled.
    grid->FocusCell(3, grid->ColumnIndexByName("PRICE"));  // away from the rows looked at
    grid->clearFocus();
    const QImage shot = grid->grab().toImage();
    // Samples the grabbed image dx pixels into a cell, at its top pixel row or 3 pixels down,
    // mapped from viewport to grid coordinates.
    auto pixel = [&](int row, const QString& column, int dx, bool top) {
        const QRect r = grid->visualRect(grid->GridModel()->index(row, grid->ColumnIndexByName(column)));
        const QPoint p = grid->viewport()->mapTo(grid.get(), QPoint(r.left() + dx, top ? r.top() : r.top() + 3));
        return shot.pixelColor(p);
    };
    EXPECT_EQ(pixel(0, "QUANTITYS", 2, false), QColor(0xFF, 0xD5, 0xD5)) << "a sell row's sell column";
    EXPECT_EQ(pixel(0, "QUANTITYB", 2, false), QColor(Qt::white)) << "the other side stays white";
    EXPECT_EQ(pixel(2, "QUANTITYB", 2, false), QColor(0xD5, 0xFF, 0xD5)) << "a buy row's buy column";
    EXPECT_EQ(pixel(2, "PRICE", 5, true), QColor(0x80, 0x80, 0x80)) << "the line above the first buy row";
    EXPECT_NE(pixel(1, "PRICE", 5, true), QColor(0x80, 0x80, 0x80)) << "no line between two sell rows";
}

TEST_F(Grid, FocusFollowsRowsComingAndGoing) {
    ShowOrderbook();
    // No rows: no focused row.
    SetBookRows({});
    EXPECT_EQ(grid->FocusedRow(), -1);
    // From none to rows, the focus goes to the first row and the book's PRICE column.
    SetBookRows({{"S", 1010000, 4}, {"B", 1000000, 10}});
    EXPECT_EQ(grid->FocusedRow(), 0) << "from no rows: the first";
    EXPECT_EQ(grid->FocusedColumn(), grid->ColumnIndexByName("PRICE"));
    grid->FocusCell(0, grid->ColumnIndexByName("QUANTITYS"));

    // The focused level S 1010000 moves from row 0 to row 1 and the focus follows the level, not
    // the row number.
    SetBookRows({{"S", 1020000, 3}, {"S", 1010000, 4}, {"B", 1000000, 10}, {"B", 990000, 5}});
    EXPECT_EQ(grid->FocusedRow(), 1) << "new levels: the level chosen, where it is now";
    EXPECT_EQ(grid->FocusedColumn(), grid->ColumnIndexByName("QUANTITYS")) << "the column is kept";
    EXPECT_EQ(table->CurrentRow, 1);

    grid->FocusCell(1, grid->ColumnIndexByName("PRICE"));
    int told = 0;
    QObject::connect(grid.get(), &TRavoGridView::CurrentCellChanged, grid.get(), [&](int, int) { ++told; });
    // B 990000 leaves; the focused S 1010000 stays at row 1.
    SetBookRows({{"S", 1020000, 3}, {"S", 1010000, 4}, {"B", 1000000, 10}});
    EXPECT_EQ(grid->FocusedRow(), 1) << "rows gone: the selected row keeps the focus";
    EXPECT_EQ(grid->FirstSelectedRow(), 1);
    EXPECT_GE(told, 1) << "the same row read again is told, so its values are read again";
}

TEST_F(Grid, ColumnsMovedResizedAndFittedReachTheTable) {
    Show("ORDERS");
    TRavoGridHeader* header = grid->Header();
    const int price = grid->ColumnIndexByName("PRICE");
    const int quantity = grid->ColumnIndexByName("QUANTITY");
    TTrdFields& fields = table->Fields();

    // A section's pixel size is the field's Width times WidthScale, rounded; a resize stores Width
    // back as 133 divided by the scale, rounded.
    EXPECT_EQ(header->sectionSize(price), qRound(fields.FieldByName("PRICE")->Width * grid->WidthScale()));
    header->resizeSection(price, 133);
    EXPECT_EQ(fields.FieldByName("PRICE")->Width, qRound(133 / grid->WidthScale())) << "the width the field keeps";

    // QUANTITY dragged before PRICE.
    header->moveSection(header->visualIndex(quantity), header->visualIndex(price));
    // Moving the section moves the field in the table, just before PRICE.
    EXPECT_EQ(fields.IndexOf(fields.FieldByName("QUANTITY")) + 1, fields.IndexOf(fields.FieldByName("PRICE")));
    // A column dragged to the front lands after the fixed columns.
    header->moveSection(header->visualIndex(price), 0);
    EXPECT_TRUE(grid->Column(header->logicalIndex(0)).Fixed);
    EXPECT_TRUE(fields.Field(0)->Has(foFixed));
    // Visual order and the table's field order must match place by place.
    for (int v = 0; v < header->count(); ++v)
        EXPECT_EQ(grid->Column(header->logicalIndex(v)).Field, fields.Field(v)) << "place " << v;

    // The table's columns changed elsewhere: the header follows.
    fields.Move(fields.IndexOf(fields.FieldByName("BALANCE")), fields.Count() - 1);
    fields.FieldByName("CURRENCYID")->Exclude(Opt(foVisible));
    // UpdateHeader takes the field order and visibility from the table.
    grid->UpdateHeader();
    EXPECT_EQ(header->visualIndex(grid->ColumnIndexByName("BALANCE")), header->count() - 1);
    EXPECT_TRUE(header->isSectionHidden(grid->ColumnIndexByName("CURRENCYID")));

    // Two visible columns of 100 and 300 in a grid 802 wide: 199 and 601 (the first shown takes up the pixel).
    for (const auto& f : fields)
        if (f->Name != "PRICE" && f->Name != "QUANTITY") f->Exclude(Opt(foVisible));
    grid->UpdateHeader();
    // QUANTITY is the first shown, so it takes the rounding in the fitted widths.
    header->moveSection(header->visualIndex(quantity), header->visualIndex(price));
    header->resizeSection(quantity, 100);
    header->resizeSection(price, 300);
    // With no vertical bar the viewport is exactly 802 wide, as checked below.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->resize(802, 300);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(price), 300);
    EXPECT_EQ(header->sectionSize(grid->ColumnIndexByName("QUANTITY")), 100);
    ASSERT_EQ(grid->viewport()->width(), 802);
    grid->SetFitColumns(true);
    // Shares 0.25 and 0.75 of 802 give 199 and 601, as in the FitWidths test.
    EXPECT_EQ(header->sectionSize(grid->ColumnIndexByName("QUANTITY")), 199);
    EXPECT_EQ(header->sectionSize(price), 601);
    // Fitted columns need no horizontal scrolling.
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    grid->resize(1002, 300);
    QApplication::processEvents();
    // 1002 wide: the same shares fill 1002 − 2 = 1000 pixels.
    EXPECT_EQ(header->sectionSize(grid->ColumnIndexByName("QUANTITY")) + header->sectionSize(price), 1000)
        << "a resize applies the same shares";
}

TEST_F(Grid, DoubleClickAndTypingAreReported) {
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 2), 0);
    Settle();
    Show("ORDERS");
    ASSERT_GT(grid->GridModel()->rowCount(), 0);
    int actions = 0;
    QString typed;
    QObject::connect(grid.get(), &TRavoGridView::DefaultActionRequested, grid.get(), [&] { ++actions; });
    QObject::connect(grid.get(), &TRavoGridView::SearchTyped, grid.get(), [&](const QString& t) { typed += t; });
    const QPoint cell = grid->visualRect(grid->GridModel()->index(0, 0)).center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(cell), grid->viewport()->mapToGlobal(QPointF(cell)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A double click on a cell asks for the default action once.
    QApplication::sendEvent(grid->viewport(), &dbl);
    EXPECT_EQ(actions, 1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "P");
    // A printable key with text is reported as search typing.
    QApplication::sendEvent(grid.get(), &key);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &down);
    EXPECT_EQ(typed, "P");
    // With one row the down arrow stays on row 0.
    EXPECT_EQ(grid->FocusedRow(), std::min(1, grid->GridModel()->rowCount() - 1)) << "arrows still move";
}

TEST_F(Grid, FixedColumnsStayAtTheLeftWhileScrolling) {
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 2), 0);
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10010, 2), 0);
    Settle();
    Show("ORDERS");
    ASSERT_GE(grid->GridModel()->rowCount(), 2);
    grid->resize(500, 300);
    QApplication::processEvents();
    TRavoGridFixedColumns* fixed = grid->FixedColumns();
    // Before scrolling, the overlay for fixed columns is hidden.
    EXPECT_FALSE(fixed->isVisible()) << "unscrolled, the grid's own fixed columns are in place";

    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // Scrolled fully right, the overlay shows at the left edge.
    ASSERT_TRUE(fixed->isVisible());
    int width = 0;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->Column(c).Fixed && !grid->isColumnHidden(c)) width += grid->columnWidth(c);
    // Its width is the sum of the visible fixed columns, and its height covers both header and
    // viewport.
    EXPECT_EQ(fixed->geometry(), QRect(0, 0, width, grid->Header()->height() + grid->viewport()->height()));

    // The number column is painted at the left edge with its fixed-column fill.
    const int number = grid->ColumnIndexByName("ORDERNO");
    const QImage shot = grid->grab().toImage();
    const QRect cell = grid->visualRect(grid->GridModel()->index(1, number));
    EXPECT_LT(cell.left(), 0) << "the grid's own column has scrolled away";
    // The fill the model gives for the cell, converted by ColourOf for comparison with the image.
    const QColor fill = ColourOf(grid->GridModel()->FillColour(1, number, false, false));
    // The pixel 2 pixels from the viewport's left edge is the overlay's painting, because the
    // grid's own cell is off to the left.
    EXPECT_EQ(shot.pixelColor(grid->viewport()->mapTo(grid.get(), QPoint(2, cell.top() + 3))), fill);
}
