#pragma once

// The table of the transaction actions: which parameter set an action of the main window fills
// and what happens with it (a dialog, a question, or sending it at once).

#include "trading/tran_str_consts.h"

#include <QString>

#include <memory>

class TBaseParamSet;
enum class TParamSetKind;

// The dialogs that transaction actions open.
enum class TTranDialog {
    SendMessage,
    ViewMessage,
    AssetWithdrawal,
    ChangePassword,
    AccountInfo,
    Order,
    WdOrders,
    Quote,
    RepoQuote,
    WdQuotes,
    Negdeal,
    RepoNegdeal,
    WdNegdeals,
    Packet,
};

// The shell's dialogs; Open runs the dialog on the set (which it may keep only for the call).
class ITransactionDialogs {
public:
    virtual ~ITransactionDialogs() = default;
    virtual bool Has(TTranDialog dialog) const = 0;
    virtual void Open(TTranDialog dialog, TBaseParamSet* set, int dialogMode) = 0;
};
// Not owned; null: every dialog is reported missing.
void SetTransactionDialogs(ITransactionDialogs* dialogs);

enum class TTranProc {
    None,
    SendMessage,
    ViewMessage,
    Transfer,
    ChangePwd,
    TrdAccInfo,
    Order,
    EditOrder,
    WdOrder,
    WdOrdersCondition,
    WdOwnOrders,
    WdOrdersSecs,
    WdAllOrders,
    Quote,
    RepoQuote,
    EditQuote,
    CopyQuote,
    WdQuote,
    WdQuotesCondition,
    WdOwnQuotes,
    WdQuoteQB,
    WdAllQuotes,
    Negdeal,
    RepoNegdeal,
    NegdealEdit,
    NegdealCopy,
    NegdealWd,
    NegdealWdNB,
    NegdealWdCondition,
    NegdealWdOwn,
    NegdealWdSecs,
    NegdealWdSent,
    NegdealAccept,
    NegdealCpEdit,
    NegdealReject,
    NegdealRejectCondition,
    Nothing,
    Report,
    ReportWd,
    ReportWdOwn,
    ReportWdAll,
    AcceptReport,
    Packet,
    TransDetails,
};

struct TTranClassRec {
    const char* Name;
    TTranProc TranProc;
    TParamSetKind ParamsClass;
    TParamSetKind RepoParamsClass;
};

class TTransactions {
public:
    TTransactions();
    ~TTransactions();

    static constexpr int Count = 62;
    // Rows 1 to 62.
    static const TTranClassRec& Entry(int index);

    // The action's set, initialised (the repo class for a row tagged as a repo quote when the
    // action has one); null when the action has no set. The caller owns it.
    std::unique_ptr<TBaseParamSet> CreateParamSet(const QString& name, bool repoRow = false) const;
    // Runs the action on the set (which may be null).
    void Execute(const QString& name, TBaseParamSet* set, bool repoRow = false);
    // The negotiated-deal dialog over a deal set filled from an unsettled trade's row: the
    // trade's termination (mode 8) or correction (mode 9).
    void UsTradeDeal(TBaseParamSet& set, bool terminate);
    // The set of the first action whose set sends that server transaction, initialised.
    static std::unique_ptr<TBaseParamSet> MakeParamSet(const QString& tranName);
    // The action's row (trimmed, case ignored); null after an error box for an unknown name.
    const TTranClassRec* FindTranClassRec(const QString& name) const;

    // Whether the user's role has an action that sends that server transaction.
    static bool TransactionAllowed(const QString& tranName);

    // The confirmations' texts in the interface's language as it is now.
    static TTranStrConsts Texts();

private:
    void Dialog(TTranDialog dialog, TBaseParamSet* set, int dialogMode);
    bool DialogMissing(TTranDialog dialog) const;
    void YesNo(TBaseParamSet* set, const QString& action, const QString& numberField = QString());
    // Withdraws the row's order, quote or deal first; true when that was done.
    bool WithdrawByNumber(TParamSetKind kind, TBaseParamSet& from, const QString& numberField);
    void Report(TBaseParamSet& set);
};

// Once a day per language: tells the server the language of its messages.
void ExecuteChangeLanguage();
