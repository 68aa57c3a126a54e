// The main window's toolbars over a session logged on through the dialogs: the buttons are
// enabled exactly when the commands they run are, run what the menus and keys run, carry their
// pictures, and a log-on brings the new user's toolbars, not the last user's.

#include "core/translator.h"
#include "session_fixture.h"
#include "shell/action_looks.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "support/temp_home.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/grid/grid_view.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

class Toolbars : public TSessionTest {
protected:
    static QToolButton* Button(TfrmMain& window, const char* bar, const char* action) {
        auto* toolbar = window.findChild<QToolBar*>(QString::fromLatin1(bar));
        if (!toolbar || !window.Action(action)) return nullptr;
        return qobject_cast<QToolButton*>(toolbar->widgetForAction(window.Action(action)));
    }
    // An active order of TRADER1 on the exchange; its number.
    int64_t EnterOrder() { return ::EnterOrder(*server, "TRADER1", 'B', 400, 3); }
    // The row of the order in the window, made current as a user clicks it.
    static bool SelectOrder(TfrmMain& window, TTableWindow* orders, int64_t orderNo) {
        TTrdTable* table = orders->Table();
        for (int r = 1; r <= table->GetRecordCount(); ++r) {
            table->SetRecNo(r);
            if (table->GetString("ORDERNO").toLongLong() != orderNo) continue;
            window.Sheets().ActivateWindow(orders, true);
            TRavoGridView* grid = TSheets::GridOf(orders);
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(r - 1, 0));
            return true;
        }
        return false;
    }
    // What the action toolbars show: each button's command, shown, enabled and caption.
    static QMap<QString, QString> ToolbarState(TfrmMain& window) {
        QMap<QString, QString> state;
        for (const char* bar : {"ActionsToolbar", "ExchangeTablesToolbar", "FirmTablesToolbar"}) {
            auto* toolbar = window.findChild<QToolBar*>(QString::fromLatin1(bar));
            for (QAction* a : toolbar->actions()) {
                state[a->objectName()] = QStringLiteral("%1 %2 %3 %4")
                                             .arg(a->isVisible())
                                             .arg(a->isEnabled())
                                             .arg(a->text(), a->property("current").toString());
            }
            state[QString::fromLatin1(bar) + QStringLiteral(".iconSize")] =
                QString::number(toolbar->iconSize().width());
        }
        return state;
    }
};

// Whether the icon draws something at the side.
bool HasInk(const QIcon& icon, int side) {
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    if (image.width() != side) return false;
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted > side;
}

}  // namespace

TEST_F(Toolbars, OnAnActiveOrderTheButtonsRunWhatTheMenusAndKeysRun) {
    TfrmMain window;
    Wire(window);
    window.show();
    LogOnWindow(window, "trader1");
    const int64_t orderNo = EnterOrder();
    window.Action("Orders")->trigger();
    TTableWindow* orders = window.SheetList().At(0)->Windows().At(0);
    ASSERT_TRUE(WaitUntil([&] {
        Run(50);
        return SelectOrder(window, orders, orderNo);
    }));
    ASSERT_TRUE(WaitUntil([&] { return window.Action("EditOrder")->isEnabled(); }));

    // Keys reach the window the user works in.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList ran;
    window.Actions().OnExecute = [&ran](const QString& name, TTableWindow*) { ran << name; };
    TRavoGridView* grid = TSheets::GridOf(orders);
    QMenu* ordersMenu = window.menuBar()->findChild<QMenu*>(QStringLiteral("OrdersActionsMenu"));
    ASSERT_NE(ordersMenu, nullptr);
    const auto menuItem = [ordersMenu](const char* name) -> QAction* {
        for (QAction* a : ordersMenu->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    };
    struct Case {
        const char* group;
        std::function<void()> sameCommand;  // the menu's item or the key
    };
    const Case cases[] = {
        {"EnterGroup", [&] { QTest::keyClick(grid, Qt::Key_F2); }},
        {"EditGroup", [&] { menuItem("EditOrder")->trigger(); }},
        {"WdGroup", [&] { QTest::keyClick(grid, Qt::Key_Delete); }},
    };
    for (const Case& c : cases) {
        QToolButton* button = Button(window, "ActionsToolbar", c.group);
        ASSERT_NE(button, nullptr) << c.group;
        EXPECT_TRUE(button->isVisible()) << c.group;
        ASSERT_TRUE(button->isEnabled()) << c.group;
        ran.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        c.sameCommand();
        ASSERT_EQ(ran.size(), 2) << c.group << ": " << ran.join(", ").toStdString();
        EXPECT_EQ(ran[0], ran[1]) << c.group;
    }
    EXPECT_EQ(ran[0], "WdOrders");
    // The button says what it runs and the key that runs it too.
    const QString tip = Button(window, "ActionsToolbar", "WdGroup")->toolTip();
    EXPECT_EQ(tip, ToolTipOf(*window.Action("WdOrders")));
    EXPECT_TRUE(
        tip.endsWith(QStringLiteral("(%1)").arg(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText))))
        << tip.toStdString();

    // The book of the order's security, from the toolbar as from the menu.
    QToolButton* book = Button(window, "ExchangeTablesToolbar", "OrderbookGroup");
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->isEnabled());
    QTest::mouseClick(book, Qt::LeftButton);
    ASSERT_EQ(window.SheetList().At(0)->Windows().Count(), 2);
    TTableWindow* opened = window.SheetList().At(0)->Windows().At(1);
    EXPECT_EQ(opened->Code(), "ORDERBOOK");
    EXPECT_EQ(opened->Table()->Params()->Text("SECCODE"), "PLAG");

    // Without a row the row's buttons go grey; the new order stays.
    window.Sheets().ActivateWindow(orders, true);
    grid->setCurrentIndex(QModelIndex());
    orders->Table()->SetCurrentRow(-1);
    window.Context().SelectRecord();
    EXPECT_FALSE(Button(window, "ActionsToolbar", "EditGroup")->isEnabled());
    EXPECT_FALSE(Button(window, "ActionsToolbar", "WdGroup")->isEnabled());
    EXPECT_TRUE(Button(window, "ActionsToolbar", "EnterGroup")->isEnabled());
    window.Action("Disconnect")->trigger();
}

TEST_F(Toolbars, AnInvestorsLogOnLeavesNothingBehindForTheNextTrader) {
    TfrmMain window;
    Wire(window);
    window.show();
    LogOnWindow(window, "trader1");
    const QMap<QString, QString> trader = ToolbarState(window);
    // The actions say what the buttons show (a narrow screen folds the last buttons away).
    for (const char* group : {"EnterGroup", "EditGroup", "WdGroup", "OrderbookGroup"})
        EXPECT_TRUE(window.Action(group)->isVisible()) << group;
    window.Action("Disconnect")->trigger();

    LogOnWindow(window, "investor1");
    for (const char* group : {"EnterGroup", "EditGroup", "WdGroup"})
        EXPECT_FALSE(window.Action(group)->isVisible()) << group;
    EXPECT_FALSE(window.Action("Orders")->isVisible());
    // The investor likes large pictures.
    window.Action("LargeIcons")->trigger();
    EXPECT_EQ(window.findChild<QToolBar*>("ActionsToolbar")->iconSize(), QSize(24, 24));
    window.Action("Disconnect")->trigger();

    LogOnWindow(window, "trader1");
    EXPECT_EQ(ToolbarState(window), trader);
    EXPECT_FALSE(window.Action("LargeIcons")->isChecked());
    // And the trader's row enables the trader's buttons.
    const int64_t orderNo = EnterOrder();
    window.Action("Orders")->trigger();
    TTableWindow* orders = window.Sheets().ActiveWindow();
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        Run(50);
        TTrdTable* table = orders->Table();
        for (int r = 1; r <= table->GetRecordCount(); ++r) {
            table->SetRecNo(r);
            if (table->GetString("ORDERNO").toLongLong() != orderNo) continue;
            TRavoGridView* grid = TSheets::GridOf(orders);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(r - 1, 0)).center());
            return true;
        }
        return false;
    }));
    EXPECT_TRUE(WaitUntil([&] { return Button(window, "ActionsToolbar", "EditGroup")->isEnabled(); }));
    window.Action("Disconnect")->trigger();
}

TEST_F(Toolbars, EveryButtonHasItsPictureAndLargeIconsSwitchesTheSize) {
    TfrmMain window;
    Wire(window);
    window.show();
    LogOnWindow(window, "trader1");
    int buttons = 0;
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (bar->objectName() == QLatin1String("SignalsToolbar")) continue;  // a picture only while there is news
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || !qobject_cast<QToolButton*>(bar->widgetForAction(a))) continue;
            if (a->isCheckable() && a->actionGroup()) continue;  // a sheet's button: the user's own picture
            ++buttons;
            EXPECT_TRUE(HasInk(a->icon(), 16)) << bar->objectName().toStdString() << " " << a->text().toStdString();
        }
    }
    EXPECT_GE(buttons, 20);

    QToolBar* actions = window.findChild<QToolBar*>("ActionsToolbar");
    QToolButton* withdraw = Button(window, "ActionsToolbar", "WdGroup");
    EXPECT_EQ(actions->iconSize(), QSize(16, 16));
    EXPECT_EQ(actions->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << "the caption stays readable";
    window.Action("LargeIcons")->trigger();
    EXPECT_TRUE(window.Action("LargeIcons")->isChecked());
    EXPECT_EQ(actions->iconSize(), QSize(24, 24));
    EXPECT_EQ(withdraw->iconSize(), QSize(24, 24));
    EXPECT_EQ(actions->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Drawn for the size, not stretched from the small picture; sharp at 144 DPI too.
    EXPECT_TRUE(HasInk(withdraw->icon(), 24));
    EXPECT_EQ(withdraw->icon().pixmap(QSize(24, 24), 1.5).size(), QSize(36, 36));
    window.Action("LargeIcons")->trigger();
    EXPECT_EQ(actions->iconSize(), QSize(16, 16));
    window.Action("Disconnect")->trigger();
}

// On a 1280-pixel screen nothing of the toolbars hides behind the overflow button, in any
// language: the tables go by their pictures, the tips name them.
TEST_F(Toolbars, NothingHidesBehindTheOverflowAt1280PixelsInAnyLanguage) {
    TfrmMain window;
    Wire(window);
    window.resize(1280, 800);
    window.show();
    LogOnWindow(window, "trader1");
    for (const char* language : {"Russian", "Ukrainian", "English"}) {
        Translator->SelectLanguage(QString::fromLatin1(language));
        QCoreApplication::processEvents();
        for (const char* name : {"ExchangeTablesToolbar", "FirmTablesToolbar"}) {
            auto* bar = window.findChild<QToolBar*>(name);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator()) continue;
                EXPECT_FALSE(a->toolTip().isEmpty()) << name;
            }
        }
        for (QToolBar* bar : window.findChildren<QToolBar*>()) {
            auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbarext_button"));
            EXPECT_FALSE(more && more->isVisible()) << language << ": " << bar->objectName().toStdString();
        }
    }
    Translator->SelectLanguage(QStringLiteral("English"));
    window.Action("Disconnect")->trigger();
}

// The window the user left active comes back as the selection: its rows enable the buttons at
// once, without first clicking another window.
TEST_F(Toolbars, TheRestoredActiveWindowIsTheSelectionAtTheNextLogOn) {
    TfrmMain window;
    Wire(window);
    window.show();
    LogOnWindow(window, "trader1");
    const int64_t orderNo = EnterOrder();
    window.Action("Secs")->trigger();
    window.Action("Orders")->trigger();
    window.Action("Disconnect")->trigger();

    LogOnWindow(window, "trader1");
    ASSERT_EQ(window.SheetList().Active()->Windows().Count(), 2);
    TTableWindow* orders = window.Sheets().ActiveWindow();
    ASSERT_EQ(orders->Code(), "ORDERS");
    EXPECT_EQ(window.Context().Table().Window, orders);
    ASSERT_TRUE(WaitUntil([&] {
        Run(50);
        TTrdTable* table = orders->Table();
        for (int r = 1; r <= table->GetRecordCount(); ++r) {
            table->SetRecNo(r);
            if (table->GetString("ORDERNO").toLongLong() != orderNo) continue;
            TRavoGridView* grid = TSheets::GridOf(orders);
            grid->setCurrentIndex(grid->model()->index(r - 1, 0));
            return true;
        }
        return false;
    }));
    EXPECT_TRUE(WaitUntil([&] { return Button(window, "ActionsToolbar", "WdGroup")->isEnabled(); }));
    window.Action("Disconnect")->trigger();
}
