// The main window over a logged-on terminal: work begins with the user's rights and layout,
// tables open from the menus, and the layout the user leaves comes back next time.

#include "shell/main_window.h"
#include "shell/main_actions.h"
#include "table_fixture.h"
#include "tables/trd_table.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenuBar>

// The first window is ended and destroyed inside its own block, and the second window must then
// find the sheets and tables the first one left, so the layout outlives the window object.
TEST_F(TTablesTest, MainWindowWorksWithTheUsersRightsAndKeepsTheLayout) {
    QString layoutFile;
    {
        TfrmMain window;
        window.show();
        QStringList menus;
        // Gathers the object name of each menu-bar action's menu, in the bar's left-to-right
        // order, so the comparison checks both which menus exist and where they stand.
        for (QAction* a : window.menuBar()->actions()) menus << a->menu()->objectName();
        EXPECT_EQ(menus, (QStringList{"SessionMenu", "ViewMenu", "ActionMenu", "TableMenu", "ToolsMenu", "DataMenu",
                                      "WinMenu", "HelpMenu"}));
        EXPECT_FALSE(window.Action("OrdersActions")->isVisible()) << "no trading before work";

        // Before BeginWork the rights are not applied, which is why the orders group was hidden
        // above; afterwards it shows, the "Default" sheet exists, and Connect is off while
        // Disconnect is on.
        window.BeginWork();
        ASSERT_TRUE(window.Working());
        ASSERT_EQ(window.SheetList().Count(), 1);
        EXPECT_EQ(window.SheetList().At(0)->Caption(), "Default");
        EXPECT_TRUE(window.Action("OrdersActions")->isVisible()) << "TRADER1 trades on EQBR";
        EXPECT_TRUE(window.Action("OrderFromMenu")->isEnabled());
        EXPECT_FALSE(window.Action("Connect")->isEnabled());
        EXPECT_TRUE(window.Action("Disconnect")->isEnabled());

        // Secs and Orders both open on the only sheet, giving it two windows; NewSheet then adds a
        // second sheet, and AllTrades lands there, not on the first.
        window.Action("Secs")->trigger();
        window.Action("Orders")->trigger();
        ASSERT_EQ(window.SheetList().At(0)->Windows().Count(), 2);
        window.Action("NewSheet")->trigger();
        ASSERT_EQ(window.SheetList().Count(), 2);
        window.Action("AllTrades")->trigger();
        window.EndWork();
        EXPECT_FALSE(window.Working());
        EXPECT_EQ(window.SheetList().Count(), 0);
        EXPECT_FALSE(window.Action("OrdersActions")->isVisible());
    }
    // Runs the pending deleteLater deletions now, so objects the first window scheduled for
    // deletion are gone before the second window starts work.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TfrmMain again;
    again.BeginWork();
    ASSERT_EQ(again.SheetList().Count(), 2);
    ASSERT_EQ(again.SheetList().At(0)->Windows().Count(), 2);
    EXPECT_EQ(again.SheetList().At(0)->Windows().At(0)->Code(), "SECS");
    EXPECT_EQ(again.SheetList().At(1)->Windows().At(0)->Code(), "ALLTRADES");
    // The second sheet, the one last opened before EndWork, comes back as the active one.
    EXPECT_EQ(again.SheetList().Active(), again.SheetList().At(1));
    again.EndWork();
}
