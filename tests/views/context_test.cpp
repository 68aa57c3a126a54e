// Which actions the selection and the user's rights enable, with the real role catalogue and
// real tables of a logged-on terminal.

#include "core/dobject.h"
#include "meta/access_manager.h"
#include "table_fixture.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/sheets/main_context.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QMap>

#include <memory>

namespace {

class Context : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        roles = ObjectFactory().CreateObject<TAccessManager>();
        ASSERT_TRUE(roles->Init());
        for (const char* name :
             {"OrdersActions", "QuotesActions", "EditOrder", "WdOrders", "CopyOrder", "OrderFromMenu",
              "OrderFromToolbar", "EditQuote", "WdQuote", "WdAllQuotes", "WdOwnQuotes", "Orders", "Quotes",
              "TileWindows", "CloseWindow", "Orderbook", "Quotebook", "TrdAccInfo", "FilterColumn"}) {
            auto a = std::make_unique<QAction>();
            a->setObjectName(QString::fromLatin1(name));
            a->setText(QString::fromLatin1(name) + QStringLiteral(" caption"));
            list.push_back(a.get());
            actions.push_back(std::move(a));
        }
        // Toolbar groups: their items, the default first.
        for (const auto& [name, items] :
             {std::pair{"EnterGroup", "OrderFromToolbar,OrderFromMenu"}, std::pair{"EditGroup", "EditOrder,EditQuote"},
              std::pair{"WdGroup", "WdOrders,WdQuote"}, std::pair{"OrderbookGroup", "Orderbook,Quotebook"}}) {
            auto a = std::make_unique<QAction>();
            a->setObjectName(QString::fromLatin1(name));
            a->setProperty("items", QString::fromLatin1(items).split(QLatin1Char(',')));
            list.push_back(a.get());
            actions.push_back(std::move(a));
        }
        context.SetActionList(list);
    }
    QAction* A(const char* name) const { return context.ActionByName(QString::fromLatin1(name)); }
    void Work(const char* role, uint32_t methods) {
        context.RebuildRights(true, RightsOf(*roles, roles->FindRole(QString::fromLatin1(role)), methods));
    }
    // A sheet with one window of the kind, its first row current.
    TTableWindow* Open(const char* code) {
        sheet = sheets.Add(QString(), "S", true, -1);
        TTableWindow* w = sheet->Windows().Add(QString(), code, nullptr, QRect(), false, true);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        w->Table()->WaitForRead();
        w->Table()->SetCurrentRow(w->Table()->GetRecordCount() > 0 ? 0 : -1);
        context.SelectWindow(sheet);
        return w;
    }

    std::unique_ptr<TAccessManager> roles;
    std::vector<std::unique_ptr<QAction>> actions;
    std::vector<QAction*> list;
    TMainContext context;
    TSheetList sheets;
    TSheetItem* sheet = nullptr;
};

constexpr uint32_t Method(int n) { return 1u << n; }

}  // namespace

TEST_F(Context, AnActiveOrderEnablesEditAndWithdrawForATrader) {
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 7), 0);
    Settle();
    Work("Trader", Method(0));
    EXPECT_TRUE(A("OrdersActions")->isVisible());
    EXPECT_TRUE(A("OrderFromMenu")->isEnabled());
    EXPECT_FALSE(A("EditOrder")->isEnabled()) << "nothing selected yet";

    TTableWindow* orders = Open("ORDERS");
    ASSERT_NE(orders, nullptr);
    ASSERT_GT(orders->Table()->GetRecordCount(), 0);
    EXPECT_TRUE(context.HasTag("Active"));
    EXPECT_TRUE(A("EditOrder")->isEnabled());
    EXPECT_TRUE(A("WdOrders")->isEnabled());
    EXPECT_TRUE(A("CopyOrder")->isEnabled());
    EXPECT_TRUE(A("TrdAccInfo")->isEnabled());
    EXPECT_TRUE(A("CloseWindow")->isEnabled());
    EXPECT_TRUE(A("TileWindows")->isEnabled());
    EXPECT_TRUE(A("Orderbook")->isVisible());
    EXPECT_TRUE(A("Orderbook")->isEnabled()) << "an order row opens its book";

    // No row: the row's actions go, the window's stay.
    orders->Table()->SetCurrentRow(-1);
    context.SelectRecord();
    EXPECT_FALSE(context.HasTag("Active"));
    EXPECT_FALSE(A("EditOrder")->isEnabled());
    EXPECT_FALSE(A("CopyOrder")->isEnabled());
    EXPECT_TRUE(A("CloseWindow")->isEnabled());

    // Without the board's order methods there are no order actions at all.
    Work("Trader", Method(16));
    context.SelectRecord();
    EXPECT_FALSE(A("EditOrder")->isVisible());
    EXPECT_FALSE(A("OrdersActions")->isVisible());
}

TEST_F(Context, RolesDecideWhatShows) {
    struct Case {
        const char* role;
        uint32_t methods;
        const char* kind;
        const char* action;
        bool visible, enabled;
    };
    const Case cases[] = {
        // An inspector reads the classic menu and sends nothing.
        {"CentralBank", Method(0), "ORDERS", "EditOrder", false, false},
        {"CentralBank", Method(0), "ORDERS", "OrdersActions", false, false},
        {"CentralBank", Method(0), "ORDERS", "Orders", true, true},
        // Withdrawing every firm's quotes belongs to the exchange's own roles.
        {"Trader", Method(16), "QUOTES", "WdAllQuotes", false, false},
        {"Makler", Method(16), "QUOTES", "WdAllQuotes", true, true},
        {"Makler", Method(16), "ORDERS", "WdAllQuotes", true, false},
        {"Trader", Method(16), "QUOTES", "WdOwnQuotes", true, true},
        // Investors see tables but no firm tables.
        {"Investor", Method(0), "SECS", "Orders", false, false},
    };
    for (const Case& c : cases) {
        sheets.Clear();
        Work(c.role, c.methods);
        Open(c.kind);
        const QString what = QStringLiteral("%1 %2 %3").arg(c.role, c.kind, c.action);
        EXPECT_EQ(A(c.action)->isVisible(), c.visible) << what.toStdString();
        EXPECT_EQ(A(c.action)->isEnabled(), c.enabled) << what.toStdString();
    }
}

TEST_F(Context, OutOfWorkTheTradingMenusAreHidden) {
    Work("Trader", Method(0));
    EXPECT_TRUE(A("OrdersActions")->isVisible());
    context.RebuildRights(false, TContextRights());
    EXPECT_FALSE(A("OrdersActions")->isVisible());
    EXPECT_FALSE(A("OrderFromMenu")->isEnabled());
}

// The toolbar's group buttons are what their items are: an investor's log-on hides them, the next
// trader's shows them again, and on an active order each runs the item the menu and keys run. The
// caption stays the group's own (the buttons keep their width under the mouse); the tip names the item.
TEST_F(Context, GroupsFollowTheirItemAndALogOnStartsFromNothingOfTheLastUser) {
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 7), 0);
    Settle();
    Work("Investor", Method(0));
    for (const char* name : {"EnterGroup", "EditGroup", "WdGroup", "Orders", "OrdersActions"})
        EXPECT_FALSE(A(name)->isVisible()) << name;

    Work("Trader", Method(0));
    context.SelectSheet(nullptr);  // the sheets come up
    for (const char* name : {"EnterGroup", "EditGroup", "WdGroup", "OrderbookGroup", "Orders", "OrdersActions"})
        EXPECT_TRUE(A(name)->isVisible()) << name;
    EXPECT_TRUE(A("Orders")->isEnabled());
    EXPECT_FALSE(A("EditGroup")->isEnabled()) << "no row yet";

    QMap<QString, QString> captions;
    for (const char* name : {"EnterGroup", "EditGroup", "WdGroup", "OrderbookGroup"}) captions[name] = A(name)->text();
    TTableWindow* orders = Open("ORDERS");
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(context.HasTag("Active"));
    struct Case {
        const char* group;
        const char* item;
    };
    // An order row has no "Orders" tag: the toolbar's entry is the menu's (F2).
    for (const Case& c : {Case{"EnterGroup", "OrderFromMenu"}, Case{"EditGroup", "EditOrder"},
                          Case{"WdGroup", "WdOrders"}, Case{"OrderbookGroup", "Orderbook"}}) {
        QAction* group = A(c.group);
        EXPECT_TRUE(group->isEnabled()) << c.group;
        EXPECT_EQ(group->property("current").toString(), c.item) << c.group;
        EXPECT_EQ(group->text(), captions[c.group]) << c.group;
        EXPECT_EQ(group->toolTip(), A(c.item)->toolTip()) << c.group;
    }

    // Without a row the row's groups go grey but stay in place.
    orders->Table()->SetCurrentRow(-1);
    context.SelectRecord();
    EXPECT_FALSE(A("EditGroup")->isEnabled());
    EXPECT_TRUE(A("EditGroup")->isVisible());
    EXPECT_FALSE(A("WdGroup")->isEnabled());
    EXPECT_TRUE(A("EnterGroup")->isEnabled()) << "a new order needs no row";

    // The end of work leaves every group disabled.
    context.RebuildRights(false, TContextRights());
    for (const char* name : {"EnterGroup", "EditGroup", "WdGroup", "OrderbookGroup"})
        EXPECT_FALSE(A(name)->isEnabled()) << name;
}
