// The main window's actions over a logged-on terminal: browse actions open their tables once,
// take the current row's values, and transaction actions say they can not be sent yet.

#include "shell/main_actions.h"
#include "meta/access_manager.h"
#include "sheets_window_fixture.h"
#include "shell/action_catalogue.h"
#include "shell/main_menu_items.h"
#include "support/message_recorder.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "trading/transactions.h"
#include "views/pager/mdi_pager.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QSet>

#include <set>

namespace {

class MainActions : public TSheetsWindowTest {
protected:
    void SetUp() override {
        TSheetsWindowTest::SetUp();
        SetUpSheets({"A", "B"});
    }
    int Windows() const {
        int n = 0;
        for (int i = 0; i < list.Count(); ++i) n += list.At(i)->Windows().Count();
        return n;
    }
};

}  // namespace

TEST(ActionCatalogue, EveryActionOnceWithTheShortcutsTradersKnow) {
    const auto& all = ActionCatalogue();
    std::set<std::string> names;
    for (const TActionEntry& a : all) {
        EXPECT_TRUE(names.insert(a.Name).second) << a.Name;
        if (a.Kind == TActionKind::Browse && *a.Table) {
            const int kind = TableKindNumber(QString::fromLatin1(a.Table));
            EXPECT_TRUE(kind > 0 || std::string(a.Table) == "FIRMQUOTES") << a.Name << " " << a.Table;
        }
        if (a.Kind == TActionKind::Group) {
            EXPECT_NE(FindActionEntry(a.Table), nullptr) << a.Name;
        }
    }
    EXPECT_EQ(all.size(), 172u);  // with the refresh of the current window and the last results
    const std::pair<const char*, const char*> keys[] = {
        {"OrderFromMenu", "F2"},
        {"NegdealFromMenu", "F3"},
        {"ExtRepoNegdealFromMenu", "F4"},
        {"QuoteFromMenu", "Shift+F3"},
        {"ExtRepoQuoteFromMenu", "Shift+F4"},
        {"WdOrders", "Delete"},
        {"FilterActive", "Ctrl+Space"},
        {"UseValueSets", "Ctrl+Shift+Space"},
        {"Preferences", "Ctrl+O"},
        {"SetupSheets", "Ctrl+B"},
        {"TableFind", "Ctrl+F"},
        {"ExportToFile", "Ctrl+S"},
        {"ExportToClipboard", "Ctrl+Shift+C"},
        {"CopyCell", "Ctrl+C"},
        {"CopyWindow", "Ctrl+N"},
        {"CloseWindow", "Ctrl+F4"},
        {"GoToWindow", "Alt+0"},
        {"NextSheet", "Alt+Right"},
        {"PrevSheet", "Alt+Left"},
        {"BackSheet", "Alt+Backspace"},
        {"FullScreen", "F11"},
        {"ExchangeReports", "F5"},
        {"OrderPacket", "Ctrl+F2"},
        {"SaveToPacket", "Ctrl+Shift+F2"},
        {"TableRefresh", "Ctrl+R"},
    };
    for (const auto& [name, key] : keys) {
        const TActionEntry* a = FindActionEntry(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(QKeySequence(QString::fromLatin1(a->Shortcut)), QKeySequence(QString::fromLatin1(key))) << name;
    }
}

TEST_F(MainActions, BrowseOpensOnceAndBooksTakeTheRow) {
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 7), 0);
    Settle();
    A("Orders")->trigger();
    ASSERT_EQ(Windows(), 1);
    TTableWindow* orders = sheets->ActiveWindow();
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Code(), "ORDERS");

    // The same table again: its window is shown, also from another sheet.
    list.SetActive(list.At(1));
    A("Orders")->trigger();
    EXPECT_EQ(Windows(), 1);
    EXPECT_EQ(list.Active(), list.At(0));
    EXPECT_EQ(sheets->ActiveWindow(), orders);

    // The book of the order's security and board, opened from its row.
    ASSERT_TRUE(orders->Table()->WaitForRead());
    ASSERT_GT(orders->Table()->GetRecordCount(), 0);
    orders->Table()->SetCurrentRow(0);
    orders->Table()->SetRecNo(1);
    const QString security = orders->Table()->GetString("SECCODE");
    const QString board = orders->Table()->GetString("SECBOARD");
    A("Orderbook")->trigger();
    TTableWindow* book = sheets->ActiveWindow();
    ASSERT_NE(book, orders);
    ASSERT_EQ(book->Code(), "ORDERBOOK");
    EXPECT_EQ(book->Table()->Params()->Text("SECCODE"), security);
    EXPECT_EQ(Windows(), 2);
}

TEST_F(MainActions, TransactionsSayTheyCanNotBeSentYetAndGroupsRunTheFirstItemTheSelectionEnables) {
    TMessageRecorder messages;
    A("OrderFromMenu")->trigger();
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains("New Order")) << messages.Messages[0].Text.toStdString();

    QStringList executed;
    actions->OnExecute = [&](const QString& name, TTableWindow*) { executed << name; };
    // As the selection leaves them: every item disabled but the ones a step enables.
    for (QAction* a : actions->List())
        if (a->property("items").toStringList().isEmpty()) a->setEnabled(false);
    A("EditOrder")->setEnabled(true);
    A("EditGroup")->trigger();
    A("WdGroup")->trigger();  // nothing to withdraw
    A("WdQuote")->setEnabled(true);
    A("WdGroup")->trigger();  // the default is off: the first enabled item
    A("WdOrders")->setEnabled(true);
    A("WdGroup")->trigger();  // the default first
    A("WdOrders")->setVisible(false);
    A("WdGroup")->trigger();  // a hidden item is never run
    EXPECT_EQ(executed, (QStringList{"EditOrder", "WdQuote", "WdOrders", "WdQuote"}));
}

// Every name the menus, toolbars, groups, context rules, windows and the transaction table use
// is a command of the catalogue: an unknown name is a command that silently does nothing.
TEST_F(MainActions, EveryActionNameInUseIsACommandOfTheCatalogue) {
    std::vector<std::pair<std::string, QString>> used;  // where, name
    const auto use = [&used](const std::string& where, const QString& name) { used.emplace_back(where, name); };
    const auto useItems = [&use](const std::string& where, const std::vector<const char*>& items) {
        for (const char* item : items)
            if (std::string(item) != "-") use(where, QString::fromLatin1(item).remove(QLatin1Char('>')));
    };
    for (const TMenuItems& m : MainMenuItems()) useItems(m.Name, m.Items);
    for (const TMenuItems& m : MainSubmenuItems()) {
        use("submenu", QString::fromLatin1(m.Name));
        useItems(m.Name, m.Items);
    }
    for (const TToolbarItems& t : MainToolbarItems()) useItems(t.Name, t.Items);
    for (const TActionEntry& a : ActionCatalogue()) {
        if (a.Kind != TActionKind::Group) continue;
        const QStringList items = QString::fromLatin1(a.Items).split(QLatin1Char(','), Qt::SkipEmptyParts);
        ASSERT_FALSE(items.isEmpty()) << a.Name;
        EXPECT_EQ(items.first(), QString::fromLatin1(a.Table)) << a.Name << ": the default comes first";
        for (const QString& item : items) use(a.Name, item);
    }
    // The transaction table, and the other way round: a transaction command has its row.
    QSet<QString> transactions;
    for (int i = 1; i <= TTransactions::Count; ++i) {
        const QString name = QString::fromLatin1(TTransactions::Entry(i).Name);
        if (name.isEmpty()) continue;
        transactions.insert(name);
        use("transaction table", name);
    }
    for (const TActionEntry& a : ActionCatalogue()) {
        if (a.Kind == TActionKind::Execute) {
            EXPECT_TRUE(transactions.contains(QString::fromLatin1(a.Name))) << a.Name << " has no transaction row";
        }
    }
    // What each window offers and runs on Enter.
    for (int kind = 1; kind <= TableKindCount; ++kind) {
        std::unique_ptr<TTrdTable> table = NewPlainTable(kind);
        if (!table) table = NewBookTable(kind);
        if (kind == RefusedTableKind) continue;  // never opened
        ASSERT_NE(table, nullptr) << kind;
        const std::string where = TableKindName(kind).toStdString();
        if (!table->DefaultAction.isEmpty()) use(where, table->DefaultAction);
        for (const QString& name : table->RelatedActions)
            if (name != QLatin1String("-")) use(where, name);
    }
    for (const auto& [where, name] : used)
        EXPECT_NE(FindActionEntry(name.toLatin1().constData()), nullptr) << where << ": " << name.toStdString();

    // The context's rules, through every branch: out of work, each kind of role on every
    // board's methods, and windows of a table and of a book.
    TMainContext context;
    context.SetActionList(actions->List());
    A("Secs")->trigger();
    TTableWindow* secs = sheets->ActiveWindow();
    ASSERT_NE(secs, nullptr);
    ASSERT_TRUE(secs->Table()->WaitForRead());
    secs->Table()->SetCurrentRow(0);
    A("Orderbook")->trigger();
    TTableWindow* book = sheets->ActiveWindow();
    ASSERT_NE(book, secs);
    context.RebuildRights(false, TContextRights());
    for (const char* role : {"Trader", "FirmManager", "TechAdmin", "CentralBank", "Investor"}) {
        context.RebuildRights(true, RightsOf(*AccessManager, AccessManager->FindRole(QString::fromLatin1(role)), ~0u));
        for (TTableWindow* w : {secs, book}) {
            sheets->ActivateWindow(w, false);
            context.SelectWindow(list.Active());
        }
    }
    EXPECT_TRUE(context.UnknownNames().isEmpty()) << context.UnknownNames().join(", ").toStdString();
}

TEST_F(MainActions, SheetAndWindowCommandsActOnTheCurrentSheet) {
    A("Secs")->trigger();
    ASSERT_EQ(Windows(), 1);
    A("CopyWindow")->trigger();
    EXPECT_EQ(list.At(0)->Windows().Count(), 2);
    A("CloseWindow")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list.At(0)->Windows().Count(), 1);
    A("NextSheet")->trigger();
    EXPECT_EQ(list.Active(), list.At(1));
    A("BackSheet")->trigger();
    EXPECT_EQ(list.Active(), list.At(0));
    A("NewSheet")->trigger();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Active(), list.At(2));
}
