// Sheets on screen over real tables: pages and windows follow the sheet list, what the user does
// in the pager reaches the table windows, and the layout comes back into the pager as saved.

#include "views/sheets/sheets.h"
#include "support/message_recorder.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/forms/dialog_positions.h"
#include "views/grid/grid_filters.h"
#include "views/grid/grid_view.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_statbar.h"
#include "views/pager/mdi_window.h"
#include "views/pager/mdi_wnd_item.h"
#include "views/sheets/desktop.h"
#include "views/sheets/edit_sheet_dialog.h"
#include "views/sheets/go_to_window_dialog.h"
#include "views/sheets/setup_sheets_dialog.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheet_menus.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"
#include "views/sheets/user_layout.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <tuple>

namespace {

// Holds a main window with the pager in its centre and the sheets toolbar at the bottom; TSheets
// works over the member list, and selected collects the caption of each sheet passed to
// OnSheetSelected, an empty string when that sheet is null.
class SheetsOnScreen : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        window = std::make_unique<QMainWindow>();
        // The pager and the toolbar are parented to the main window, so resetting the window
        // deletes both; the raw pointers must not be used after that.
        pager = new TRavoMdiPager(window.get());
        toolbar = new TSheetsToolbar(window.get());
        window->setCentralWidget(pager);
        window->addToolBar(Qt::BottomToolBarArea, toolbar);
        window->resize(1000, 700);
        window->show();
        sheets = std::make_unique<TSheets>(list);
        sheets->OnSheetSelected = [this](TSheetItem* s) { selected << (s ? s->Caption() : QString()); };
    }
    void TearDown() override {
        // The sheets go before the list they work on, and both go before the window; the deferred
        // deletions are then flushed so that no widget scheduled for deletion outlives the test.
        sheets.reset();
        list.Clear();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TTablesTest::TearDown();
    }
    // The board is set into SECBOARD, BOARDID or both, whichever fields the book's parameter set
    // has.
    static std::unique_ptr<TBaseParamSet> Book(const char* board, const char* security) {
        auto set = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
        if (set->FindField("SECBOARD")) set->SetAsString("SECBOARD", board);
        if (set->FindField("BOARDID")) set->SetAsString("BOARDID", board);
        set->SetAsString("SECCODE", security);
        return set;
    }
    // After the read finishes, processing events lets the grid pick up the rows that were read.
    static void WaitRows(TTableWindow* w) {
        ASSERT_TRUE(w->Table()->WaitForRead());
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QMainWindow> window;
    TRavoMdiPager* pager = nullptr;
    TSheetsToolbar* toolbar = nullptr;
    // Declared before sheets, so the list is destroyed after the TSheets object that works on it.
    TSheetList list;
    std::unique_ptr<TSheets> sheets;
    QStringList selected;
};

}  // namespace

TEST_F(SheetsOnScreen, SheetsBecomePagesAndWindowsShowTheirTables) {
    TSheetItem* market = list.Add(QString(), "Market", true, 0);
    TSheetItem* firm = list.Add(QString(), "Firm", false, 1);
    TTableWindow* secs = market->Windows().Add(QString(), "SECS", nullptr, QRect(0, 0, 480, 300), false, false);
    TTableWindow* book =
        market->Windows().Add(QString(), "ORDERBOOK", Book("EQBR", "BRST").get(), QRect(488, 0, 320, 400), false, true);
    ASSERT_TRUE(secs && book);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    WaitRows(secs);
    WaitRows(book);

    // One pager page per sheet, with the market sheet's page active.
    ASSERT_EQ(pager->Pages().Count(), 2);
    EXPECT_EQ(pager->ActivePage(), market->Page);
    EXPECT_EQ(market->Page->Idn(), market->Id());
    ASSERT_NE(secs->WndItem, nullptr);
    EXPECT_EQ(secs->WndItem->Window()->Caption(), secs->Table()->GetCaption());
    // The height 300 is not a multiple of 8 and drops to 296 (37 × 8); the width 480 (60 × 8)
    // stays.
    EXPECT_EQ(secs->WndItem->Window()->NormalBounds(), QRect(0, 0, 480, 296)) << "snapped to the 8-pixel grid";
    EXPECT_GT(secs->Table()->GetRecordCount(), 0);
    EXPECT_EQ(secs->WndItem->Grid()->model()->rowCount(), secs->Table()->GetRecordCount());
    EXPECT_EQ(secs->WndItem->Grid()->Table(), secs->Table());
    EXPECT_FALSE(book->WndItem->Window()->CanMaximize());
    EXPECT_TRUE(book->WndItem->StatusBarVisible());
    // The book, added after SECS, is the active window of the market sheet.
    EXPECT_EQ(market->Windows().Active(), book);

    // The toolbar: a button per sheet with its Alt shortcut; a click shows the sheet.
    ASSERT_NE(firm->Button, nullptr);
    // The Alt shortcuts count from 1 in the order of the sheet list.
    EXPECT_EQ(market->Button->shortcut(), QKeySequence("Alt+1"));
    EXPECT_EQ(firm->Button->shortcut(), QKeySequence("Alt+2"));
    firm->Button->trigger();
    EXPECT_EQ(list.Active(), firm);
    EXPECT_EQ(pager->ActivePage(), firm->Page);
    EXPECT_EQ(selected.last(), "Firm");
    // Showing another sheet enables Back, and Back returns to the market sheet shown before it.
    EXPECT_TRUE(toolbar->BackAction()->isEnabled());
    toolbar->BackAction()->trigger();
    EXPECT_EQ(list.Active(), market);

    // A sheet added while the sheets are shown gets its button at once.
    TSheetItem* added = list.Add(QString(), "Added", false, -1);
    ASSERT_NE(added->Button, nullptr);
    EXPECT_TRUE(added->Button->isVisible());

    // A window opened on the active sheet shows at once and becomes active.
    TTableWindow* trades = sheets->OpenWindow("ALLTRADES", nullptr);
    ASSERT_NE(trades, nullptr);
    ASSERT_NE(trades->WndItem, nullptr);
    EXPECT_EQ(sheets->ActiveWindow(), trades);
}

TEST_F(SheetsOnScreen, ThePagerDrivesTheTableWindows) {
    TSheetItem* a = list.Add(QString(), "A", true, -1);
    TSheetItem* b = list.Add(QString(), "B", false, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    TTableWindow* orders = sheets->OpenWindow("ORDERS", nullptr);
    TTableWindow* secs = sheets->OpenWindow("SECS", nullptr);
    ASSERT_TRUE(orders && secs);

    // Moved and resized in the pager: the table window keeps the place for the layout.
    orders->WndItem->Window()->SetBounds(QRect(64, 32, 400, 240));
    EXPECT_EQ(orders->Bounds(), QRect(64, 32, 400, 240));
    orders->WndItem->Window()->Maximize();
    EXPECT_TRUE(orders->IsMaximized());
    EXPECT_EQ(orders->Bounds(), QRect(64, 32, 400, 240)) << "the normal place is kept while maximised";

    // Moved to another sheet.
    ASSERT_TRUE(sheets->MoveWindowToSheet(secs, b));
    EXPECT_EQ(a->Windows().Count(), 1);
    ASSERT_EQ(b->Windows().Count(), 1);
    EXPECT_EQ(b->Windows().At(0), secs);
    EXPECT_EQ(b->Windows().Active(), secs);
    // The moved window is reparented into sheet B's page.
    EXPECT_EQ(secs->WndItem->Window()->parentWidget(), b->Page->Container());

    // Closed in the pager: the table window goes; the last one tells the sheet is empty.
    selected.clear();
    orders->WndItem->Window()->Close();
    // Closing deletes the window later, so the deferred deletion is flushed before the counts are
    // read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(a->Windows().Count(), 0);
    EXPECT_EQ(a->Windows().Active(), nullptr);
    // Closing the last window of A passes A to OnSheetSelected once.
    EXPECT_EQ(selected, QStringList{"A"});
}

TEST_F(SheetsOnScreen, ALayoutComesBackIntoThePager) {
    TSheetItem* a = list.Add(QString(), "A", true, -1);
    list.Add(QString(), "B", false, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    TTableWindow* orders = sheets->OpenWindow("ORDERS", nullptr);
    TTableWindow* secs = sheets->OpenWindow("SECS", nullptr);
    ASSERT_TRUE(orders && secs);
    // These bounds are multiples of 8, so snapping leaves them as set and they can be compared
    // after loading.
    orders->WndItem->Window()->SetBounds(QRect(16, 24, 400, 200));
    secs->WndItem->Window()->SetBounds(QRect(424, 24, 320, 240));
    sheets->SetCaptionLeft(secs, true);
    // Activating ORDERS puts the active window into the saved layout.
    orders->WndItem->Window()->Activate();
    ASSERT_EQ(a->Windows().Active(), orders);

    TDesktop desktop;
    TDialogs dialogs;
    QTemporaryDir dir;
    const QString file = dir.filePath("layout.json");
    // The file lies in a temporary directory that is removed when the test ends.
    ASSERT_TRUE(TUserLayout(list, desktop, dialogs).SaveFile(file));

    // Loaded while the sheets are shown: the pages and windows are made again.
    ASSERT_TRUE(TUserLayout(list, desktop, dialogs).LoadFile(file));
    sheets->Show();
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(pager->Pages().Count(), 2);
    TSheetItem* again = list.At(0);
    // The windows come back in the order they were opened: ORDERS first, then SECS.
    ASSERT_EQ(again->Windows().Count(), 2);
    TTableWindow* orders2 = again->Windows().At(0);
    TTableWindow* secs2 = again->Windows().At(1);
    ASSERT_TRUE(orders2->WndItem && secs2->WndItem);
    EXPECT_EQ(orders2->WndItem->Window()->NormalBounds(), QRect(16, 24, 400, 200));
    EXPECT_EQ(secs2->WndItem->Window()->CaptionPosition(), TMdiCaptionPosition::Left);
    EXPECT_EQ(again->Windows().Active(), orders2);
    EXPECT_EQ(pager->ActiveWindow(), orders2->WndItem);
}

TEST_F(SheetsOnScreen, SetupRenamesDeletesAndClosesWindowsAndTheLimitHolds) {
    TSheetItem* a = list.Add("A", "A", true, -1);
    list.Add("B", "B", false, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    TTableWindow* orders = sheets->OpenWindow("ORDERS", nullptr);
    TTableWindow* secs = sheets->OpenWindow("SECS", nullptr);
    ASSERT_TRUE(orders && secs);

    // The dialog starts from the list's setup, and each Apply hands the edited setup to
    // ApplySetup.
    TdlgSetupSheets dialog(window.get(), TSheetsSetup::Of(list));
    dialog.OnApply = [this](const TSheetsSetup& setup) { sheets->ApplySetup(setup); };
    // The assertions below show that this rename and image index land on sheet A.
    dialog.ModifySheet("Alpha", 2);
    dialog.AddSheet("C", -1);
    TSheetsSetup setup = dialog.Setup();
    // ORDERS is closed by its Id, and the sheet at index 1 is B because C was appended after it.
    setup.ClosedWindows << orders->Id();
    setup.Sheets.erase(setup.Sheets.begin() + 1);  // B
    // The second dialog carries the hand-edited setup and reuses the same OnApply, so Apply
    // reaches ApplySetup.
    TdlgSetupSheets edited(window.get(), setup);
    edited.OnApply = dialog.OnApply;
    edited.Apply();

    // A stays the same item, renamed; B is deleted, C is added, ORDERS is closed and SECS keeps
    // its pager window.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0), a);
    EXPECT_EQ(a->Caption(), "Alpha");
    EXPECT_EQ(a->ImageIndex(), 2);
    EXPECT_EQ(list.At(1)->Caption(), "C");
    ASSERT_EQ(a->Windows().Count(), 1);
    EXPECT_EQ(a->Windows().At(0), secs);
    EXPECT_NE(secs->WndItem, nullptr);
    EXPECT_EQ(pager->Pages().Count(), 2);
    EXPECT_EQ(a->Button->text(), "Alpha");

    TMessageRecorder messages;
    while (list.Count() < MaxSheets) ASSERT_NE(sheets->NewSheet(QString(), -1), nullptr);
    // One sheet past the limit gives null, a single message and no new sheet.
    EXPECT_EQ(sheets->NewSheet(QString(), -1), nullptr);
    EXPECT_EQ(messages.Texts(), QStringList{"More sheets can not be opened"});
    EXPECT_EQ(list.Count(), MaxSheets);
}

TEST_F(SheetsOnScreen, MenusSortFilterAndMoveTheWindowTheyOpenOn) {
    list.Add(QString(), "A", true, -1);
    TSheetItem* b = list.Add(QString(), "B", false, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    TTableWindow* orders = sheets->OpenWindow("ORDERS", nullptr);
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(orders->Table()->WaitForRead());
    TRavoGridView* grid = TSheets::GridOf(orders);
    const int price = grid->ColumnIndexByName("PRICE");
    const int status = grid->ColumnIndexByName("STATUS");
    ASSERT_GE(price, 0);
    ASSERT_GE(status, 0);

    // Finds a menu action by its exact text, or null when the menu has none.
    auto action = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    QMenu* header = sheets->Menus().HeaderMenu(*orders, price);
    ASSERT_NE(action(header, "Sort Descending"), nullptr);
    // Column Filter is enabled exactly for the columns that have a filter in the grid's filter
    // set.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        EXPECT_EQ(action(sheets->Menus().HeaderMenu(*orders, c), "Column Filter...")->isEnabled(),
                  grid->Filters().FindByColumn(c) != nullptr)
            << grid->Column(c).Name.toStdString();
    // The price header menu is fetched again after the loop asked for the menus of the other
    // columns.
    header = sheets->Menus().HeaderMenu(*orders, price);
    action(header, "Sort Descending")->trigger();
    ASSERT_FALSE(orders->Table()->SortFields.empty());
    // The pair holds the field and true for the descending order chosen.
    EXPECT_EQ(orders->Table()->SortFields[0], (std::pair<QString, bool>{"PRICE", true}));
    EXPECT_TRUE(action(sheets->Menus().HeaderMenu(*orders, status), "Column Filter...")->isEnabled());

    QMenu* caption = sheets->Menus().WindowMenu(*orders);
    QAction* move = action(caption, "Move to Sheet");
    ASSERT_NE(move, nullptr);
    // The only sheet offered is B, since the window is already on A.
    ASSERT_EQ(move->menu()->actions().size(), 1);
    move->menu()->actions()[0]->trigger();
    EXPECT_EQ(list.SheetOf(orders), b);
}

TEST_F(SheetsOnScreen, SheetNamesAreUniqueAndWindowsAreFoundByName) {
    // The dialog gets the names already taken; the cases show that a name clashing in another case
    // or made only of blanks keeps OK off.
    TdlgEditSheet edit(window.get(), QStringList{"Market", "Firm"}, "New", -1);
    auto* name = edit.findChild<QLineEdit*>();
    auto* ok = edit.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(name && ok);
    struct Case {
        const char* text;
        bool accepted;
    };
    for (const Case c : {Case{"market", false}, Case{"  ", false}, Case{"Bonds", true}, Case{"Firm", false}}) {
        name->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(ok->isEnabled(), c.accepted) << c.text;
    }

    TSheetItem* a = list.Add(QString(), "A", true, -1);
    TSheetItem* b = list.Add(QString(), "B", false, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    // ORDERS and SECS go on A and ALLTRADES on B, so three windows are listed in all.
    a->Windows().Add(QString(), "ORDERS", nullptr, QRect(), false, true);
    TTableWindow* trades = b->Windows().Add(QString(), "ALLTRADES", nullptr, QRect(), false, true);
    a->Windows().Add(QString(), "SECS", nullptr, QRect(), false, false);
    TdlgGoToWindow go(window.get(), list);
    EXPECT_EQ(go.VisibleCount(), 3);
    // Choice 1 is sheet A, which holds two of the windows; choice 0 lists every sheet.
    go.SelectSheet(1);  // A
    EXPECT_EQ(go.VisibleCount(), 2);
    go.SelectSheet(0);
    // Four characters from the second character of the short caption, in lower case, leave only
    // the trades window in the list.
    go.SetFilter(trades->Table()->GetShortCaption().mid(1, 4).toLower());
    ASSERT_EQ(go.VisibleCount(), 1);
    ASSERT_EQ(go.Chosen(), trades);
    // Activating a window on another sheet also makes that sheet active.
    sheets->ActivateWindow(go.Chosen(), true);
    EXPECT_EQ(list.Active(), b);
    EXPECT_EQ(pager->ActiveWindow(), trades->WndItem);
}

TEST_F(SheetsOnScreen, TheWindowClosingFirstLeavesTheTableWindowsForTheLayout) {
    TSheetItem* a = list.Add(QString(), "A", true, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    ASSERT_NE(sheets->OpenWindow("ORDERS", nullptr), nullptr);
    ASSERT_NE(sheets->OpenWindow("SECS", nullptr), nullptr);
    window.reset();  // the main window goes with the pager and the toolbar
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(a->Windows().Count(), 2);
    // With the pager gone, the table windows stay on the sheet but lose their pager item, and the
    // sheet loses its button.
    EXPECT_EQ(a->Windows().At(0)->WndItem, nullptr);
    EXPECT_EQ(a->Button, nullptr);
    sheets->CloseAll();
    sheets.reset();
    // Neither CloseAll nor destroying the sheets removes the table windows, so the layout can
    // still save them.
    EXPECT_EQ(a->Windows().Count(), 2);
}

TEST_F(SheetsOnScreen, EveryWindowShowsItsFirstColumn) {
    // Hiding the columns that are not fixed in the fixed-column view once took the first column
    // of a table without fixed columns (the trading accounts' account code) down to nothing.
    list.Add(QString(), "A", true, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    TMessageRecorder messages;
    QStringList checked;
    // Table kinds are numbered from 1 to TableKindCount.
    for (int kind = 1; kind <= TableKindCount; ++kind) {
        const QString code = TableKindName(kind);
        // Kinds that have a parameter set are skipped, since they are opened with parameters.
        if (TrdTablesBroker->MakeTableParamSet(code)) continue;  // books and account positions need parameters
        TTableWindow* w = sheets->OpenWindow(code, nullptr);
        if (!w) continue;  // a kind this terminal does not open
        checked << code;
        TRavoGridView* grid = TSheets::GridOf(w);
        ASSERT_NE(grid, nullptr) << code.toStdString();
        // logicalIndex(0) is the column shown leftmost, whatever its place in the model.
        const int first = grid->horizontalHeader()->logicalIndex(0);
        ASSERT_GE(first, 0) << code.toStdString();
        EXPECT_FALSE(grid->horizontalHeader()->isSectionHidden(first)) << code.toStdString();
        // The first column is at least as wide as its field asks and starts at the viewport's left
        // edge.
        EXPECT_GE(grid->columnWidth(first), grid->Column(first).Field->Width) << code.toStdString();
        EXPECT_EQ(grid->columnViewportPosition(first), 0) << code.toStdString();
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (!grid->horizontalHeader()->isSectionHidden(c)) {
                EXPECT_GT(grid->columnWidth(c), 0) << code.toStdString() << " " << grid->Column(c).Name.toStdString();
            }
        // Each window is closed and deleted before the next kind opens, so every kind is checked
        // on an empty page.
        sheets->CloseWindow(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(checked.contains("TRDACC"));
    // At least 20 kinds must open, TRDACC among them.
    EXPECT_GE(checked.size(), 20) << checked.join(",").toStdString();
}

TEST_F(SheetsOnScreen, NewWindowsOpenAtAFreePlace) {
    list.Add(QString(), "A", true, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    std::vector<QRect> places;
    const auto open = [&](const char* code) {
        TTableWindow* w = sheets->OpenWindow(code, nullptr);
        EXPECT_NE(w, nullptr) << code;
        // A failed open adds no place, and the size check after the three opens then stops the
        // test.
        if (!w) return;
        places.push_back(w->WndItem->Window()->geometry());
        EXPECT_EQ(w->Bounds(), w->WndItem->Window()->NormalBounds()) << "kept for the layout";
    };
    for (int i = 0; i < 3; ++i) open("TRDACC");
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].topLeft(), QPoint(0, 0));
    EXPECT_FALSE(places[1].intersects(places[0])) << "beside the first, where it covers nothing";
    EXPECT_EQ(places[1].topLeft().y(), 0);
    // With no free place left, the third window opens 16 pixels right and down from the one opened
    // before it.
    EXPECT_EQ(places[2].topLeft(), places[1].topLeft() + QPoint(16, 16)) << "no room left: one step from the last";
    // Wider than the page, a window still opens a step lower, its caption in sight.
    open("ORDERS");
    open("SECS");
    // A copy opens beside its window too, not on top of it.
    TTableWindow* copy = sheets->CopyWindow(list.At(0)->Windows().At(0));
    ASSERT_NE(copy, nullptr);
    places.push_back(copy->WndItem->Window()->geometry());
    // All opened windows, the copy included, have different top-left corners.
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t k = 0; k < i; ++k) EXPECT_NE(places[i].topLeft(), places[k].topLeft()) << i << " on " << k;
}

TEST_F(SheetsOnScreen, ABookIsNeverNarrowerThanItsQuantities) {
    list.Add(QString(), "A", true, -1);
    sheets->Attach(pager, toolbar);
    sheets->Show();
    TTableWindow* book = sheets->OpenWindow("ORDERBOOK", Book("EQBR", "PLAG").get());
    ASSERT_NE(book, nullptr);
    Settle();
    // The levels a trader saw cut: 31 958 lots shown as "31", levels of 242 and 686 out of sight.
    const QString table = book->Table()->GetCacheTableName();
    ASSERT_FALSE(table.isEmpty());
    Exec("DELETE FROM " + table);
    int version = 1000;
    // Each tuple is side, price and quantity; VER counts up from 1001, one per row.
    for (const auto& [side, price, quantity] : {std::tuple{"S", 9853300, 686}, std::tuple{"S", 9850000, 242},
                                                std::tuple{"B", 9840000, 31958}, std::tuple{"B", 753000, 1250000}})
        Exec("INSERT INTO " + table +
                 " (SECBOARD, SECCODE, BUYSELL, PRICE, QUANTITY, MYORDERS, VER) "
                 "VALUES ('EQBR', 'PLAG', :P1, :P2, :P3, 0, :P4)",
             {QString(side), qint64(price), qint64(quantity), ++version});
    book->Table()->Refresh(true);
    WaitRows(book);
    ASSERT_EQ(book->Table()->GetRecordCount(), 4);
    // Seven more windows make eight for the tile.
    for (int i = 0; i < 7; ++i) ASSERT_NE(sheets->OpenWindow("SECS", nullptr), nullptr);
    TRavoMdiWindow* w = book->WndItem->Window();
    TRavoGridView* grid = book->WndItem->Grid();
    // Narrowed by the user, then tiled among eight windows: every visible column stays in sight.
    w->SetBounds(QRect(0, 0, 100, 300));
    pager->ActivePage()->ArrangeWindows(TArrangeMode::Tile);
    QCoreApplication::processEvents();
    int right = 0;
    // Right edge of the farthest column that is not hidden.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (!grid->horizontalHeader()->isSectionHidden(c))
            right = std::max(right, grid->columnViewportPosition(c) + grid->columnWidth(c));
    EXPECT_LE(right, grid->viewport()->width()) << "no side's quantities out of sight";
    // The tiled book lies wholly inside the pager.
    EXPECT_TRUE(QRect(QPoint(), pager->size()).contains(w->geometry()));
    // Each level's quantity shows whole in its column.
    const QFontMetrics metrics(grid->font());
    for (const char* name : {"QUANTITYB", "QUANTITYS", "PRICE"}) {
        const int c = grid->ColumnIndexByName(name);
        ASSERT_GE(c, 0) << name;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QString text = grid->model()->index(row, c).data().toString();
            // Each value's text, plus 6 pixels, has to fit its column's width.
            EXPECT_LE(metrics.horizontalAdvance(text) + 6, grid->columnWidth(c)) << name << " " << text.toStdString();
        }
    }
    // The totals under the book are not cut either.
    TRavoMdiStatbar* bar = book->WndItem->StatusBar();
    for (const QString& total : {bar->BuyText(), bar->SellText()})
        EXPECT_LE(bar->fontMetrics().horizontalAdvance(total), bar->BuyRect().width()) << total.toStdString();
}
