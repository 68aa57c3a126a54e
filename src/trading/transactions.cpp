/*
 * Routes each user action named in kTable to its handler; the table maps an action's name to a
 * procedure and to the parameter set kinds it uses, plain and repo. Execute looks the name up and
 * switches on the procedure. Most procedures open a dialog through the installed
 * ITransactionDialogs, some ask a yes/no question and then send the set through ExecuteParamSet,
 * and edits first withdraw the old order, quote or deal by its number. TransactionAllowed checks
 * roles against the same table. The account-information path fetches positions into the cache on a
 * worker thread before its dialog opens.
 */
#include "trading/transactions.h"
#include "trading/us_trade_deals.h"

#include "cache/cache_data.h"
#include "core/exception.h"
#include "core/fifo.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "core/work_scope.h"
#include "data/table_list.h"
#include "data/trade_data.h"
#include "meta/access_manager.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "net/profile.h"
#include "net/user.h"
#include "tables/param_set.h"
#include "tables/param_sets.h"
#include "trading/confirmation_model.h"
#include "trading/trans_log.h"
#include "trading/transaction_executor.h"
#include "trading/trd_acc_info_model.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>

#include <array>
#include <thread>

namespace {

using K = TParamSetKind;
using P = TTranProc;

// Row order matters: Entry takes a 1-based index into it, and the searches below return the first
// row that matches. The columns are the action's name, its procedure, its parameter set kind, and
// the kind for a repo row (K::None when there is none). The row with the empty name is the
// language change: a blank name finds it, and TransactionAllowed lets every user through it.
const std::array<TTranClassRec, TTransactions::Count> kTable = {{
    {"SendMessage", P::SendMessage, K::SendMessage, K::None},
    {"ViewerSendMessage", P::SendMessage, K::ViewMessage, K::None},
    {"ViewMessage", P::ViewMessage, K::ViewMessage, K::None},
    {"RavoTransferSec", P::Transfer, K::Withdraw, K::None},
    {"RavoTransferNoParams", P::Transfer, K::None, K::None},
    {"ChangePwd", P::ChangePwd, K::ChangePwd, K::None},
    {"TrdAccInfo", P::TrdAccInfo, K::TrdAccInfo, K::None},
    {"", P::None, K::ChangeLanguage, K::None},
    {"OrderFromMenu", P::Order, K::Order, K::None},
    {"OrderFromToolbar", P::Order, K::Order, K::None},
    {"OrderBuy", P::Order, K::Order, K::None},
    {"OrderSell", P::Order, K::Order, K::None},
    {"EditOrder", P::EditOrder, K::EditOrder, K::None},
    {"CopyOrder", P::Order, K::EditOrder, K::None},
    {"WdOrders", P::WdOrder, K::WdOrderByNumber, K::None},
    {"WdOrdersCondition", P::WdOrdersCondition, K::WdOrders, K::None},
    {"WdOrdersOwn", P::WdOwnOrders, K::WdOrdersOwn, K::None},
    {"WdOrdersOB", P::WdOwnOrders, K::WdOrdersOwn, K::None},
    {"WdOrdersSecs", P::WdOrdersSecs, K::WdOrdersSecs, K::None},
    {"WdOrdersAll", P::WdAllOrders, K::WdOrdersOwn, K::None},
    {"QuoteFromMenu", P::Quote, K::Quote, K::None},
    {"QuoteFromBook", P::Quote, K::Quote, K::None},
    {"ExtRepoQuoteFromMenu", P::RepoQuote, K::RepoQuote, K::None},
    {"ExtRepoQuoteFromBook", P::RepoQuote, K::RepoQuote, K::None},
    {"EditQuote", P::EditQuote, K::EditQuote, K::RepoQuote},
    {"CopyQuote", P::CopyQuote, K::EditQuote, K::RepoQuote},
    {"WdQuote", P::WdQuote, K::WdQuoteByNumber, K::None},
    {"WdQuotesCondition", P::WdQuotesCondition, K::WdQuote, K::None},
    {"WdOwnQuotes", P::WdOwnQuotes, K::WdQuoteOwn, K::None},
    {"WdQuoteQB", P::WdQuoteQB, K::WdQuoteOwn, K::None},
    {"WdAllQuotes", P::WdAllQuotes, K::WdQuoteOwn, K::None},
    {"NegdealFromMenu", P::Negdeal, K::Negdeal, K::None},
    {"NegdealFromToolbar", P::Negdeal, K::Negdeal, K::None},
    {"NegdealBuy", P::Negdeal, K::Negdeal, K::None},
    {"NegdealSell", P::Negdeal, K::Negdeal, K::None},
    {"ExtRepoNegdealFromMenu", P::RepoNegdeal, K::RepoNegdeal, K::None},
    {"ExtRepoNegdealFromToolbar", P::RepoNegdeal, K::RepoNegdeal, K::None},
    {"ExtRepoNegdealUsTrades", P::RepoNegdeal, K::RepoNegdeal, K::None},
    {"ExtRepoNegdealBuy", P::RepoNegdeal, K::RepoNegdeal, K::None},
    {"ExtRepoNegdealSell", P::RepoNegdeal, K::RepoNegdeal, K::None},
    {"NegdealEdit", P::NegdealEdit, K::EditNegdeal, K::RepoNegdeal},
    {"NegdealCopy", P::NegdealCopy, K::EditNegdeal, K::RepoNegdeal},
    {"NegdealWd", P::NegdealWd, K::WdNegdealByNumber, K::None},
    {"NegdealWdNB", P::NegdealWdNB, K::WdNegdealOwn, K::None},
    {"NegdealWdCondition", P::NegdealWdCondition, K::WdNegdeal, K::None},
    {"NegdealWdOwn", P::NegdealWdOwn, K::WdNegdealOwn, K::None},
    {"NegdealWdSecs", P::NegdealWdSecs, K::WdNegdealsecs, K::None},
    {"NegdealWdSent", P::NegdealWdSent, K::WdNegdealOwn, K::None},
    {"NegdealAccept", P::NegdealAccept, K::EditNegdeal, K::RepoNegdeal},
    {"NegdealCpEdit", P::NegdealCpEdit, K::EditNegdeal, K::RepoNegdeal},
    {"NegdealReject", P::NegdealReject, K::WdNegdealByNumber, K::None},
    {"NegdealRejectCondition", P::NegdealRejectCondition, K::WdNegdeal, K::None},
    {"NegdealWdRecv", P::Nothing, K::WdNegdeal, K::None},
    {"Report", P::Report, K::Report, K::None},
    {"ReportWd", P::ReportWd, K::WdReport, K::None},
    {"ReportWdOwn", P::ReportWdOwn, K::WdReportOwn, K::None},
    {"ReportWdAll", P::ReportWdAll, K::WdReportAll, K::None},
    {"ReportViewSent", P::None, K::None, K::None},
    {"ReportAccept", P::AcceptReport, K::Report, K::None},
    {"UsTradesAccept", P::AcceptReport, K::Report, K::None},
    {"OrderPacket", P::Packet, K::None, K::None},
    {"TransDetails", P::TransDetails, K::TransDetails, K::None},
}};

// Null until SetTransactionDialogs is called; until then DialogMissing reports every dialog as
// absent.
ITransactionDialogs* gDialogs = nullptr;

// A value outside the listed cases gives an empty name.
QString DialogName(TTranDialog dialog) {
    auto text = [](const char* key, const char* english) {
        return GetText(QStringLiteral("Transactions"), QString::fromLatin1(key), QString::fromLatin1(english));
    };
    switch (dialog) {
    case TTranDialog::SendMessage: return text("Dialog.SendMessage", "send-message");
    case TTranDialog::ViewMessage: return text("Dialog.ViewMessage", "message viewer");
    case TTranDialog::AssetWithdrawal: return text("Dialog.AssetWithdrawal", "asset withdrawal");
    case TTranDialog::ChangePassword: return text("Dialog.ChangePassword", "change-password");
    case TTranDialog::AccountInfo: return text("Dialog.AccountInfo", "account information");
    case TTranDialog::Order: return text("Dialog.Order", "order");
    case TTranDialog::WdOrders: return text("Dialog.WdOrders", "withdraw-orders");
    case TTranDialog::Quote: return text("Dialog.Quote", "quote");
    case TTranDialog::RepoQuote: return text("Dialog.RepoQuote", "repo quote");
    case TTranDialog::WdQuotes: return text("Dialog.WdQuotes", "withdraw-quotes");
    case TTranDialog::Negdeal: return text("Dialog.Negdeal", "negotiated deal");
    case TTranDialog::RepoNegdeal: return text("Dialog.RepoNegdeal", "repo negotiated deal");
    case TTranDialog::WdNegdeals: return text("Dialog.WdNegdeals", "withdraw-negdeals");
    case TTranDialog::Packet: return text("Dialog.Packet", "packet");
    }
    return QString();
}

// Null for a set without a record, so callers never touch a field of an empty set; otherwise
// whatever FindField returns.
TMemField* FieldOf(TBaseParamSet& set, const QString& name) {
    return set.RecordCount() > 0 ? set.FindField(name) : nullptr;
}

// ---- the account's positions ----

const QString kBalanceTable = QStringLiteral("ACCOUNT_BALANCE");

// How one fetch of an account's positions went.
struct TBalanceFetch {
    // Ok with an Alias means the positions are in the cache under that alias.
    bool Ok = false;
    bool Reported = false;  // the table list has shown its own error
    QString Alias;
    QString Error;
};

// Fetches the positions of the key into the cache on the calling thread, the way the initial
// load fetches its tables. A key that a positions window keeps subscribed is only read: its
// refresh keeps it current.
TBalanceFetch FetchBalance(const QString& key) {
    TBalanceFetch fetch;
    if (!TradeData || !CacheData) {
        fetch.Error = QStringLiteral("There is no session to read the positions in.");
        return fetch;
    }
    TTableList& list = TradeData->TableList();
    // A table already on the list is only reported back: there is no second fetch, and it is not
    // closed, so its subscription stays as it was.
    if (TTableItemPtr held = list.FindTable(kBalanceTable, key)) {
        fetch.Ok = true;
        fetch.Alias = held->Alias();
        return fetch;
    }
    // A null item means the table list has already shown its error; Reported stops
    // LoadAccountBalance from showing another.
    TTableItemPtr item = list.AddCommonTable(kBalanceTable, key);
    if (!item) {
        fetch.Reported = true;
        return fetch;
    }
    // Marked busy, so the poll does not fetch the same rows beside this load.
    item->TryBeginRefresh();
    std::shared_ptr<TTableRefreshClient> client = list.NewRefreshClient();
    // Refresh(true) runs on the calling thread, and EndRefresh follows whether it succeeded or
    // not.
    TTableRefreshWorker worker(&list, item, client);
    fetch.Ok = worker.Refresh(true);
    item->EndRefresh();
    // The alias is taken before the table leaves the list; ReadBalanceRow selects from it
    // afterwards.
    fetch.Alias = item->Alias();
    if (!fetch.Ok) fetch.Error = client->ErrorText;
    // Never opened on the server: closing only takes it off the list the poll asks for.
    list.CloseUserTable(kBalanceTable, key);
    return fetch;
}

// Runs the fetch on its own thread while the main thread keeps the screen painted (input waits).
TBalanceFetch FetchBalanceAside(const QString& key) {
    // Off the main thread, or without an application, the fetch runs in place, because there is no
    // event loop of this thread to keep running.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !IsMainThread()) return FetchBalance(key);
    struct TState {
        TBalanceFetch Result;
        bool Done = false;
        QEventLoop* Loop = nullptr;
    };
    // Held by a shared_ptr because both the worker and the callback it posts to the main thread
    // capture it.
    auto state = std::make_shared<TState>();
    QEventLoop loop;
    state->Loop = &loop;
    // A log-off asked for meanwhile waits until the fetch has ended.
    TWorkScope scope;
    // Every exception from the fetch is caught inside the thread, since one escaping a std::thread
    // ends the program.
    std::thread worker([state, key] {
        TBalanceFetch result;
        try {
            result = FetchBalance(key);
        } catch (const std::exception& e) {
            result.Error = ExceptionMessage(e);
        }
        // The result is handed over on the main thread, so the state is written and read on one
        // thread only.
        RunOnMainThread([state, result] {
            state->Result = result;
            state->Done = true;
            if (state->Loop) state->Loop->quit();
        });
    });
    // The loop ends when the callback quits it. Done is checked first, so a result that is already
    // in never waits for a quit that came before exec. User input is held back while the loop
    // runs.
    if (!state->Done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Cleared before the loop leaves scope; join then waits for a thread that has already posted
    // its result.
    state->Loop = nullptr;
    worker.join();
    return state->Result;
}

// The cached row of the set's account and security copied into the set; false when there is none.
bool ReadBalanceRow(TBaseParamSet& set, const QString& alias) {
    // The alias is spliced into the SQL text, so it is checked as an SQL name first; account and
    // security go in as bound parameters.
    CheckSqlName(alias);
    if (!CacheData->Reader()) throw Exception(QStringLiteral("Cache data is not initialized."));
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE ACCOUNT = :ACCOUNT AND SECCODE = :SECCODE").arg(alias);
    const TSelectedRows read =
        CacheData->Reader()->Select(sql,
                                    {{QStringLiteral("ACCOUNT"), set.Text(QStringLiteral("ACCOUNT"))},
                                     {QStringLiteral("SECCODE"), set.Text(QStringLiteral("SECCODE"))}},
                                    {}, 1);
    // No row: the set keeps the nulls that LoadAccountBalance put in, and false comes back.
    if (read.Rows.empty()) return false;
    const QStringList& names = read.Names;
    const QVariantList& row = read.Rows.front();
    // Each column fills the set's field of the same name; columns the set lacks are skipped.
    for (int i = 0; i < names.size(); ++i)
        if (TMemField* field = FieldOf(set, names[i])) field->SetAsVariant(row[i]);
    return true;
}

// The hourglass while the positions are fetched.
class TBalanceWait {
public:
    TBalanceWait() { SetWaitCursor(); }
    ~TBalanceWait() { ResetCursor(); }
    TBalanceWait(const TBalanceWait&) = delete;
    TBalanceWait& operator=(const TBalanceWait&) = delete;
};

// Brings the positions of the set's account in its security into the cache, then into the set.
// A failure is logged and shown once; the set then holds no positions.
void LoadAccountBalance(TBaseParamSet& set) {
    // The key is the account, the firm and the security, each passed through PadKey to 12
    // characters, in that order.
    const QString account = set.Text(QStringLiteral("ACCOUNT"));
    const QString key = PadKey(account, 12) + PadKey(set.Text(QStringLiteral("FIRMID")), 12) +
                        PadKey(set.Text(QStringLiteral("SECCODE")), 12);
    // Empty until the row arrives: the dialog then tells that nothing is known.
    for (const QString& name : TTrdAccInfoModel::ValueFields())
        if (TMemField* field = FieldOf(set, name)) field->SetNull(true);
    // The fetch and the read both run inside the try: the hourglass ends with the block, and an
    // exception is logged and shown while the set keeps its nulls.
    TBalanceFetch fetch;
    try {
        TBalanceWait wait;
        fetch = FetchBalanceAside(key);
        // A false from ReadBalanceRow is not reported, so an account without a row simply shows no
        // positions.
        if (fetch.Ok) ReadBalanceRow(set, fetch.Alias);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Transactions.TrdAccInfo error"), e);
        ShowError(ExceptionMessage(e));
        return;
    }
    // Success, or an error the table list already showed, ends here. Only a failure nobody
    // reported builds the message below, with the fetch's error on a second line when there is
    // one.
    if (fetch.Ok || fetch.Reported) return;
    QString text = Format(GetText(QStringLiteral("TrdAccInfo"), QStringLiteral("LoadFailed"),
                                  QStringLiteral("The positions of the account %s could not be read.")),
                          {account});
    if (!fetch.Error.isEmpty()) text += QLatin1Char('\n') + fetch.Error;
    Log(QStringLiteral("Transactions.TrdAccInfo error: ") + text, llError);
    ShowError(text);
}

// A one-character or text field set from a text; a blank stays a blank.
void SetText(TBaseParamSet& set, const QString& name, const QString& text) {
    // A char field takes the first character, and an empty text gives ' '; any other field takes
    // the text as a variant. A set without the field, or without a record, is left alone.
    TMemField* field = FieldOf(set, name);
    if (!field) return;
    if (field->DataType() == mftChar)
        field->SetAsChar(text.isEmpty() ? QLatin1Char(' ') : text.at(0));
    else
        field->SetAsVariant(text);
}

// Copies only when both sets have a record and the field; otherwise nothing changes.
void CopyField(TBaseParamSet& from, TBaseParamSet& to, const QString& name) {
    TMemField* source = FieldOf(from, name);
    TMemField* target = FieldOf(to, name);
    if (source && target) target->SetAsVariant(source->AsVariant());
}

// Swaps "B" and "S"; any other side, a blank included, gives a single blank.
QString Reversed(const QString& side) {
    if (side == QLatin1String("B")) return QStringLiteral("S");
    if (side == QLatin1String("S")) return QStringLiteral("B");
    return QStringLiteral(" ");
}

}  // namespace

// Installs the dialogs that every later Dialog call opens; null removes them again.
void SetTransactionDialogs(ITransactionDialogs* dialogs) { gDialogs = dialogs; }

// 1-based: Entry(1) is the first row, "SendMessage"; 0, or an index past Count, makes at() throw
// std::out_of_range.
const TTranClassRec& TTransactions::Entry(int index) { return kTable.at(static_cast<size_t>(index - 1)); }

TTransactions::TTransactions() {
    // Static data only: any instance may install it, and it stays valid after that instance.
    TTransDetailsParamSet::MakeParamSet = &TTransactions::MakeParamSet;
}

TTransactions::~TTransactions() = default;

// Compares the trimmed name case-insensitively, and the first match wins. An unknown name is
// logged and shown as an error and null comes back, so callers only return.
const TTranClassRec* TTransactions::FindTranClassRec(const QString& name) const {
    try {
        const QString key = name.trimmed();
        for (const auto& entry : kTable)
            if (key.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) return &entry;
        throw Exception(Format(QStringLiteral("Table \"%s\" is unknown."), {name}));
    } catch (const std::exception& e) {
        Log(QStringLiteral("FindTranClassRec error: ") + ExceptionMessage(e), llError);
        ShowError(ExceptionMessage(e));
        return nullptr;
    }
}

// Null when the name is unknown or its row has no parameter set kind. repoRow picks the repo kind
// only where the row has one: "EditQuote" with repoRow builds K::RepoQuote, while "EditOrder" with
// repoRow still builds K::EditOrder.
std::unique_ptr<TBaseParamSet> TTransactions::CreateParamSet(const QString& name, bool repoRow) const {
    const TTranClassRec* entry = FindTranClassRec(name);
    if (!entry || entry->ParamsClass == K::None) return nullptr;
    const K kind = repoRow && entry->RepoParamsClass != K::None ? entry->RepoParamsClass : entry->ParamsClass;
    std::unique_ptr<TBaseParamSet> set = NewParamSet(kind);
    if (set) set->Init();
    return set;
}

// Matches the server name of each row's plain kind, not the action's name, and ignores repo kinds;
// the first row with a matching kind builds the set.
std::unique_ptr<TBaseParamSet> TTransactions::MakeParamSet(const QString& tranName) {
    const QString key = tranName.trimmed();
    for (const auto& entry : kTable) {
        if (entry.ParamsClass == K::None) continue;
        if (ParamSetTranName(entry.ParamsClass).compare(key, Qt::CaseInsensitive) != 0) continue;
        std::unique_ptr<TBaseParamSet> set = NewParamSet(entry.ParamsClass);
        if (set) set->Init();
        return set;
    }
    Log(QStringLiteral("MakeParamSet: ParamsClass is nil"), llWarning);
    return nullptr;
}

// Without AccessManager or User nothing is allowed, the always-allowed actions included. Every row
// whose plain or repo kind carries this server name is tried, and one allowed action is enough:
// WdOrdersOwn, WdOrdersOB and WdOrdersAll share K::WdOrdersOwn, so a role allowed any one of them
// may send that transaction.
bool TTransactions::TransactionAllowed(const QString& tranName) {
    const QString key = tranName.trimmed();
    if (!AccessManager || !User) return false;
    for (const auto& entry : kTable) {
        for (K kind : {entry.ParamsClass, entry.RepoParamsClass}) {
            if (kind == K::None || ParamSetTranName(kind).compare(key, Qt::CaseInsensitive) != 0) continue;
            // Every user may set the language of the server's messages, change the password and
            // write messages: the role catalogue does not rule these actions.
            if (entry.Name[0] == '\0' || entry.TranProc == P::ChangePwd || entry.TranProc == P::SendMessage)
                return true;
            if (AccessManager->ActionAllowed(QLatin1String(entry.Name), User->Role())) return true;
        }
    }
    return false;
}

// The set is prepared before the deal dialog opens; terminate picks kUsTerminateMode, otherwise
// kUsCorrectionMode.
void TTransactions::UsTradeDeal(TBaseParamSet& set, bool terminate) {
    PrepareUsTradeDeal(set, terminate);
    Dialog(TTranDialog::Negdeal, &set, terminate ? kUsTerminateMode : kUsCorrectionMode);
}

// True, after an information message naming the dialog, when no dialogs are installed or the
// installed ones lack this one; callers then stop.
bool TTransactions::DialogMissing(TTranDialog dialog) const {
    if (gDialogs && gDialogs->Has(dialog)) return false;
    ShowMessage(TMessageKind::Information,
                Format(GetText(QStringLiteral("Transactions"), QStringLiteral("DialogMissing"),
                               QStringLiteral("The %s dialog is not available in this version of the terminal yet.")),
                       {DialogName(dialog)}));
    return true;
}

// DialogMode is set on the set before the dialog opens, so the dialog sees the mode it is opened
// with.
void TTransactions::Dialog(TTranDialog dialog, TBaseParamSet* set, int dialogMode) {
    if (DialogMissing(dialog)) return;
    if (set) set->DialogMode = dialogMode;
    gDialogs->Open(dialog, set, dialogMode);
}

// An empty numberField asks the question without a number. A yes sends the set, and
// ExecuteParamSet can still ask its own confirmation when the set needs one.
void TTransactions::YesNo(TBaseParamSet* set, const QString& action, const QString& numberField) {
    if (!set) return;
    const QString number = numberField.isEmpty() ? QString() : set->Text(numberField);
    if (Confirm(Texts().Question(action, number))) ExecuteParamSet(*set);
}

// A fresh set of the withdrawal kind gets only the number field copied and shows no result. It
// returns true only for erSucceeded, and that result decides whether the edit dialog opens.
bool TTransactions::WithdrawByNumber(TParamSetKind kind, TBaseParamSet& from, const QString& numberField) {
    std::unique_ptr<TBaseParamSet> withdrawal = NewParamSet(kind);
    if (!withdrawal) return false;
    withdrawal->Init();
    CopyField(from, *withdrawal, numberField);
    withdrawal->ShowResult = false;
    return ExecuteParamSet(*withdrawal) == erSucceeded;
}

// A new set of texts is made on each call, so the texts follow the current language.
TTranStrConsts TTransactions::Texts() { return TTranStrConsts(); }

// Three questions are asked in order, and any "no" ends the report. First a warning when
// CPREPORTNO is above 0, then the report confirmation, then, with CheckUsTradeDates, a warning
// when settlement is one day or more after today. A settlement tomorrow gives days 1 and asks;
// today or an invalid date gives 0 and does not.
void TTransactions::Report(TBaseParamSet& set) {
    const TTranStrConsts texts = Texts();
    const QString tradeNo = set.Text(QStringLiteral("TRADENO"));
    if (set.FindField(QStringLiteral("CPREPORTNO")) && set.AsInteger(QStringLiteral("CPREPORTNO")) > 0) {
        if (!Confirm(Format(TTranStrConsts::Warning(texts.CpReportWarning), {tradeNo}))) return;
    }
    if (!Confirm(texts.Question(texts.ConfirmRavoReport, tradeNo))) return;
    if (Profile && Profile->CheckUsTradeDates() && set.FindField(QStringLiteral("SETTLEDATE"))) {
        const QDate settle = set.AsDateTime(QStringLiteral("SETTLEDATE")).date();
        const qint64 days = settle.isValid() ? QDate::currentDate().daysTo(settle) : 0;
        if (days >= 1 && !Confirm(TTranStrConsts::Warning(texts.NotUrgentWarning))) return;
    }
    ExecuteParamSet(set);
}

// Unknown names are reported by FindTranClassRec and end here. The mode numbers passed to Dialog
// reach the dialog as they are.
void TTransactions::Execute(const QString& name, TBaseParamSet* set, bool repoRow) {
    const TTranClassRec* entry = FindTranClassRec(name);
    if (!entry) return;
    // Read now: the language may have changed since the last action.
    const TTranStrConsts t = Texts();
    switch (entry->TranProc) {
    // P::None only logs a warning, and P::Nothing does nothing at all.
    case P::None: Log(QStringLiteral("Transactions.Execute: TranProc is nil"), llWarning); return;
    case P::Nothing: return;
    case P::SendMessage: Dialog(TTranDialog::SendMessage, set, 0); return;
    case P::ViewMessage: Dialog(TTranDialog::ViewMessage, set, 0); return;
    case P::Transfer: Dialog(TTranDialog::AssetWithdrawal, set, 0); return;
    case P::ChangePwd: Dialog(TTranDialog::ChangePassword, set, 0); return;
    case P::TrdAccInfo:
        // DialogMissing is checked first, so no positions are fetched for a dialog that cannot
        // open.
        if (DialogMissing(TTranDialog::AccountInfo)) return;
        if (set) LoadAccountBalance(*set);
        Dialog(TTranDialog::AccountInfo, set, 0);
        return;
    case P::Order: Dialog(TTranDialog::Order, set, 0); return;
    case P::EditOrder:
        // The dialog check comes before the withdrawal, so nothing is withdrawn when the edit
        // dialog is missing; the dialog opens only after the order was withdrawn.
        if (!set || DialogMissing(TTranDialog::Order)) return;
        if (WithdrawByNumber(K::WdOrderByNumber, *set, QStringLiteral("ORDERNO"))) Dialog(TTranDialog::Order, set, 1);
        return;
    case P::WdOrder: YesNo(set, t.ConfirmWdOrder, QStringLiteral("ORDERNO")); return;
    case P::WdOrdersCondition: Dialog(TTranDialog::WdOrders, set, 5); return;
    case P::WdOwnOrders:
        // A ConfirmVerb the set already carries replaces the default question.
        YesNo(set, set && !set->ConfirmVerb.isEmpty() ? set->ConfirmVerb : t.ConfirmWdOwnOrders);
        return;
    case P::WdAllOrders: YesNo(set, t.ConfirmWdAllOrders); return;
    case P::WdOrdersSecs:
        // No yes/no question here: ConfirmVerb is set on the set and it goes straight to
        // ExecuteParamSet, which confirms only when the set asks for it.
        if (!set) return;
        set->DialogMode = 5;
        set->ConfirmVerb = t.ConfirmWdSecOrders;
        ExecuteParamSet(*set);
        return;
    case P::Quote: Dialog(TTranDialog::Quote, set, 0); return;
    case P::RepoQuote: Dialog(TTranDialog::RepoQuote, set, 0); return;
    case P::EditQuote: {
        // repoRow picks the repo quote dialog; as with orders, the dialog check comes before the
        // withdrawal.
        const TTranDialog dialog = repoRow ? TTranDialog::RepoQuote : TTranDialog::Quote;
        if (!set || DialogMissing(dialog)) return;
        if (WithdrawByNumber(K::WdQuoteByNumber, *set, QStringLiteral("QUOTENO"))) Dialog(dialog, set, 1);
        return;
    }
    case P::CopyQuote: Dialog(repoRow ? TTranDialog::RepoQuote : TTranDialog::Quote, set, 0); return;
    case P::WdQuote: YesNo(set, t.ConfirmWdQuote, QStringLiteral("QUOTENO")); return;
    case P::WdQuotesCondition: Dialog(TTranDialog::WdQuotes, set, 5); return;
    case P::WdOwnQuotes: YesNo(set, t.ConfirmWdOwnQuotes); return;
    case P::WdQuoteQB: YesNo(set, t.WdQuoteQBConfirmation); return;
    case P::WdAllQuotes: YesNo(set, t.ConfirmWdAllQuotes); return;
    case P::Negdeal: Dialog(TTranDialog::Negdeal, set, 0); return;
    case P::RepoNegdeal: Dialog(TTranDialog::RepoNegdeal, set, 0); return;
    case P::NegdealEdit: {
        const TTranDialog dialog = repoRow ? TTranDialog::RepoNegdeal : TTranDialog::Negdeal;
        if (!set || DialogMissing(dialog)) return;
        // A failed withdrawal stops the edit, and SENTRECV becomes "S" only after the deal was
        // withdrawn.
        if (!WithdrawByNumber(K::WdNegdealByNumber, *set, QStringLiteral("DEALNO"))) return;
        SetText(*set, QStringLiteral("SENTRECV"), QStringLiteral("S"));
        Dialog(dialog, set, 1);
        return;
    }
    case P::NegdealCopy:
        if (set) SetText(*set, QStringLiteral("SENTRECV"), QStringLiteral("S"));
        Dialog(repoRow ? TTranDialog::RepoNegdeal : TTranDialog::Negdeal, set, 0);
        return;
    case P::NegdealWd: YesNo(set, t.ConfirmWdNegdeal, QStringLiteral("DEALNO")); return;
    case P::NegdealWdNB: YesNo(set, t.NegdealWDNBConfirmation); return;
    case P::NegdealWdCondition:
        if (set) SetText(*set, QStringLiteral("SENTRECV"), QStringLiteral("S"));
        Dialog(TTranDialog::WdNegdeals, set, 5);
        return;
    case P::NegdealWdOwn: YesNo(set, t.ConfirmWdOwnNegdeals); return;
    case P::NegdealWdSecs:
        if (!set) return;
        set->DialogMode = 5;
        set->ConfirmVerb = t.ConfirmWdSecNegdeals;
        ExecuteParamSet(*set);
        return;
    case P::NegdealWdSent: YesNo(set, t.ConfirmWdSentNegdeals); return;
    // Both procedures mark the deal as received and reverse its side, so "B" becomes "S". For a
    // repo accept, an empty STARTDISCOUNT becomes 0. Accept opens the dialog in mode 3 and
    // counter-edit in mode 2.
    case P::NegdealAccept:
    case P::NegdealCpEdit: {
        if (set) {
            SetText(*set, QStringLiteral("SENTRECV"), QStringLiteral("R"));
            SetText(*set, QStringLiteral("BUYSELL"), Reversed(set->Text(QStringLiteral("BUYSELL"))));
            if (repoRow && entry->TranProc == P::NegdealAccept) {
                TMemField* discount = FieldOf(*set, QStringLiteral("STARTDISCOUNT"));
                if (discount && discount->IsNull()) discount->SetAsVariant(0);
            }
        }
        Dialog(repoRow ? TTranDialog::RepoNegdeal : TTranDialog::Negdeal, set,
               entry->TranProc == P::NegdealAccept ? 3 : 2);
        return;
    }
    case P::NegdealReject:
        if (set) SetText(*set, QStringLiteral("SENTRECV"), QStringLiteral("R"));
        YesNo(set, t.ConfirmNegdealReject, QStringLiteral("DEALNO"));
        return;
    case P::NegdealRejectCondition:
        if (set) SetText(*set, QStringLiteral("SENTRECV"), QStringLiteral("R"));
        // Keeps the mode the set already has, or 0 without a set.
        Dialog(TTranDialog::WdNegdeals, set, set ? set->DialogMode : 0);
        return;
    case P::Report:
        if (set) Report(*set);
        return;
    case P::ReportWd: YesNo(set, t.ConfirmReportWd, QStringLiteral("REPORTNO")); return;
    case P::ReportWdOwn: YesNo(set, t.ConfirmReportWdOwn); return;
    case P::ReportWdAll: YesNo(set, t.ConfirmReportWdAll); return;
    case P::AcceptReport: YesNo(set, t.ConfirmAcceptReport, QStringLiteral("TRADENO")); return;
    case P::Packet: Dialog(TTranDialog::Packet, set, 4); return;
    // Only a TTransDetailsParamSet is handled. Its logged set is shown through AskConfirmation,
    // whose answer is ignored, so nothing is sent.
    case P::TransDetails: {
        auto* details = dynamic_cast<TTransDetailsParamSet*>(set);
        if (!details) return;
        if (std::unique_ptr<TBaseParamSet> logged = details->DetailsParamSet()) AskConfirmation(*logged);
        return;
    }
    }
}

// Sends CHANGE_LANGUAGE only for a logged-in user, with LANGUAGEID set to the first character of
// the current language's code (index 0 without a Translator). Once the log holds that exact line,
// whatever its outcome, it is not sent again. Errors are logged and shown.
void ExecuteChangeLanguage() {
    try {
        if (!MetaData || !User || !User->IsLogged()) return;
        const int index = Translator ? Translator->Languages().Index() : 0;
        const QString id = TLanguages::CodeOf(index).left(1);
        const QString lines = QStringLiteral("LANGUAGEID=") + id;
        if (TransLog && TransLog->Contains(QStringLiteral("CHANGE_LANGUAGE"), lines)) return;
        std::unique_ptr<TTransaction> transaction = MetaData->CreateTransaction(QStringLiteral("CHANGE_LANGUAGE"));
        if (!transaction) return;
        transaction->Params().SetValue(QStringLiteral("LANGUAGEID"), id);
        TTransactionExecutor::Execute(*transaction);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("User.ExecuteChangeLanguage error"), e);
        ShowError(ExceptionMessage(e));
    }
}
