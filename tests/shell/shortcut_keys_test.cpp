// One key, one command: no two commands of the main window share a key (Delete aside, whose
// withdrawals are told apart by the selected window), the keys that were dead work, and no menu
// has two items on one letter in any language or for any role.

#include "core/translator.h"
#include "meta/access_manager.h"
#include "net/user.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "shell/shared_keys.h"
#include "support/modal_answer.h"
#include "support/temp_home.h"
#include "table_fixture.h"
#include "tables/trd_table.h"
#include "views/grid/grid_view.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheet_menus.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QTest>

#include <functional>

namespace {

class ShortcutKeys : public TTablesTest {
protected:
    // A working main window with an orders window (its first row current), the securities and the
    // book of the first security.
    void Open(TfrmMain& window) {
        ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 7), 0);
        Settle();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.BeginWork();
        ASSERT_TRUE(window.Working());
        window.Action("Secs")->trigger();
        secs = window.Sheets().ActiveWindow();
        ASSERT_TRUE(secs && secs->Table()->WaitForRead());
        window.Action("Orders")->trigger();
        orders = window.Sheets().ActiveWindow();
        ASSERT_TRUE(orders && orders->Table()->WaitForRead());
        ASSERT_GT(orders->Table()->GetRecordCount(), 0);
        Focus(window, orders, 0);
        window.Action("Orderbook")->trigger();
        book = window.Sheets().ActiveWindow();
        ASSERT_NE(book, orders);
        Focus(window, orders, 0);
    }
    // The window active and the row current, as a click makes them.
    static void Focus(TfrmMain& window, TTableWindow* w, int row) {
        window.Sheets().ActivateWindow(w, true);
        TRavoGridView* grid = TSheets::GridOf(w);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, 0));
    }
    // Every item of a menu and of its submenus.
    static void Walk(QMenu* menu, const std::function<void(QMenu*, QAction*)>& visit) {
        for (QAction* a : menu->actions()) {
            visit(menu, a);
            if (a->menu()) Walk(a->menu(), visit);
        }
    }
    TTableWindow* secs = nullptr;
    TTableWindow* book = nullptr;
    TTableWindow* orders = nullptr;
};

// The letter after the single "&" of a caption; null for none.
QChar Mnemonic(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// Two shown items of the menu on one letter, as "letter: first / second".
QStringList SharedMnemonics(const QList<QAction*>& items) {
    QMap<QChar, QString> seen;
    QStringList shared;
    for (QAction* a : items) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QChar letter = Mnemonic(a->text());
        if (letter.isNull()) continue;
        if (seen.contains(letter))
            shared << QStringLiteral("%1: %2 / %3").arg(letter, seen[letter], a->text());
        else
            seen[letter] = a->text();
    }
    return shared;
}

}  // namespace

TEST_F(ShortcutKeys, NoTwoCommandsOfTheWindowShareAKey) {
    TfrmMain window;
    ASSERT_NO_FATAL_FAILURE(Open(window));
    // Key to what answers it: the window's actions and shortcuts, and the windows' own menus.
    QMap<QString, QSet<QObject*>> owners;
    for (QAction* a : window.findChildren<QAction*>())
        for (const QKeySequence& key : a->shortcuts()) owners[key.toString()].insert(a);
    for (QShortcut* s : window.findChildren<QShortcut*>())
        if (s->isEnabled()) owners[s->key().toString()].insert(s);
    for (TTableWindow* w : {orders, secs, book}) {
        TSheetMenus& menus = window.Sheets().Menus();
        for (QMenu* menu : {menus.HeaderMenu(*w, 0), menus.RowsMenu(*w, 0), menus.WindowMenu(*w)})
            Walk(menu, [&owners](QMenu*, QAction* a) {
                for (const QKeySequence& key : a->shortcuts()) owners[key.toString()].insert(a);
            });
    }
    ASSERT_TRUE(owners.contains("Ctrl+F4"));
    auto* keys = window.findChild<TSharedKeys*>();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->SharedKeys(), QList<QKeySequence>{QKeySequence(Qt::Key_Delete)});
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (it.value().size() < 2) continue;
        const QList<QAction*> sharing = keys->Sharing(QKeySequence(it.key()));
        for (QObject* owner : it.value())
            EXPECT_TRUE(sharing.contains(qobject_cast<QAction*>(owner)))
                << it.key().toStdString() << " also answers " << owner->objectName().toStdString() << " ("
                << owner->metaObject()->className() << ")";
    }
    // The withdrawals that share Delete are enabled one window at a time.
    const QList<QAction*> deletes = keys->Sharing(QKeySequence(Qt::Key_Delete));
    for (TTableWindow* w : {orders, secs, book}) {
        Focus(window, w, 0);
        int enabled = 0;
        for (QAction* a : deletes) enabled += a->isEnabled() && a->isVisible() ? 1 : 0;
        EXPECT_LE(enabled, 1) << w->Code().toStdString();
    }
}

TEST_F(ShortcutKeys, CtrlF4AltZeroAndDeleteEachRunTheirOneCommand) {
    TfrmMain window;
    ASSERT_NO_FATAL_FAILURE(Open(window));
    TTrdTable* table = orders->Table();
    int active = -1;
    for (int r = 0; r < table->GetRecordCount() && active < 0; ++r) {
        table->SetRecNo(r + 1);
        if (table->GetChar("OS") == QLatin1Char('O')) active = r;
    }
    ASSERT_GE(active, 0);
    Focus(window, orders, active);
    ASSERT_TRUE(window.Action("WdOrders")->isEnabled());
    TRavoGridView* grid = TSheets::GridOf(orders);

    QStringList ran;
    window.Actions().OnExecute = [&ran](const QString& name, TTableWindow*) { ran << name; };
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(ran, QStringList{"WdOrders"});
    // Should two withdrawals ever be enabled at once, the one the window offers runs, once.
    window.Action("ReportWd")->setVisible(true);
    window.Action("ReportWd")->setEnabled(true);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(ran, (QStringList{"WdOrders", "WdOrders"}));
    window.Context().SelectRecord();

    // Alt+0 is the window list's, not the sheet bar's.
    bool listed = false;
    AnswerNextModal(
        [&listed](QWidget* dialog) {
            listed = true;
            dialog->close();
        },
        "TdlgGoToWindow");
    QTest::keyClick(grid, Qt::Key_0, Qt::AltModifier);
    EXPECT_TRUE(listed);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Ctrl+F4 closes the window the user is in.
    const int windows = window.SheetList().Active()->Windows().Count();
    QTest::keyClick(grid, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return window.SheetList().Active()->Windows().Count() == windows - 1; }));
    window.EndWork();
}

TEST_F(ShortcutKeys, NoMenuHasTwoItemsOnOneLetterInAnyLanguageOrRole) {
    for (int language : {0, 1, 2}) {
        Translator->Languages().SetIndex(language);
        const std::string in = TLanguages::NameOf(language).toStdString();
        TfrmMain window;
        ASSERT_NO_FATAL_FAILURE(Open(window));
        EXPECT_TRUE(SharedMnemonics(window.menuBar()->actions()).isEmpty())
            << in << ": " << SharedMnemonics(window.menuBar()->actions()).join("; ").toStdString();
        for (const char* role : {"Trader", "FirmManager", "TechAdmin", "CentralBank", "Investor"}) {
            window.Context().RebuildRights(
                true, RightsOf(*AccessManager, AccessManager->FindRole(QString::fromLatin1(role)), ~0u));
            for (TTableWindow* w : {orders, secs, book}) {
                Focus(window, w, 0);
                const auto check = [&](QMenu* menu, QAction*) {
                    const QStringList shared = SharedMnemonics(menu->actions());
                    EXPECT_TRUE(shared.isEmpty())
                        << in << " " << role << " " << menu->title().toStdString() << " "
                        << menu->objectName().toStdString() << ": " << shared.join("; ").toStdString();
                };
                for (QAction* top : window.menuBar()->actions()) {
                    check(top->menu(), nullptr);
                    Walk(top->menu(), [&check](QMenu*, QAction* a) {
                        if (a->menu()) check(a->menu(), a);
                    });
                }
                check(window.Sheets().Menus().RowsMenu(*w, 0), nullptr);
            }
        }
        window.EndWork();
    }
    Translator->Languages().SetIndex(0);
}
