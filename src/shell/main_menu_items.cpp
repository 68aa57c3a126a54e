/*
 * Holds what the menu bar, its submenus and the toolbars contain, as static tables of action names
 * that other code can walk and match against the action catalogue. Each accessor builds its vector
 * once, on its first call, and returns a reference that stays valid until the program ends. Menu
 * items use two markers: "-" is a separator, and ">Name" is the submenu whose placeholder action
 * is Name. FindSubmenuItems turns such a bare Name into its entry in the submenu table.
 */
#include "shell/main_menu_items.h"

#include <cstring>

const std::vector<TMenuItems>& MainMenuItems() {
    // A function-local static: C++ initialises it once, on the first call, even when several
    // threads call at once, so every caller shares this one vector.
    static const std::vector<TMenuItems> menus = {
        {"SessionMenu",
         "&Session",
         {"Connect", "ChangePwd", "TransLog", "LastResults", "ServerInfo", "-", "Disconnect", "-", "Quit"}},
        {"ViewMenu",
         "&View",
         {"NewSheet", "NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet", "-", "LargeIcons",
          "FullScreen"}},
        {"ActionMenu",
         "&Actions",
         {">OrdersActions", ">QuotesActions", ">NegdealsActions", ">RecvNegdealsActions", ">ReportsActions",
          ">RecvReportsActions", "-", "RavoTransferNoParams", "SendMessage", "ViewerSendMessage", "-", "OrderPacket",
          "SaveToPacket"}},
        {"TableMenu",
         "&Tables",
         {">TraderTables", ">ViewerTables", "-", "Boards", "SecUniq", "TradeTime", "Firms", "Currs", "BridgeClients"}},
        {"ToolsMenu",
         "Too&ls",
         {"EditValueSets", "UseValueSets", "-", "DesktopLoad", "DesktopSave", "SetupSheets", "-", "Preferences"}},
        {"DataMenu",
         "&Data",
         {"CheckMark", "ExchangeReports", "ProfitCalculator", "ProfitCalculatorC", "-", "FilterActive", "FilterColumn",
          "FilterClear", "-", "TableFind", "CopyCell", "ExportToClipboard", "ExportToFile", "-", "TableRefresh"}},
        {"WinMenu",
         "&Window",
         {"CopyWindow", "MoveToSheet", "-", "TileWindows", "CascadeWindows", "-", "WindowHeaderTop", "WindowHeaderLeft",
          "-", "CloseWindow", "SetupStyles", "-", "GoToWindow"}},
        {"HelpMenu", "&Help", {"HelpContents", "HelpSupport", "-", "HelpAbout"}},
    };
    return menus;
}

// Submenus, each keyed by the name of its placeholder action.
const std::vector<TMenuItems>& MainSubmenuItems() {
    // The captions are empty because a submenu shows its placeholder's caption instead. Each Name
    // here matches a ">Name" item above: six in ActionMenu and two in TableMenu.
    static const std::vector<TMenuItems> submenus = {
        {"OrdersActions",
         "",
         {"OrderFromMenu", "EditOrder", "CopyOrder", "-", "WdOrders", "WdOrdersCondition", "WdOrdersOwn",
          "WdOrdersAll"}},
        {"QuotesActions",
         "",
         {"QuoteFromMenu", "ExtRepoQuoteFromMenu", "EditQuote", "CopyQuote", "-", "WdQuote", "WdQuotesCondition",
          "WdOwnQuotes", "WdAllQuotes"}},
        {"NegdealsActions",
         "",
         {"NegdealFromMenu", "ExtRepoNegdealFromMenu", "NegdealEdit", "NegdealCopy", "-", "NegdealWd",
          "NegdealWdCondition", "NegdealWdOwn", "NegdealWdSent"}},
        {"RecvNegdealsActions",
         "",
         {"NegdealAccept", "NegdealCpEdit", "NegdealReject", "NegdealRejectCondition", "NegdealWdRecv"}},
        {"ReportsActions", "", {"Report", "ReportWd", "ReportWdOwn", "ReportWdAll", "ReportViewSent"}},
        {"RecvReportsActions", "", {"ReportAccept", "ReportViewRecv", "UsTradesAccept"}},
        {"TraderTables",
         "",
         {"Secs",
          "Orderbook",
          "Quotebook",
          "Negdealbook",
          "RepoQuotebook",
          "AllTrades",
          "Indexes",
          "-",
          "Orders",
          "Quotes",
          "SentNegdeals",
          "ReceivedNegdeals",
          "Trades",
          "USTrades",
          "SentReports",
          "ReceivedReports",
          "-",
          "Positions",
          "SecPos",
          "TrdAcc",
          "SecAccountPosAll",
          "Transfers",
          "-",
          "BCMessages",
          "FirmUsers",
          "ClientCodes"}},
        {"ViewerTables",
         "",
         {"Boards", "SecUniq", "Secs", "Orderbook", "TradeTime", "Firms", "Indexes", "Trades", "Currs", "BCMessages"}},
    };
    return submenus;
}

// Linear scan with strcmp, so the argument must be the bare, non-null name, for example
// "OrdersActions" for the item ">OrdersActions". The first match is returned, or null when no
// submenu has that name. The returned pointer stays valid because the table is static and never
// changes.
const TMenuItems* FindSubmenuItems(const char* placeholder) {
    for (const TMenuItems& m : MainSubmenuItems())
        if (std::strcmp(m.Name, placeholder) == 0) return &m;
    return nullptr;
}

// Every toolbar here docks in the top area. Their items are plain action names, with no "-"
// separators and no ">" submenus.
const std::vector<TToolbarItems>& MainToolbarItems() {
    static const std::vector<TToolbarItems> bars = {
        {"StandardToolbar", "Standard", Qt::TopToolBarArea, {"Connect", "Disconnect"}},
        {"ActionsToolbar", "Actions", Qt::TopToolBarArea, {"EnterGroup", "EditGroup", "WdGroup", "SendMessage"}},
        {"ExchangeTablesToolbar", "Exchange Tables", Qt::TopToolBarArea, {"Secs", "OrderbookGroup", "AllTrades"}},
        {"FirmTablesToolbar",
         "Firm Tables",
         Qt::TopToolBarArea,
         {"Orders", "SentNegdeals", "ReceivedNegdeals", "Trades", "USTrades", "Positions", "SecPos", "BCMessages"}},
    };
    return bars;
}
