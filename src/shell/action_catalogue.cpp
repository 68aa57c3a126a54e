#include "shell/action_catalogue.h"

#include <cstring>

namespace {

constexpr TActionKind S = TActionKind::Simple, M = TActionKind::Menu, B = TActionKind::Browse, X = TActionKind::Execute,
                      G = TActionKind::Group;

const char* const Book = "SECBOARD=%SECBOARD;SECCODE=%SECCODE";
// A new order takes the row's side too, where the row has one.
const char* const OrderFromRow = "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL";
// What the transaction actions take from the row they act on.
const char* const OrderRow = "ORDERNO=%ORDERNO;SECBOARD=%SECBOARD;SECCODE=%SECCODE";
const char* const QuoteRow =
    "QUOTENO=%QUOTENO;SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL;PRICE=%PRICE;QUANTITY=%QUANTITY;"
    "SETTLECODE=%SETTLECODE";
const char* const DealRow =
    "DEALNO=%DEALNO;SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL;CPFIRMID=%CPFIRMID;PRICE=%PRICE;"
    "QUANTITY=%QUANTITY;SETTLECODE=%SETTLECODE;ACCOUNT=%ACCOUNT;MATCHREF=%MATCHREF";
const char* const ReportRow = "TRADENO=%TRADENO;BUYSELL=%BUYSELL;REPORTNO=%REPORTNO";

}  // namespace

const std::vector<TActionEntry>& ActionCatalogue() {
    static const std::vector<TActionEntry> catalogue = {
        // Session.
        {"Connect", "Session", "&Log On...", "", S, "", ""},
        {"Disconnect", "Session", "Log &Off", "", S, "", ""},
        {"TransLog", "Session", "&Transaction Log", "", B, "TRANSLOG", ""},
        {"LastResults", "Session", "Last &Results", "", S, "", ""},
        {"ServerInfo", "Session", "Connection &Information...", "", S, "", ""},
        {"Quit", "Session", "E&xit", "", S, "", ""},
        // View.
        {"NewSheet", "View", "&New Sheet", "", S, "", ""},
        {"SetupToolbars", "View", "&Toolbars...", "", S, "", ""},
        {"NextSheet", "View", "Next Sheet", "Alt+Right", S, "", ""},
        {"PrevSheet", "View", "Previous Sheet", "Alt+Left", S, "", ""},
        {"FirstSheet", "View", "First Sheet", "Alt+Home", S, "", ""},
        {"LastSheet", "View", "Last Sheet", "Alt+End", S, "", ""},
        {"BackSheet", "View", "Return to Previous Sheet", "Alt+Backspace", S, "", ""},
        {"FullScreen", "View", "&Full Screen", "F11", S, "", ""},
        {"FullScreenMinimize", "View", "Minimize", "", S, "", ""},
        {"FullScreenRestore", "View", "Restore", "", S, "", ""},
        {"FullScreenClose", "View", "Close", "", S, "", ""},
        {"LargeIcons", "View", "&Large Icons", "", S, "", ""},
        // Tools.
        {"Preferences", "Tools", "&Options...", "Ctrl+O", S, "", ""},
        {"SetupSheets", "Tools", "Setup &Sheets...", "Ctrl+B", S, "", ""},
        {"DesktopLoad", "Tools", "&Load Desktop...", "", S, "", ""},
        {"DesktopSave", "Tools", "Sa&ve Desktop...", "", S, "", ""},
        {"EditValueSets", "Tools", "&Data Sets...", "", S, "", ""},
        {"UseValueSets", "Tools", "&Apply Data Sets", "Ctrl+Shift+Space", S, "", ""},
        // Data.
        {"FilterActive", "Data", "Filter &Active", "Ctrl+Space", S, "", ""},
        {"FilterBuilder", "Data", "Filter &Builder...", "", S, "", ""},
        {"FilterColumn", "Data", "&Column Filter...", "", S, "", ""},
        {"FilterClear", "Data", "C&lear Filters", "", S, "", ""},
        {"TableFind", "Data", "&Find...", "Ctrl+F", S, "", ""},
        {"SecFind", "Data", "Find &Security", "", S, "", ""},
        {"ExportToFile", "Data", "&Export to File...", "Ctrl+S", S, "", ""},
        {"ExportToClipboard", "Data", "Copy &Table", "Ctrl+Shift+C", S, "", ""},
        {"CopyCell", "Data", "&Copy", "Ctrl+C", S, "", ""},
        {"CheckMark", "Data", "Check &Mark", "", S, "", ""},
        {"ExchangeReports", "Data", "Exchange &Reports...", "F5", S, "", ""},
        {"ProfitCalculator", "Data", "&Profit Calculator...", "", S, "", ""},
        {"ProfitCalculatorC", "Data", "Profit Calculator (&Coupons)...", "", S, "", ""},
        // Window.
        {"SetupStyles", "Window", "&Properties...", "", S, "", ""},
        {"CopyWindow", "Window", "&New Window", "Ctrl+N", S, "", ""},
        {"GoToWindow", "Window", "&Go To Window...", "Alt+0", S, "", ""},
        {"CloseWindow", "Window", "&Close", "Ctrl+F4", S, "", ""},
        {"TileWindows", "Window", "&Tile", "", S, "", ""},
        {"CascadeWindows", "Window", "C&ascade", "", S, "", ""},
        {"WindowHeaderTop", "Window", "Caption at the &Top", "", S, "", ""},
        {"WindowHeaderLeft", "Window", "Caption at the &Left", "", S, "", ""},
        {"MoveToSheet", "Window", "&Move to Sheet", "", S, "", ""},
        // Grid.
        {"SortAscending", "Grid", "Sort Ascending", "", S, "", ""},
        {"SortDesceding", "Grid", "Sort Desceding", "", S, "", ""},
        {"SortNothing", "Grid", "Do not Sort", "", S, "", ""},
        {"HeaderColumnFilter", "Grid", "Column Filter...", "", S, "", ""},
        {"ColumnsFitAll", "Grid", "Fit Columns to Width", "", S, "", ""},
        {"EditColumns", "Grid", "Columns...", "", S, "", ""},
        // Help.
        {"HelpContents", "Help", "&Contents", "F1", S, "", ""},
        {"HelpSupport", "Help", "Technical &Support", "", S, "", ""},
        {"HelpAbout", "Help", "&About...", "", S, "", ""},
        // The role-dependent menus.
        {"TraderActions", "Menu", "&Actions", "", M, "", ""},
        {"TraderTables", "Menu", "&Tables", "", M, "", ""},
        {"ViewerTables", "Menu", "&Tables", "", M, "", ""},
        {"OrdersActions", "Menu", "&Orders", "", M, "", ""},
        {"QuotesActions", "Menu", "&Quotes", "", M, "", ""},
        {"NegdealsActions", "Menu", "&Negotiated Deals", "", M, "", ""},
        {"RecvNegdealsActions", "Menu", "&Received Negotiated Deals", "", M, "", ""},
        {"ReportsActions", "Menu", "Re&ports", "", M, "", ""},
        {"RecvReportsActions", "Menu", "Recei&ved Reports", "", M, "", ""},
        {"ClearingActions", "Menu", "&Clearing", "", M, "", ""},
        // Tables.
        {"Secs", "Tables", "&Securities", "", B, "SECS", ""},
        {"AllTrades", "Tables", "&All Trades", "", B, "ALLTRADES", ""},
        {"Orders", "Tables", "&Orders", "", B, "ORDERS", ""},
        {"Trades", "Tables", "&Trades", "", B, "TRADES", ""},
        {"SecTrades", "Tables", "Trades of the &Deal", "", B, "TRADES", ""},
        {"USTrades", "Tables", "&Unsettled Trades", "", B, "USTRADES", ""},
        {"SentNegdeals", "Tables", "Sent &Negotiated Deals", "", B, "SENTNEGDEALS", ""},
        {"ReceivedNegdeals", "Tables", "&Received Negotiated Deals", "", B, "RECEIVEDNEGDEALS", ""},
        {"Quotes", "Tables", "&Quotes", "", B, "QUOTES", ""},
        {"FirmQuotes", "Tables", "&Firm Quotes", "", B, "FIRMQUOTES", ""},
        {"SentReports", "Tables", "Sent Re&ports", "", B, "SENTREPORTS", ""},
        {"ReceivedReports", "Tables", "Recei&ved Reports", "", B, "RECEIVEDREPORTS", ""},
        {"Positions", "Tables", "Positions by &Money", "", B, "POSITIONS", ""},
        {"SecPos", "Tables", "Positions by Se&curities", "", B, "SECPOS", ""},
        {"TrdAcc", "Tables", "Trading &Accounts", "", B, "TRDACC", ""},
        {"SecAccountPosAll", "Tables", "Positions on Trading Accounts", "", B, "SECACCOUNTPOS",
         "ACCOUNT=%ACCOUNT;SECCODE=%SECCODE;FIRMID=%%FIRMID"},
        {"Transfers", "Tables", "Asset &Withdrawals", "", B, "TRANSFERS", ""},
        {"ClientCodes", "Tables", "&Client Codes", "", B, "CLIENTCODES", ""},
        {"FirmUsers", "Tables", "&Users of the Firm", "", B, "USERS", ""},
        {"BCMessages", "Tables", "&Messages", "", B, "BCMESSAGES", ""},
        {"Boards", "Tables", "&Boards", "", B, "BOARDS", ""},
        {"SecUniq", "Tables", "&Description of Securities", "", B, "SECUNIQ", ""},
        {"TradeTime", "Tables", "Trading &Schedule", "", B, "TRADETIME", ""},
        {"Firms", "Tables", "&Firms", "", B, "FIRMS", ""},
        {"Indexes", "Tables", "&Indexes", "", B, "INDEXES", ""},
        {"Currs", "Tables", "Currency &Rates", "", B, "CURRENCY", ""},
        {"BridgeClients", "Tables", "&Direct Access Clients", "", B, "BRIDGE_CLIENTS", ""},
        {"UsTerminate", "Tables", "Terminate the Unsettled Trade", "", B, "",
         "TRADENO=%TRADENO;BUYSELL=%BUYSELL;SECBOARD=%SECBOARD;SECCODE=%SECCODE;ACCOUNT=%ACCOUNT;PRICE=%PRICE;"
         "QUANTITY=%QUANTITY"},
        {"UsCorrection", "Tables", "Correct the Unsettled Trade", "", B, "",
         "TRADENO=%TRADENO;BUYSELL=%BUYSELL;SECBOARD=%SECBOARD;SECCODE=%SECCODE;ACCOUNT=%ACCOUNT;PRICE=%PRICE;"
         "QUANTITY=%QUANTITY"},
        // Books.
        {"Orderbook", "Tables.Books", "Order &Book", "", B, "ORDERBOOK", Book},
        {"Quotebook", "Tables.Books", "&Quote Book", "", B, "QUOTEBOOK", Book},
        {"RepoQuotebook", "Tables.Books", "&Repo Quote Book", "", B, "REPOQUOTEBOOK", "BOARDID=%SECBOARD"},
        {"Negdealbook", "Tables.Books", "&Negotiated Deal Book", "", B, "NEGDEALBOOK", Book},
        {"RepoNegdealbook", "Tables.Books", "Repo Negotiated Deal Book", "", B, "REPONEGDEALBOOK", ""},
        // Transactions.
        {"SaveToPacket", "Action", "Save to &Packet", "Ctrl+Shift+F2", X, "", ""},
        {"SaveAllToPacket", "Action", "Save &All to Packet", "Ctrl+Shift+F3", X, "", ""},
        {"OrderPacket", "Action", "Order Pac&ket...", "Ctrl+F2", X, "", ""},
        {"SendMessage", "Action.Message", "Send &Message...", "", X, "", ""},
        {"ViewerSendMessage", "Action.Message", "Send &Message...", "", X, "", ""},
        {"ViewMessage", "Action.Message", "&View Message", "", X, "", ""},
        {"ChangePwd", "Action", "Change &Password...", "", X, "", ""},
        {"RavoTransferSec", "Action.Transfer", "Withdraw the &Security...", "", X, "", ""},
        {"RavoTransferNoParams", "Action.Transfer", "Asset &Withdrawal...", "", X, "", ""},
        {"TrdAccInfo", "Query", "Trading Account &Information...", "", X, "", "ACCOUNT=%ACCOUNT;SECCODE=%SECCODE"},
        {"TransDetails", "Query", "Transaction &Details...", "", X, "",
         "TRANSNO=%TRANSNO;SENT=%SENT;ACTION=%ACTION;PARAMETERS=%PARAMETERS;STATUS=%STATUS;REPLY=%REPLY"},
        // Orders.
        {"OrderFromMenu", "Action.Orders", "&New Order...", "F2", X, "", OrderFromRow},
        {"OrderFromToolbar", "Action.Orders", "New Order", "", X, "", OrderFromRow},
        {"OrderBuy", "Action.Orders", "&Buy...", "", X, "", "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=B"},
        {"OrderSell", "Action.Orders", "&Sell...", "", X, "", "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=S"},
        {"EditOrder", "Action.Orders", "&Edit Order...", "", X, "", OrderRow},
        {"CopyOrder", "Action.Orders", "&Copy Order...", "", X, "", OrderRow},
        {"WdOrders", "Action.Orders", "&Withdraw Order", "Delete", X, "", "ORDERNO=%ORDERNO"},
        {"WdOrdersOB", "Action.Orders", "&Withdraw Order", "Delete", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL;PRICE=%PRICE;TRADERID=%%USERID"},
        {"WdOrdersCondition", "Action.Orders", "Withdraw Orders by &Condition...", "", X, "", ""},
        {"WdOrdersOwn", "Action.Orders", "Withdraw &Own Orders", "", X, "", "TRADERID=%%USERID"},
        {"WdOrdersAll", "Action.Orders", "Withdraw &All Orders", "", X, "", "FIRMID=%%FIRMID"},
        {"WdOrdersSecs", "Action.Orders", "Withdraw Orders of the &Security", "", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;TRADERID=%%USERID"},
        // Quotes.
        {"QuoteFromMenu", "Actions.Quotes", "&New Quote...", "Shift+F3", X, "", Book},
        {"QuoteFromBook", "Actions.Quotes", "Quote from the &Book...", "", X, "", ""},
        {"ExtRepoQuoteFromMenu", "Actions.Quotes", "New &Repo Quote...", "Shift+F4", X, "", Book},
        {"ExtRepoQuoteFromBook", "Actions.Quotes", "Repo Quote from the Book...", "", X, "", ""},
        {"EditQuote", "Actions.Quotes", "&Edit Quote...", "", X, "", QuoteRow},
        {"CopyQuote", "Actions.Quotes", "&Copy Quote...", "", X, "", QuoteRow},
        {"WdQuote", "Actions.Quotes", "&Withdraw Quote", "", X, "", "QUOTENO=%QUOTENO"},
        {"WdQuoteQB", "Actions.Quotes", "&Withdraw Quote", "", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL"},
        {"WdQuotesCondition", "Actions.Quotes", "Withdraw Quotes by &Condition...", "", X, "", ""},
        {"WdOwnQuotes", "Actions.Quotes", "Withdraw &Own Quotes", "", X, "", ""},
        {"WdAllQuotes", "Actions.Quotes", "Withdraw &All Quotes", "", X, "", "FIRMID=%%FIRMID"},
        // Negotiated deals.
        {"NegdealFromMenu", "Actions.Negdeals", "&New Negotiated Deal...", "F3", X, "", Book},
        {"NegdealFromToolbar", "Actions.Negdeals", "New Negotiated Deal", "", X, "", Book},
        {"NegdealBuy", "Actions.Negdeals", "&Buy...", "", X, "", "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=B"},
        {"NegdealSell", "Actions.Negdeals", "&Sell...", "", X, "", "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=S"},
        {"ExtRepoNegdealFromMenu", "Actions.Negdeals", "New &Repo Deal...", "F4", X, "", Book},
        {"ExtRepoNegdealFromToolbar", "Actions.Negdeals", "New Repo Deal", "", X, "", Book},
        {"ExtRepoNegdealUsTrades", "Actions.Negdeals", "Repo Deal from the Unsettled Trade...", "", X, "", ""},
        {"ExtRepoNegdealBuy", "Actions.Negdeals", "Repo &Buy...", "", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=B"},
        {"ExtRepoNegdealSell", "Actions.Negdeals", "Repo &Sell...", "", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=S"},
        {"NegdealEdit", "Actions.Negdeals", "&Edit Deal...", "", X, "", DealRow},
        {"NegdealCopy", "Actions.Negdeals", "&Copy Deal...", "", X, "", DealRow},
        {"NegdealWd", "Actions.Negdeals", "&Withdraw Deal", "", X, "", "DEALNO=%DEALNO"},
        {"NegdealWdNB", "Actions.Negdeals", "&Withdraw Deal", "Delete", X, "", ""},
        {"NegdealWdCondition", "Actions.Negdeals", "Withdraw Deals by &Condition...", "", X, "", ""},
        {"NegdealWdOwn", "Actions.Negdeals", "Withdraw &Own Deals", "", X, "", "USR_ID=%%USERID"},
        {"NegdealWdSent", "Actions.Negdeals", "Withdraw All &Sent Deals", "", X, "", ""},
        {"NegdealWdSecs", "Actions.Negdeals", "Withdraw Deals of the Securit&y", "", X, "", Book},
        {"NegdealAccept", "Actions.Negdeals", "&Accept Deal...", "", X, "", DealRow},
        {"NegdealCpEdit", "Actions.Negdeals", "Accept with &Changes...", "", X, "", DealRow},
        {"NegdealReject", "Actions.Negdeals", "&Reject Deal", "", X, "", "DEALNO=%DEALNO"},
        {"NegdealRejectCondition", "Actions.Negdeals", "Reject Deals by Con&dition...", "", X, "", ""},
        {"NegdealWdRecv", "Actions.Negdeals", "Reject All Recei&ved Deals", "", X, "", ""},
        {"AcceptPacket", "Actions.Negdeals", "Accept from &Packet...", "", X, "", ""},
        // Reports.
        {"Report", "Action.Reports", "&New Report...", "", X, "", ReportRow},
        {"ReportWd", "Action.Reports", "&Withdraw Report", "Delete", X, "", "REPORTNO=%REPORTNO"},
        {"ReportWdOwn", "Action.Reports", "Withdraw &Own Reports", "", X, "", ""},
        {"ReportWdAll", "Action.Reports", "Withdraw &All Reports", "", X, "", ""},
        {"ReportViewSent", "Action.Reports", "&View Sent Report...", "", X, "", ""},
        {"ReportViewRecv", "Action.Reports", "View &Received Report...", "", X, "", ""},
        {"ReportAccept", "Action.Reports", "&Accept Report...", "", X, "", ReportRow},
        {"UsTradesAccept", "Action.Reports", "Accept the &Counterparty's Report...", "", X, "", ReportRow},
        // Groups: one toolbar button each, running its current item.
        {"OrderbookGroup", "Groups", "Order Book", "", G, "Orderbook", ""},
        {"ReportAcceptGroup", "Groups", "Accept Report", "", G, "ReportAccept", ""},
        {"EnterGroup", "Groups", "Enter", "", G, "OrderFromToolbar", ""},
        {"EditGroup", "Groups", "Edit", "", G, "EditOrder", ""},
        {"WdGroup", "Groups", "Withdraw", "", G, "WdOrders", ""},
        {"NegdealGroup", "Groups", "Negotiated Deal", "", G, "NegdealFromToolbar", ""},
        {"QuoteFromBookGroup", "Groups", "Quote from the Book", "", G, "QuoteFromBook", ""},
    };
    return catalogue;
}

const TActionEntry* FindActionEntry(const char* name) {
    for (const TActionEntry& a : ActionCatalogue())
        if (std::strcmp(a.Name, name) == 0) return &a;
    return nullptr;
}
