/*
 * A static table of the shell's actions, with lookups over it. ActionCatalogue builds one row per
 * action, once: name, category, caption, shortcut, kind, a table or default item, and a parameter
 * template; Group rows also list their items. FindActionEntry finds a row by name, and
 * ActionParamsOf splits a row's template into name and value pairs. ActionImageIndex maps an
 * action name to a picture index from a second table kept apart from the catalogue. All lookups
 * are linear scans comparing names exactly, and a name missing from a table yields nullptr or -1.
 */
#include "shell/action_catalogue.h"

#include "tables/trd_table.h"

#include <cstring>
#include <utility>

namespace {

// One-letter aliases for the TActionKind values so each catalogue row fits on a line: S Simple, M
// Menu, B Browse, X Execute, G Group. They are local to this file.
constexpr TActionKind S = TActionKind::Simple, M = TActionKind::Menu, B = TActionKind::Browse, X = TActionKind::Execute,
                      G = TActionKind::Group;

// Each item pairs a parameter name with a placeholder written as % and a column name;
// ActionParamsOf splits this into (SECBOARD, %SECBOARD) and (SECCODE, %SECCODE). Shared by
// Orderbook, Quotebook, Negdealbook, QuoteFromMenu, ExtRepoQuoteFromMenu, NegdealFromMenu,
// NegdealFromToolbar, ExtRepoNegdealFromMenu, ExtRepoNegdealFromToolbar and NegdealWdSecs.
const char* const Book = "SECBOARD=%SECBOARD;SECCODE=%SECCODE";
// A new order takes the row's side too, where the row has one.
const char* const OrderFromRow = "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL";
// What the transaction actions take from the row they act on.
const char* const OrderRow = "ORDERNO=%ORDERNO;SECBOARD=%SECBOARD;SECCODE=%SECCODE";
// Seven items, shared by EditQuote and CopyQuote. The withdraw rows carry less: WdQuote only
// QUOTENO, and WdQuoteQB the board, code and side.
const char* const QuoteRow =
    "QUOTENO=%QUOTENO;SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL;PRICE=%PRICE;QUANTITY=%QUANTITY;"
    "SETTLECODE=%SETTLECODE";
// Ten items, shared by NegdealEdit, NegdealCopy, NegdealAccept and NegdealCpEdit, so editing,
// copying and both ways of accepting take the same columns; NegdealWd and NegdealReject carry only
// DEALNO.
const char* const DealRow =
    "DEALNO=%DEALNO;SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL;CPFIRMID=%CPFIRMID;PRICE=%PRICE;"
    "QUANTITY=%QUANTITY;SETTLECODE=%SETTLECODE;ACCOUNT=%ACCOUNT;MATCHREF=%MATCHREF";
// Three items, shared by Report, ReportAccept and UsTradesAccept; ReportWd carries only REPORTNO.
const char* const ReportRow = "TRADENO=%TRADENO;BUYSELL=%BUYSELL;REPORTNO=%REPORTNO";
// A termination or correction takes the whole trade: its account, counterparty, amount and code.
const char* const UsTradeRow =
    "TRADENO=%TRADENO;BUYSELL=%BUYSELL;SECBOARD=%SECBOARD;SECCODE=%SECCODE;ACCOUNT=%ACCOUNT;PRICE=%PRICE;"
    "QUANTITY=%QUANTITY;TRDACCID=%TRDACCID;CPFIRM=%CPFIRM;VALUE=%VALUE;VALUE_ACCINT=%VALUE_ACCINT;"
    "ACCRUEDINT=%ACCRUEDINT;SETTLECODE=%SETTLECODE;CLIENTCODE=%CLIENTCODE;BROKERREF=%BROKERREF";

}  // namespace

// Each row is, in order: name, category, caption, shortcut, kind, a sixth field, the parameter
// template and, on Group rows only, the item list. In the rows shown, the sixth field holds a
// table name on Browse rows, such as ORDERS for Orders, and the default item on Group rows; it is
// empty on all others. Several rows share a shortcut, such as Delete for WdOrders, WdOrdersOB,
// NegdealWdNB and ReportWd. Two rows may browse the same table, as Trades and SecTrades both do
// with TRADES.
const std::vector<TActionEntry>& ActionCatalogue() {
    // A function-local static: C++ runs its initialiser once, on the first call, even with
    // concurrent first callers, and nothing changes it afterwards. Group rows name their items in
    // one comma-separated string. In every group the default is the first item, for example
    // OrderFromToolbar for EnterGroup, and every listed item names a row of this table.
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
        {"FilterColumn", "Data", "Column Fil&ter...", "", S, "", ""},
        {"FilterClear", "Data", "C&lear Filters", "", S, "", ""},
        {"TableFind", "Data", "&Find...", "Ctrl+F", S, "", ""},
        {"SecFind", "Data", "Find &Security", "", S, "", ""},
        {"ExportToFile", "Data", "&Export to File...", "Ctrl+S", S, "", ""},
        {"ExportToClipboard", "Data", "Cop&y Table", "Ctrl+Shift+C", S, "", ""},
        {"CopyCell", "Data", "&Copy", "Ctrl+C", S, "", ""},
        {"CheckMark", "Data", "Check &Mark", "", S, "", ""},
        {"ExchangeReports", "Data", "Exchange &Reports...", "F5", S, "", ""},
        {"ProfitCalculator", "Data", "&Profit Calculator...", "", S, "", ""},
        {"ProfitCalculatorC", "Data", "Profit Calculator (Co&upons)...", "", S, "", ""},
        {"TableRefresh", "Data", "Refres&h", "Ctrl+R", S, "", ""},
        // Window.
        {"SetupStyles", "Window", "&Properties...", "", S, "", ""},
        {"CopyWindow", "Window", "&New Window", "Ctrl+N", S, "", ""},
        {"GoToWindow", "Window", "&Go To Window...", "Alt+0", S, "", ""},
        {"CloseWindow", "Window", "&Close", "Ctrl+F4", S, "", ""},
        {"TileWindows", "Window", "&Tile", "", S, "", ""},
        {"CascadeWindows", "Window", "C&ascade", "", S, "", ""},
        {"WindowHeaderTop", "Window", "Caption at the T&op", "", S, "", ""},
        {"WindowHeaderLeft", "Window", "Caption at the &Left", "", S, "", ""},
        {"MoveToSheet", "Window", "&Move to Sheet", "", S, "", ""},
        // Grid.
        {"SortAscending", "Grid", "Sort Ascending", "", S, "", ""},
        {"SortDesceding", "Grid", "Sort Descending", "", S, "", ""},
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
        {"TrdAcc", "Tables", "Tra&ding Accounts", "", B, "TRDACC", ""},
        {"SecAccountPosAll", "Tables", "Positions on Tradin&g Accounts", "", B, "SECACCOUNTPOS",
         "ACCOUNT=%ACCOUNT;SECCODE=%SECCODE;FIRMID=%%FIRMID"},
        {"Transfers", "Tables", "Asset &Withdrawals", "", B, "TRANSFERS", ""},
        {"ClientCodes", "Tables", "C&lient Codes", "", B, "CLIENTCODES", ""},
        {"FirmUsers", "Tables", "Users of the &Firm", "", B, "USERS", ""},
        {"BCMessages", "Tables", "M&essages", "", B, "BCMESSAGES", ""},
        {"Boards", "Tables", "B&oards", "", B, "BOARDS", ""},
        {"SecUniq", "Tables", "&Description of Securities", "", B, "SECUNIQ", ""},
        {"TradeTime", "Tables", "Trading Sc&hedule", "", B, "TRADETIME", ""},
        {"Firms", "Tables", "&Firms", "", B, "FIRMS", ""},
        {"Indexes", "Tables", "&Indexes", "", B, "INDEXES", ""},
        {"Currs", "Tables", "Currency &Rates", "", B, "CURRENCY", ""},
        {"BridgeClients", "Tables", "Direct &Access Clients", "", B, "BRIDGE_CLIENTS", ""},
        {"UsTerminate", "Tables", "Terminate the Unsettled Trade...", "", S, "", UsTradeRow},
        {"UsCorrection", "Tables", "Correct the Unsettled Trade...", "", S, "", UsTradeRow},
        // Books.
        {"Orderbook", "Tables.Books", "Order &Book", "", B, "ORDERBOOK", Book},
        {"Quotebook", "Tables.Books", "Quote &Book", "", B, "QUOTEBOOK", Book},
        {"RepoQuotebook", "Tables.Books", "Repo Quote &Book", "", B, "REPOQUOTEBOOK", "BOARDID=%SECBOARD"},
        {"Negdealbook", "Tables.Books", "Negotiated Deal &Book", "", B, "NEGDEALBOOK", Book},
        {"RepoNegdealbook", "Tables.Books", "Repo Negotiated Deal &Book", "", B, "REPONEGDEALBOOK", ""},
        // Transactions.
        // Saving rows to packets is no transaction: the main actions bind it themselves.
        {"SaveToPacket", "Action", "&Save to Packet", "Ctrl+Shift+F2", S, "", ""},
        {"SaveAllToPacket", "Action", "Save &All to Packet", "Ctrl+Shift+F3", S, "", ""},
        {"OrderPacket", "Action", "Order Pac&ket...", "Ctrl+F2", X, "", ""},
        {"SendMessage", "Action.Message", "Send &Message...", "", X, "", "FROMUSER=%FROMUSER"},
        {"ViewerSendMessage", "Action.Message", "Send &Message...", "", X, "", "FROMUSER=%FROMUSER"},
        {"ViewMessage", "Action.Message", "&View Message", "", X, "", "VER=%VER"},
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
        {"CopyOrder", "Action.Orders", "Co&py Order...", "", X, "", OrderRow},
        {"WdOrders", "Action.Orders", "&Withdraw Order", "Delete", X, "", "ORDERNO=%ORDERNO"},
        {"WdOrdersOB", "Action.Orders", "&Withdraw Order", "Delete", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL;PRICE=%PRICE;TRADERID=%%USERID"},
        {"WdOrdersCondition", "Action.Orders", "Withdraw Orders by Con&dition...", "", X, "", ""},
        {"WdOrdersOwn", "Action.Orders", "Withdraw &Own Orders", "", X, "", "TRADERID=%%USERID"},
        {"WdOrdersAll", "Action.Orders", "Withdraw &All Orders", "", X, "", "FIRMID=%%FIRMID"},
        {"WdOrdersSecs", "Action.Orders", "Withdraw Orders of the &Security", "", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;TRADERID=%%USERID"},
        // Quotes.
        {"QuoteFromMenu", "Actions.Quotes", "&New Quote...", "Shift+F3", X, "", Book},
        {"QuoteFromBook", "Actions.Quotes", "&Quote from the Book...", "", X, "", ""},
        {"ExtRepoQuoteFromMenu", "Actions.Quotes", "New &Repo Quote...", "Shift+F4", X, "", Book},
        {"ExtRepoQuoteFromBook", "Actions.Quotes", "Repo Quote from the Book...", "", X, "", ""},
        {"EditQuote", "Actions.Quotes", "&Edit Quote...", "", X, "", QuoteRow},
        {"CopyQuote", "Actions.Quotes", "Co&py Quote...", "", X, "", QuoteRow},
        {"WdQuote", "Actions.Quotes", "&Withdraw Quote", "", X, "", "QUOTENO=%QUOTENO"},
        {"WdQuoteQB", "Actions.Quotes", "&Withdraw Quote", "", X, "",
         "SECBOARD=%SECBOARD;SECCODE=%SECCODE;BUYSELL=%BUYSELL"},
        {"WdQuotesCondition", "Actions.Quotes", "Withdraw Quotes by Con&dition...", "", X, "", ""},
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
        {"NegdealCopy", "Actions.Negdeals", "Co&py Deal...", "", X, "", DealRow},
        {"NegdealWd", "Actions.Negdeals", "&Withdraw Deal", "", X, "", "DEALNO=%DEALNO"},
        {"NegdealWdNB", "Actions.Negdeals", "&Withdraw Deal", "Delete", X, "", ""},
        {"NegdealWdCondition", "Actions.Negdeals", "Withdraw Deals by Con&dition...", "", X, "", ""},
        {"NegdealWdOwn", "Actions.Negdeals", "Withdraw &Own Deals", "", X, "", "USR_ID=%%USERID"},
        {"NegdealWdSent", "Actions.Negdeals", "Withdraw All &Sent Deals", "", X, "", ""},
        {"NegdealWdSecs", "Actions.Negdeals", "Withdraw Deals of the Securit&y", "", X, "", Book},
        {"NegdealAccept", "Actions.Negdeals", "&Accept Deal...", "", X, "", DealRow},
        {"NegdealCpEdit", "Actions.Negdeals", "Accept with C&hanges...", "", X, "", DealRow},
        {"NegdealReject", "Actions.Negdeals", "&Reject Deal", "", X, "", "DEALNO=%DEALNO"},
        {"NegdealRejectCondition", "Actions.Negdeals", "Reject Deals by Con&dition...", "", X, "", ""},
        {"NegdealWdRecv", "Actions.Negdeals", "Reject All Recei&ved Deals", "", X, "", ""},
        {"AcceptPacket", "Actions.Negdeals", "Accept from &Packet...", "", S, "", ""},
        // Reports.
        {"Report", "Action.Reports", "Enter &Report...", "", X, "", ReportRow},
        {"ReportWd", "Action.Reports", "&Withdraw Report", "Delete", X, "", "REPORTNO=%REPORTNO"},
        {"ReportWdOwn", "Action.Reports", "Withdraw &Own Reports", "", X, "", ""},
        {"ReportWdAll", "Action.Reports", "Withdraw &All Reports", "", X, "", ""},
        {"ReportViewSent", "Action.Reports", "&View Sent Report...", "", X, "", ""},
        {"ReportViewRecv", "Action.Reports", "View &Received Report...", "", S, "", ""},
        {"ReportAccept", "Action.Reports", "&Accept Report...", "", X, "", ReportRow},
        {"UsTradesAccept", "Action.Reports", "Accept the Counterpar&ty's Report...", "", X, "", ReportRow},
        // Groups: one toolbar button each, running the first of its items that the selection
        // enables (the default first).
        {"OrderbookGroup", "Groups", "Order Book", "", G, "Orderbook", "",
         "Orderbook,Quotebook,RepoQuotebook,Negdealbook,RepoNegdealbook"},
        {"ReportAcceptGroup", "Groups", "Accept Report", "", G, "ReportAccept", "", "ReportAccept,UsTradesAccept"},
        {"EnterGroup", "Groups", "Enter", "", G, "OrderFromToolbar", "",
         "OrderFromToolbar,QuoteFromBook,ExtRepoQuoteFromBook,NegdealFromToolbar,ExtRepoNegdealFromToolbar,"
         "OrderFromMenu,QuoteFromMenu,ExtRepoQuoteFromMenu,NegdealFromMenu,ExtRepoNegdealFromMenu"},
        {"EditGroup", "Groups", "Edit", "", G, "EditOrder", "", "EditOrder,EditQuote,NegdealEdit,NegdealCpEdit"},
        {"WdGroup", "Groups", "Withdraw", "", G, "WdOrders", "",
         "WdOrders,WdOrdersOB,WdQuote,WdQuoteQB,NegdealWd,NegdealWdNB,ReportWd,WdOrdersSecs,NegdealWdSecs"},
        {"NegdealGroup", "Groups", "Negotiated Deal", "", G, "NegdealFromToolbar", "",
         "NegdealFromToolbar,ExtRepoNegdealFromToolbar,NegdealFromMenu,ExtRepoNegdealFromMenu"},
        {"QuoteFromBookGroup", "Groups", "Quote from the Book", "", G, "QuoteFromBook", "",
         "QuoteFromBook,ExtRepoQuoteFromBook"},
    };
    // A reference to the static vector. Rows, and pointers into them such as those FindActionEntry
    // returns, stay valid for the rest of the program, since nothing adds to or removes from the
    // vector.
    return catalogue;
}

// Splits entry.Params at ';' and each item at its first '='. RepoQuotebook's "BOARDID=%SECBOARD"
// gives one pair named BOARDID with value %SECBOARD, so a parameter's name need not match its
// placeholder. Values are returned as written: placeholders such as "%SECCODE" and "%%FIRMID" are
// not told apart from literal values such as the B in OrderBuy's "BUYSELL=B". An empty template
// gives an empty list.
TActionParams ActionParamsOf(const TActionEntry& entry) {
    TActionParams params;
    // Empty pieces are skipped, so a trailing ';' or a ";;" adds nothing.
    for (const QString& item : QString::fromLatin1(entry.Params).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // indexOf finds the first '=', so a value may itself contain '='. An item with no '=' (eq
        // is -1) or with an empty name such as "=X" (eq is 0) is dropped without error. Order and
        // duplicate names are kept.
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq > 0) params.push_back({item.left(eq), item.mid(eq + 1)});
    }
    return params;
}

// Compares C strings exactly, case included; the first row with the name wins, and name must not
// be null. A group's item names, split at ',', can each be looked up here to reach the rows behind
// them.
const TActionEntry* FindActionEntry(const char* name) {
    for (const TActionEntry& a : ActionCatalogue())
        if (std::strcmp(a.Name, name) == 0) return &a;
    // nullptr for any name not in the table, including one that differs only in case.
    return nullptr;
}

// Takes the picture from its own table, not from a field of the catalogue row, so adding a
// catalogue row gives it no picture until it is listed here too. Several actions share a picture:
// Quit, FullScreenClose and CloseWindow all give 38, and the five book rows all give 141. Each
// group gives the same index as its default item, so EnterGroup and OrderFromToolbar both give 22.
// name must not be null.
int ActionImageIndex(const char* name) {
    // Indexes of the main image list: the tables' own pictures (132 and above), the journal
    // (15) and the command pictures (20 to 60).
    static const std::pair<const char*, int> images[] = {
        // Session and view.
        {"Connect", 20},
        {"Disconnect", 21},
        {"TransLog", 15},
        {"ServerInfo", 53},
        {"Quit", 38},
        {"NewSheet", 47},
        {"BackSheet", 48},
        {"FullScreen", 35},
        {"FullScreenMinimize", 36},
        {"FullScreenRestore", 37},
        {"FullScreenClose", 38},
        {"LargeIcons", 60},
        // Tools and data.
        {"Preferences", 45},
        {"SetupSheets", 46},
        {"FilterActive", 40},
        {"FilterBuilder", 40},
        {"FilterColumn", 40},
        {"FilterClear", 41},
        {"TableFind", 39},
        {"SecFind", 39},
        {"ExportToFile", 43},
        {"ExportToClipboard", 42},
        {"CopyCell", 42},
        {"CheckMark", 58},
        {"ExchangeReports", 56},
        {"ProfitCalculator", 57},
        {"ProfitCalculatorC", 57},
        {"TableRefresh", 44},
        // Windows and help.
        {"SetupStyles", 45},
        {"CopyWindow", 51},
        {"GoToWindow", 59},
        {"CloseWindow", 38},
        {"TileWindows", 49},
        {"CascadeWindows", 50},
        {"HelpContents", 52},
        {"HelpAbout", 53},
        // Tables and books.
        {"Secs", 134},
        {"AllTrades", 139},
        {"Orders", 142},
        {"Trades", 149},
        {"SecTrades", 149},
        {"USTrades", 153},
        {"SentNegdeals", 143},
        {"ReceivedNegdeals", 144},
        {"Quotes", 148},
        {"FirmQuotes", 148},
        {"SentReports", 154},
        {"ReceivedReports", 155},
        {"Positions", 160},
        {"SecPos", 162},
        {"TrdAcc", 164},
        {"SecAccountPosAll", 163},
        {"Transfers", 152},
        {"ClientCodes", 158},
        {"FirmUsers", 137},
        {"BCMessages", 156},
        {"Boards", 132},
        {"SecUniq", 133},
        {"TradeTime", 136},
        {"Firms", 137},
        {"Indexes", 138},
        {"BridgeClients", 207},
        {"Orderbook", 141},
        {"Quotebook", 141},
        {"RepoQuotebook", 141},
        {"Negdealbook", 141},
        {"RepoNegdealbook", 141},
        // Transactions.
        {"OrderPacket", 55},
        {"SaveToPacket", 55},
        {"SaveAllToPacket", 55},
        {"AcceptPacket", 55},
        {"SendMessage", 29},
        {"ViewerSendMessage", 29},
        {"ViewMessage", 156},
        {"ChangePwd", 54},
        {"RavoTransferSec", 152},
        {"RavoTransferNoParams", 152},
        {"TrdAccInfo", 163},
        {"TransDetails", 15},
        {"OrderFromMenu", 22},
        {"OrderFromToolbar", 22},
        {"OrderBuy", 23},
        {"OrderSell", 24},
        {"EditOrder", 25},
        {"CopyOrder", 26},
        {"WdOrders", 27},
        {"WdOrdersOB", 27},
        {"WdOrdersCondition", 28},
        {"WdOrdersOwn", 27},
        {"WdOrdersAll", 27},
        {"WdOrdersSecs", 27},
        {"QuoteFromMenu", 30},
        {"QuoteFromBook", 30},
        {"ExtRepoQuoteFromMenu", 30},
        {"ExtRepoQuoteFromBook", 30},
        {"EditQuote", 25},
        {"CopyQuote", 26},
        {"WdQuote", 27},
        {"WdQuoteQB", 27},
        {"WdQuotesCondition", 28},
        {"WdOwnQuotes", 27},
        {"WdAllQuotes", 27},
        {"NegdealFromMenu", 31},
        {"NegdealFromToolbar", 31},
        {"NegdealBuy", 23},
        {"NegdealSell", 24},
        {"ExtRepoNegdealFromMenu", 31},
        {"ExtRepoNegdealFromToolbar", 31},
        {"ExtRepoNegdealUsTrades", 31},
        {"ExtRepoNegdealBuy", 23},
        {"ExtRepoNegdealSell", 24},
        {"NegdealEdit", 25},
        {"NegdealCopy", 26},
        {"NegdealWd", 27},
        {"NegdealWdNB", 27},
        {"NegdealWdCondition", 28},
        {"NegdealWdOwn", 27},
        {"NegdealWdSent", 27},
        {"NegdealWdSecs", 27},
        {"NegdealAccept", 32},
        {"NegdealCpEdit", 25},
        {"NegdealReject", 33},
        {"NegdealRejectCondition", 33},
        {"NegdealWdRecv", 33},
        {"Report", 34},
        {"ReportWd", 27},
        {"ReportWdOwn", 27},
        {"ReportWdAll", 27},
        {"ReportViewSent", 154},
        {"ReportViewRecv", 155},
        {"ReportAccept", 32},
        {"UsTradesAccept", 32},
        // Groups: the default item's picture until the selection picks another.
        {"OrderbookGroup", 141},
        {"ReportAcceptGroup", 32},
        {"EnterGroup", 22},
        {"EditGroup", 25},
        {"WdGroup", 27},
        {"NegdealGroup", 31},
        {"QuoteFromBookGroup", 30},
    };
    // Linear scan in table order with an exact, case-sensitive comparison; the first matching name
    // wins. Like the catalogue, the array is a function-local static built once.
    for (const auto& [action, index] : images)
        if (std::strcmp(action, name) == 0) return index;
    // -1 for any name without a picture. That includes catalogue rows left out of this table, such
    // as LastResults, NextSheet, Currs, the Sort rows and the role-dependent menu rows like
    // TraderActions. Callers must read -1 as no picture rather than use it as an index.
    return -1;
}
