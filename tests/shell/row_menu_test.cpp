// A right click on a row offers the commands the window has for that row (those the selection
// enables, with their keys), above copy and filter, and they act on the row clicked, even in a
// window that was not the active one.

#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table_fixture.h"
#include "tables/trd_table.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace {

// Right-clicks the row's first cell as a user does: the press, then the menu request.
QMenu* RightClick(TRavoGridView* grid, int row) {
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &request);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList Names(const QMenu* menu) {
    QStringList names;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) names << (a->objectName().isEmpty() ? a->text() : a->objectName());
    return names;
}

}  // namespace

TEST_F(TTablesTest, RightClickOnARowOffersTheRowsCommandsActingOnThatRow) {
    const int64_t first = EnterOrder(*server, "TRADER1", 'B', 10005, 7);
    const int64_t second = EnterOrder(*server, "TRADER1", 'B', 10010, 3);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    Settle();
    TfrmMain window;
    window.show();
    window.BeginWork();
    window.Action("Orders")->trigger();
    TTableWindow* orders = window.Sheets().ActiveWindow();
    ASSERT_TRUE(orders && orders->Table()->WaitForRead());
    TTrdTable* table = orders->Table();
    const auto rowOf = [table](int64_t orderNo) {
        for (int r = 1; r <= table->GetRecordCount(); ++r) {
            table->SetRecNo(r);
            if (table->GetString("ORDERNO").toLongLong() == orderNo) return r - 1;
        }
        return -1;
    };
    const int firstRow = rowOf(first);
    const int secondRow = rowOf(second);
    ASSERT_GE(firstRow, 0);
    ASSERT_GE(secondRow, 0);
    TRavoGridView* grid = TSheets::GridOf(orders);
    grid->setCurrentIndex(grid->model()->index(firstRow, 0));
    // Another window is the active one when the user right-clicks the order.
    window.Action("Secs")->trigger();
    ASSERT_NE(window.Sheets().ActiveWindow(), orders);

    QMenu* menu = RightClick(grid, secondRow);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(window.Sheets().ActiveWindow(), orders);
    table->SetRecNo(table->CurrentRow + 1);
    EXPECT_EQ(table->GetString("ORDERNO").toLongLong(), second) << "the clicked row is the current one";

    const QStringList names = Names(menu);
    // The order from the row first, the window's own commands in its order, then copying.
    const QStringList expected = {"OrderFromMenu", "EditOrder", "CopyOrder",  "WdOrders", "WdOrdersCondition",
                                  "SaveToPacket",  "Orderbook", "TrdAccInfo", "CopyCell", "ExportToClipboard"};
    int at = -1;
    for (const QString& name : expected) {
        const int found = names.indexOf(name);
        EXPECT_GT(found, at) << name.toStdString() << " in " << names.join(", ").toStdString();
        at = std::max(at, found);
    }
    // Exactly what the selection enables, and nothing greyed.
    for (const QString& name : table->RelatedActions) {
        if (name == QLatin1String("-")) continue;
        QAction* a = window.Action(name.toLatin1().constData());
        ASSERT_NE(a, nullptr) << name.toStdString();
        EXPECT_EQ(names.contains(name), a->isVisible() && a->isEnabled()) << name.toStdString();
    }
    for (QAction* a : menu->actions()) {
        if (!a->objectName().isEmpty()) {
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
    // The keys shown are the keys that run them; what Enter runs in the window is bold.
    EXPECT_EQ(window.Action("OrderFromMenu")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(window.Action("WdOrders")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(menu->defaultAction(), window.Action("TrdAccInfo"));

    // The withdrawal from the menu names the clicked order.
    messages.Answer = TMessageAnswer::No;
    messages.Messages.clear();
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("WdOrders")) a->trigger();
    menu->close();
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains(QString::number(second))) << messages.Texts()[0].toStdString();
    EXPECT_FALSE(messages.Messages[0].Text.contains(QString::number(first)));

    // A security's row offers the security's commands, no order's.
    window.Sheets().ActivateWindow(window.SheetList().Active()->Windows().At(1), true);
    menu = RightClick(TSheets::GridOf(window.Sheets().ActiveWindow()), 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Names(menu).contains("WdOrders")) << Names(menu).join(", ").toStdString();
    EXPECT_FALSE(Names(menu).contains("EditOrder"));
    menu->close();
    window.EndWork();
}
