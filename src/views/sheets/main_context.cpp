/*
 * Keeps what the user has selected (sheet, window, row, column and row tags) and, from that and
 * the user's rights, sets which indexed actions of the main window are shown and enabled.
 * SetActionList builds the name index that every rule looks actions up in. RebuildRights, at the
 * start and end of work, resets every indexed action and derives the right flags from the role's
 * groups and order-method bits. UpdateActions then sets enabled states from the selected window's
 * code and the current row's tags. Select calls and Changed() run inside BeginUpdate/EndUpdate, so
 * nested changes are handled once, by UpdateActions and then OnChanged, when the outermost update
 * ends.
 */
#include "views/sheets/main_context.h"

#include "meta/access_manager.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/table_window.h"

#include <QAction>

namespace {

// Splits a comma list of action names and drops empty parts, so "A,,B," gives A and B and a
// trailing comma does no harm.
QStringList Names(const QString& names) { return names.split(QLatin1Char(','), Qt::SkipEmptyParts); }

// True for actions the rights rule. An action with no "category" property converts to an empty
// string, which is not in the list, so it is ruled.
bool RuledByRights(const QAction* action) {
    static const QStringList left = {QStringLiteral("Help"), QStringLiteral("Grid"), QStringLiteral("Session"),
                                     QStringLiteral("Tools"), QStringLiteral("View")};
    return !left.contains(action->property("category").toString());
}

}  // namespace

// The lambdas capture the access manager by reference and the role by pointer. Both must outlive
// the returned rights and every copy of them, including the one RebuildRights stores.
TContextRights RightsOf(const TAccessManager& access, const TRole* role, uint32_t orderMethods) {
    TContextRights r;
    r.HasRole = role != nullptr;
    r.Viewer = TAccessManager::IsViewer(role);
    r.OrderMethods = orderMethods;
    r.InGroup = [&access, role](const QString& group) { return access.InGroup(group, role); };
    r.Allowed = [&access, role](const QString& action) { return access.ActionAllowed(action, role); };
    return r;
}

// Walks the group's item names in order. It returns the first item that is both visible and
// enabled, else the first that find resolves at all, else null. With items "A,B" where A is
// disabled and B enabled, B is returned; with both disabled, A is returned.
QAction* GroupItem(const QAction& group, const std::function<QAction*(const QString&)>& find) {
    QAction* first = nullptr;
    for (const QString& name : group.property("items").toStringList()) {
        QAction* item = find(name);
        if (!item) continue;
        if (!first) first = item;
        if (item->isVisible() && item->isEnabled()) return item;
    }
    return first;
}

// Rebuilds the name index from scratch and forgets earlier unknown names. Null, unnamed and
// category-exempt actions stay out of the index, so no rule can reach them. When two actions share
// a name, the later one in the list wins the index.
void TMainContext::SetActionList(const std::vector<QAction*>& actions) {
    actions_ = actions;
    index_.clear();
    unknown_.clear();
    for (QAction* a : actions_)
        if (a && RuledByRights(a) && !a->objectName().isEmpty()) index_.insert(a->objectName(), a);
}

// Only indexed actions are found; a category-exempt or unnamed action gives null, just like an
// unknown name.
QAction* TMainContext::ActionByName(const QString& name) const { return index_.value(name); }

// The count never goes below zero, so an unmatched EndUpdate does no harm. The flag is cleared
// before handling, so a Changed() raised by UpdateActions or OnChanged starts its own round
// instead of being lost.
void TMainContext::EndUpdate() {
    if (updates_ > 0) --updates_;
    if (updates_ == 0 && changed_) {
        changed_ = false;
        UpdateActions();
        if (OnChanged) OnChanged();
    }
}

// Outside an update the change is handled at once through a one-level Begin/End pair. Inside one
// it is only flagged for the outermost EndUpdate.
void TMainContext::Changed() {
    changed_ = true;
    if (updates_ == 0) {
        BeginUpdate();
        EndUpdate();
    }
}

// Changing sheet drops the selected window, and so does a sheet without windows; with no window
// left, the row and column are reset too. The update bracket turns the Changed() below into a
// flag, handled once at EndUpdate.
void TMainContext::SelectSheet(TSheetItem* sheet) {
    BeginUpdate();
    if (sheet != sheet_.Sheet) table_ = TSelectedTable();
    sheet_.Sheet = sheet;
    sheet_.Id = sheet ? sheet->Id() : QString();
    sheet_.Caption = sheet ? sheet->Caption() : QString();
    sheet_.HasWindows = sheet && sheet->Windows().Count() > 0;
    if (!sheet_.HasWindows) table_ = TSelectedTable();
    if (!table_.Window) {
        record_ = TSelectedRecord();
        column_ = -1;
    }
    Changed();
    EndUpdate();
}

void TMainContext::SelectWindow(TSheetItem* sheet) {
    BeginUpdate();
    // A different sheet is first selected through SelectSheet, which clears the table selection,
    // so the comparison below then sees a new window and resets the row. The nested update keeps
    // UpdateActions to a single run, at the end of this call.
    if (sheet != sheet_.Sheet) SelectSheet(sheet);
    sheet_.HasWindows = sheet && sheet->Windows().Count() > 0;
    TTableWindow* window = sheet ? sheet->Windows().Active() : nullptr;
    if (window != table_.Window) {
        record_ = TSelectedRecord();
        column_ = -1;
    }
    table_.Window = window;
    table_.Id = window ? window->Id() : QString();
    table_.Code = window ? window->Code() : QString();
    table_.HasRecords = window && window->Table() && window->Table()->GetRecordCount() > 0;
    if (table_.HasRecords) UpdateContext();
    Changed();
    EndUpdate();
}

// Refreshes the record count and row context of the window already selected. With no window or
// table, only the change is signalled.
void TMainContext::SelectRecord() {
    BeginUpdate();
    if (table_.Window && table_.Window->Table()) {
        table_.HasRecords = table_.Window->Table()->GetRecordCount() > 0;
        UpdateContext();
    }
    Changed();
    EndUpdate();
}

// Takes the table's current row as the selected row when it lies in 0..count-1, else -1. With 5
// records, CurrentRow 4 gives row 4 and CurrentRow 5 gives -1. Tags are cleared only when the row
// moves, so for the same row new tags are added to the old ones.
void TMainContext::UpdateContext() {
    TTrdTable* table = table_.Window ? table_.Window->Table() : nullptr;
    if (!table) return;
    const int count = table->GetRecordCount();
    const int row = table->CurrentRow >= 0 && table->CurrentRow < count ? table->CurrentRow : -1;
    if (row != record_.Row) record_.Tags.clear();
    record_.Row = row;
    // The column is taken even when no row is selected.
    column_ = table->CurrentColumn;
    if (row < 0) return;
    // Record numbers are one-based, so row 0 is record 1. The table is positioned on the row
    // before it fills in that row's context tags.
    table->SetRecNo(row + 1);
    QStringList tags;
    table->FillContext(tags);
    for (const QString& t : tags) AddTag(t);
}

void TMainContext::AddTag(const QString& tag) {
    // Empty and repeated tags are ignored, so Tags holds each tag once.
    if (!tag.isEmpty() && !record_.Tags.contains(tag)) record_.Tags << tag;
}

// With no row selected every tag is absent. An empty tag asks only whether a row is selected.
bool TMainContext::HasTag(const QString& tag) const {
    if (record_.Row < 0) return false;
    return tag.isEmpty() || record_.Tags.contains(tag);
}

// Reads the flags RebuildRights derived; they stay false until a working rebuild with a role sets
// them.
bool TMainContext::HasRight(const QString& right) const {
    if (!working_) return false;
    if (right == QLatin1String("ORD")) return ORD;
    if (right == QLatin1String("NEG")) return NEG;
    if (right == QLatin1String("QUO")) return QUO;
    if (right == QLatin1String("RQUO")) return RQUO;
    if (right == QLatin1String("TRF")) return TRF;
    return false;
}

// False when the rights carry no Allowed function, as default-constructed rights do.
bool TMainContext::Allowed(const QString& name) const { return rights_.Allowed && rights_.Allowed(name); }

// Every lookup by a rule goes through here, so a misspelt or exempt name shows up in UnknownNames
// instead of passing unnoticed.
QAction* TMainContext::Ruled(const QString& name) {
    QAction* a = index_.value(name);
    if (!a) unknown_.insert(name);
    return a;
}

// Sets both states on each named action. Show(names, true, false) therefore shows a family but
// leaves its entries disabled for later EnableIfAllowed calls.
void TMainContext::Show(const QString& names, bool visible, bool enabled) {
    for (const QString& n : Names(names))
        if (QAction* a = Ruled(n)) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
}

// Enable does not consult Allowed; the condition alone decides.
void TMainContext::Enable(const QString& name, bool condition) {
    if (QAction* a = Ruled(name)) a->setEnabled(condition);
}

// Group actions are the indexed ones with a non-empty "items" property. A group is shown when any
// of its items is visible, and enabled only when the item it would run is both visible and
// enabled. For example, item A hidden and item B shown but disabled give a visible, disabled group
// that still points at A.
void TMainContext::UpdateGroups() {
    const auto find = [this](const QString& name) { return Ruled(name); };
    for (QAction* group : index_) {
        const QStringList items = group->property("items").toStringList();
        if (items.isEmpty()) continue;
        QAction* item = GroupItem(*group, find);
        bool shown = false;
        for (const QString& name : items)
            if (QAction* a = index_.value(name); a && a->isVisible()) shown = true;
        group->setVisible(shown);
        group->setEnabled(item && item->isVisible() && item->isEnabled());
        if (!item) continue;
        // "current" names the item a press would run, even when the group is disabled and that
        // item is only the fallback.
        group->setProperty("current", item->objectName());
        // The caption stays the group's own, so the buttons do not move under the mouse; the
        // tool tip names the command a press runs.
        group->setToolTip(item->toolTip());
        group->setIcon(item->icon());
    }
}

// Each name is enabled only when the condition holds and the role allows that name; visibility is
// left as it is.
void TMainContext::EnableIfAllowed(const QString& names, bool condition) {
    for (const QString& n : Names(names)) Enable(n, condition && Allowed(n));
}

void TMainContext::RebuildRights(bool working, const TContextRights& rights) {
    // working_ and rights_ are stored first, since Allowed and HasRight read them. The flags are
    // then cleared, so a rebuild without work or without a role leaves HasRight false.
    working_ = working;
    rights_ = rights;
    TA = TRF = ORD = QUO = RQUO = NEG = RNEG = REP = WDALL = PACKETS = false;
    // Nothing of the last user's rights stays: every ruled action starts shown and disabled.
    for (QAction* a : index_) {
        a->setVisible(true);
        a->setEnabled(false);
    }
    // Outside work the trading families are hidden, and every other ruled action stays shown and
    // disabled from the loop above.
    if (!working) {
        Show(QStringLiteral("TraderActions,TraderTables,ViewerTables,OrdersActions,QuotesActions,NegdealsActions,"
                            "RecvNegdealsActions,ReportsActions,RecvReportsActions,ClearingActions,ViewerSendMessage,"
                            "RavoTransferSec,RavoTransferNoParams,OrderPacket,SaveToPacket,SaveAllToPacket,CheckMark,"
                            "ExchangeReports"),
             false, false);
        UpdateGroups();
        return;
    }
    // With no role, nothing goes beyond the reset: every ruled action stays shown and disabled.
    if (!rights_.HasRole) {
        UpdateGroups();
        return;
    }
    const auto inGroup = [&](const char* g) { return rights_.InGroup && rights_.InGroup(QString::fromLatin1(g)); };
    const auto allowed = [&](const char* a) { return Allowed(QString::fromLatin1(a)); };
    TA = inGroup("TransactionsAllowed");
    // M(n) tests bit n of the order methods. OrderMethods 0b101 sets M(0) and M(2), so with
    // TransactionsAllowed, ORD and NEG are true and QUO is false. Each flag needs TA, and REP
    // builds on NEG and RNEG, so the order of these lines matters.
    TRF = TA && M(3) && (allowed("RavoTransferSec") || allowed("RavoTransferNoParams"));
    ORD = TA && (M(0) || M(1));
    QUO = TA && M(16);
    RQUO = TA && (M(10) || M(20));
    NEG = TA && M(2);
    RNEG = TA && (M(10) || M(21));
    REP = TA && (NEG || RNEG) && (allowed("USTrades") || allowed("UsTradesAccept"));
    WDALL = inGroup("WdAllTeOrders");

    // Menus.
    const bool classic = inGroup("ClassicTableMenu");
    Show(QStringLiteral("ViewerTables,ViewerSendMessage"), classic, classic);
    Show(QStringLiteral("TraderTables,SendMessage"), !classic, !classic);
    Show(QStringLiteral("TraderActions"), TA, TA);
    Show(QStringLiteral("OrdersActions"), ORD, ORD);
    Show(QStringLiteral("QuotesActions"), QUO || RQUO, QUO || RQUO);
    Show(QStringLiteral("NegdealsActions,RecvNegdealsActions"), NEG || RNEG, NEG || RNEG);
    Show(QStringLiteral("ReportsActions,RecvReportsActions,ClearingActions"), REP, REP);

    // Action groups.
    PACKETS = ORD || QUO || NEG || TRF;
    // Saving every row goes with saving one: the roles name only the one.
    Show(QStringLiteral("OrderPacket,SaveToPacket,SaveAllToPacket"), PACKETS, false);
    // Show above left the packet actions disabled, so enabling has to come after it. SaveToPacket
    // and SaveAllToPacket are enabled per selection in UpdateActions.
    if (PACKETS) EnableIfAllowed(QStringLiteral("OrderPacket"), true);
    Show(QStringLiteral("RavoTransferNoParams"), PACKETS, PACKETS && TRF);
    // The toolbar's forms of the entries (OrderFromToolbar and the like) go with their families,
    // so a group whose items are all hidden is hidden too.
    const QString orders = QStringLiteral(
        "OrderFromMenu,OrderFromToolbar,EditOrder,CopyOrder,WdOrders,WdOrdersCondition,WdOrdersOwn,WdOrdersAll,"
        "OrderBuy,OrderSell,WdOrdersOB,WdOrdersSecs");
    // Each family is shown with its flag but disabled, and only its menu entry is enabled here.
    // The rest wait for UpdateActions, which enables them by the selected window and row.
    Show(orders, ORD, false);
    EnableIfAllowed(QStringLiteral("OrderFromMenu"), ORD);
    const QString quotes = QStringLiteral(
        "QuoteFromMenu,ExtRepoQuoteFromMenu,ExtRepoQuoteFromBook,EditQuote,CopyQuote,WdQuote,WdQuotesCondition,"
        "WdOwnQuotes,WdAllQuotes,WdQuoteQB,QuoteFromBook");
    Show(quotes, QUO || RQUO, false);
    EnableIfAllowed(QStringLiteral("QuoteFromMenu"), QUO);
    EnableIfAllowed(QStringLiteral("ExtRepoQuoteFromMenu"), RQUO);
    const QString negdeals = QStringLiteral(
        "NegdealFromMenu,NegdealFromToolbar,ExtRepoNegdealFromMenu,ExtRepoNegdealFromToolbar,ExtRepoNegdealUsTrades,"
        "NegdealEdit,NegdealCopy,NegdealWd,"
        "NegdealWdCondition,NegdealWdOwn,NegdealWdSent,NegdealWdNB,NegdealBuy,NegdealSell,ExtRepoNegdealBuy,"
        "ExtRepoNegdealSell,NegdealWdSecs,NegdealAccept,NegdealCpEdit,NegdealReject,NegdealRejectCondition,"
        "NegdealWdRecv,AcceptPacket");
    Show(negdeals, NEG || RNEG, false);
    EnableIfAllowed(QStringLiteral("NegdealFromMenu"), NEG);
    EnableIfAllowed(QStringLiteral("ExtRepoNegdealFromMenu"), RNEG);
    Show(QStringLiteral("Report,ReportWd,ReportWdOwn,ReportWdAll,ReportViewSent,ReportAccept,ReportViewRecv,"
                        "UsTradesAccept"),
         REP, false);
    // Runs after the family Show calls, so the withdraw-all entries stay hidden even when their
    // family was shown.
    if (!WDALL) Show(QStringLiteral("WdOrdersAll,WdAllQuotes,NegdealWdSent,NegdealWdRecv,ReportWdAll"), false, false);

    // Tables.
    Show(QStringLiteral("Boards,TradeTime,Currs,BCMessages"), true, true);
    // These table actions are already visible from the reset loop; only their enabled state
    // depends on the role.
    EnableIfAllowed(QStringLiteral("SecUniq,Firms,Indexes,Secs,AllTrades,BridgeClients"), true);
    // Viewers lose the trading tables entirely. Other users get each table by its right and by the
    // order-method bits of the kinds it lists.
    if (rights_.Viewer) {
        Show(QStringLiteral("FirmUsers,Trades,USTrades,TrdAcc,SecPos,Positions,ReceivedReports,SentReports,Orders,"
                            "Quotes,SentNegdeals,ReceivedNegdeals,Transfers,EnterGroup,EditGroup,WdGroup,"
                            "QuoteFromBookGroup"),
             false, false);
    } else {
        Show(QStringLiteral("FirmUsers,ClientCodes"), true, true);
        EnableIfAllowed(QStringLiteral("ReceivedReports,SentReports,Trades,USTrades,TrdAcc,SecPos,Positions"), true);
        EnableIfAllowed(QStringLiteral("Orders"), M(0) || M(1));
        Enable(QStringLiteral("Quotes"), M(16) || M(10) || M(20));
        EnableIfAllowed(QStringLiteral("SentNegdeals,ReceivedNegdeals"), M(2) || M(10) || M(21));
        if (REP) EnableIfAllowed(QStringLiteral("SentReports,ReceivedReports"), true);
        if (M(3)) EnableIfAllowed(QStringLiteral("Transfers"), true);
    }
    // All book actions start hidden; UpdateActions later shows one book action per selection.
    Show(QStringLiteral("Orderbook,Quotebook,RepoQuotebook,Negdealbook,RepoNegdealbook,FirmQuotes"), false, false);
    // Enable skips the Allowed check, so any working user with a role gets these two.
    Enable(QStringLiteral("GoToWindow"), true);
    Enable(QStringLiteral("ChangePwd"), true);
    // Groups are updated last, so they follow the states just set on their items.
    UpdateGroups();
}

// Outside work the states from RebuildRights stand. Rules read the selection through K (the
// selected window's code equals the kind), R (a row is selected) and T (the row carries the tag),
// and on() also requires the role to allow the action. For example, with the ORDERS window on a
// row tagged Active, EditOrder and WdOrders are enabled if allowed.
void TMainContext::UpdateActions() {
    if (!working_) return;
    const bool viewer = rights_.Viewer;
    const auto on = [&](const char* name, bool condition) { EnableIfAllowed(QString::fromLatin1(name), condition); };
    // Viewers skip every transaction rule, so those actions keep the state RebuildRights gave
    // them.
    if (!viewer) {
        // Orders.
        on("WdOrdersCondition", K("ORDERS") || (K("ORDERBOOK") && T("OwnOrders")));
        on("WdOrdersOwn", K("ORDERS"));
        on("WdOrdersOB", K("ORDERBOOK") && T("OwnOrder"));
        on("WdOrdersSecs", K("SECS") && (T("Orders") || T("OrderExists")));
        on("WdOrdersAll", K("ORDERS") && WDALL);
        on("CopyOrder", K("ORDERS") && R());
        on("EditOrder", K("ORDERS") && T("Active"));
        on("WdOrders", K("ORDERS") && T("Active"));
        on("OrderFromToolbar", T("Orders"));
        on("OrderBuy", K("ORDERBOOK"));
        on("OrderSell", K("ORDERBOOK"));
        // Quotes.
        const bool quoteBook = K("QUOTEBOOK") || K("REPOQUOTEBOOK");
        on("WdQuotesCondition", K("QUOTES") || (quoteBook && T("FirmQuotes")));
        on("WdOwnQuotes", K("QUOTES") || (quoteBook && T("FirmQuotes")));
        on("WdAllQuotes", K("QUOTES") && WDALL);
        on("CopyQuote", QUO && K("QUOTES") && R());
        on("EditQuote", QUO && K("QUOTES") && T("Active"));
        on("WdQuote", K("QUOTES") && T("Active"));
        on("WdQuoteQB", quoteBook && T("FirmQuote"));
        on("QuoteFromBook", QUO && (K("QUOTEBOOK") || (K("SECS") && T("Quotes"))));
        on("ExtRepoQuoteFromBook", RQUO && (K("REPOQUOTEBOOK") || (K("SECS") && T("RepoQuotes"))));
        // Negotiated deals.
        const bool dealBook = K("NEGDEALBOOK") || K("REPONEGDEALBOOK");
        on("NegdealWdCondition", K("SENTNEGDEALS") || (dealBook && T("FirmNegdeals")));
        on("NegdealWdOwn", K("SENTNEGDEALS"));
        on("NegdealWdSent", K("SENTNEGDEALS") && WDALL);
        on("NegdealCopy", K("SENTNEGDEALS") && R());
        on("NegdealEdit", K("SENTNEGDEALS") && T("Active"));
        on("NegdealWd", K("SENTNEGDEALS") && T("Active"));
        on("NegdealWdSecs", K("SECS") && T("AllNegdeals"));
        on("NegdealWdNB", dealBook && T("FirmNegdeal"));
        on("NegdealRejectCondition", K("RECEIVEDNEGDEALS"));
        on("NegdealWdRecv", K("RECEIVEDNEGDEALS") && WDALL);
        on("NegdealAccept", (K("RECEIVEDNEGDEALS") || K("NEGDEALBOOK")) && R());
        on("NegdealCpEdit", K("RECEIVEDNEGDEALS") && R());
        on("NegdealReject", K("RECEIVEDNEGDEALS") && R());
        on("SecTrades", (K("SENTNEGDEALS") || K("RECEIVEDNEGDEALS")) && R());
        on("NegdealFromToolbar", T("Negdeals") || T("AllNegdeals"));
        on("ExtRepoNegdealFromToolbar", T("RepoQuotes"));
        on("NegdealBuy", NEG && (K("NEGDEALBOOK") || K("QUOTEBOOK")));
        on("NegdealSell", NEG && (K("NEGDEALBOOK") || K("QUOTEBOOK")));
        on("ExtRepoNegdealBuy", RNEG && K("REPOQUOTEBOOK"));
        on("ExtRepoNegdealSell", RNEG && K("REPOQUOTEBOOK"));
        on("ExtRepoNegdealUsTrades", RNEG && K("USTRADES") && T("RepoUsTrade"));
        // Ending or amending a trade is a negotiated deal on CANC or CORR; the role list names neither.
        Enable(QStringLiteral("UsTerminate"), NEG && K("USTRADES") && R());
        Enable(QStringLiteral("UsCorrection"), NEG && K("USTRADES") && R());
        // Reports.
        on("Report", K("USTRADES") && T("Unsettled"));
        on("ReportWd", (K("USTRADES") && T("Wait")) || (K("SENTREPORTS") && T("Active")));
        on("ReportWdOwn", K("SENTREPORTS") && R());
        on("ReportWdAll", K("SENTREPORTS") && R());
        on("ReportAccept", K("RECEIVEDREPORTS") && R());
        on("UsTradesAccept", K("USTRADES") && T("CpWait"));
    }
    on("RavoTransferNoParams", true);
    // The rows of these tables go into packets.
    const bool packetRows =
        PACKETS && Allowed(QStringLiteral("SaveToPacket")) && (K("ORDERS") || K("QUOTES") || K("NEGDEALS"));
    Enable(QStringLiteral("SaveToPacket"), packetRows);
    Enable(QStringLiteral("SaveAllToPacket"), packetRows);
    on("RavoTransferSec", T("Tranfers"));
    Enable(QStringLiteral("ViewMessage"), K("BCMESSAGES") && R());
    Enable(QStringLiteral("TrdAccInfo"),
           R() && (K("USTRADES") || K("TRANSFERS") || K("TRADES") || K("ORDERS") || K("SENTNEGDEALS")));
    Enable(QStringLiteral("SecAccountPosAll"), (K("TRDACC") || K("SECPOS")) && R());

    // One book action shows.
    Show(QStringLiteral("Orderbook,Quotebook,RepoQuotebook,Negdealbook,RepoNegdealbook"), false, false);
    // The order of checks is Negdeals, then RepoQuotes, then Quotes, with Orderbook as the
    // fallback. A row tagged both RepoQuotes and Quotes therefore shows RepoQuotebook when RQUO
    // holds. Viewers get a book without needing the transaction flag, and the shown book is
    // enabled only when allowed.
    if (T("Negdeals") && (viewer || NEG))
        Show(QStringLiteral("Negdealbook"), true, Allowed(QStringLiteral("Negdealbook")));
    else if (T("RepoQuotes") && (viewer || RQUO))
        Show(QStringLiteral("RepoQuotebook"), true, Allowed(QStringLiteral("RepoQuotebook")));
    else if (T("Quotes") && (viewer || QUO))
        Show(QStringLiteral("Quotebook"), true, Allowed(QStringLiteral("Quotebook")));
    else
        Show(QStringLiteral("Orderbook"), true,
             Allowed(QStringLiteral("Orderbook")) && (T("Orders") || (K("ORDERS") && R())) && (viewer || ORD));

    // Data and windows.
    const bool secRow = K("SECS") && R();
    // CheckMark is shown only on a selected row of the SECS window.
    Show(QStringLiteral("CheckMark"), secRow, secRow);
    TTrdTable* table = table_.Window ? table_.Window->Table() : nullptr;
    // With no window or table, the filter actions keep their previous state.
    if (table) {
        // Books have no filters, so all four filter actions are hidden and disabled.
        if (table->IsBook()) {
            Show(QStringLiteral("FilterBuilder,FilterColumn,FilterClear,FilterActive"), false, false);
        } else {
            // Only visibility is set here; FilterBuilder and FilterClear keep whatever enabled
            // state they had.
            for (const QString& n : Names(QStringLiteral("FilterBuilder,FilterClear,FilterColumn")))
                if (QAction* a = Ruled(n)) a->setVisible(true);
            // The column is range-checked against the field count because it comes from the table
            // at the last row change and may be -1.
            const TTrdField* field =
                column_ >= 0 && column_ < table->Fields().Count() ? table->Fields().Field(column_) : nullptr;
            Enable(QStringLiteral("FilterColumn"), field && (field->Has(foValueFilter) || field->Has(foTypedFilter)));
            const bool active = table->Fields().HasActiveFilter();
            Show(QStringLiteral("FilterActive"), true, active);
            // The check mark is set from the table on each pass rather than kept by the action.
            if (QAction* a = Ruled(QStringLiteral("FilterActive"))) a->setChecked(active);
        }
    }
    // Window actions need a selected window; copying a cell and finding also need a row.
    const bool window = table_.Window != nullptr;
    Enable(QStringLiteral("CopyCell"), window && R());
    Enable(QStringLiteral("TableFind"), window && R());
    Enable(QStringLiteral("ExportToFile"), window);
    Enable(QStringLiteral("ExportToClipboard"), window);
    Enable(QStringLiteral("TableRefresh"), window);
    Show(QStringLiteral("ExchangeReports,ProfitCalculator,ProfitCalculatorC"), true, true);
    for (const QString& n : Names(QStringLiteral("CopyWindow,CloseWindow,WindowHeaderTop,WindowHeaderLeft,SetupStyles,"
                                                 "MoveToSheet")))
        Enable(n, window);
    // Tiling and cascading depend on the sheet having windows, not on a window being selected.
    Enable(QStringLiteral("TileWindows"), sheet_.HasWindows);
    Enable(QStringLiteral("CascadeWindows"), sheet_.HasWindows);
    // Groups are updated last again, after every item state of this pass.
    UpdateGroups();
}
