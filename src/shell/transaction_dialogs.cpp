/*
 * Maps each kind of transaction dialog to one opener function, and runs the opener with the main
 * window as parent. The constructor makes this object the process-wide dialog table. The
 * destructor clears that table and the other global hooks that RegisterTransactionDialogs sets, so
 * the object must outlive every use of them. Open and Edit copy the opener before calling it and
 * run it through Guarded. Edit is also installed as the packet editor, so a packet's lines are
 * edited in the same dialogs.
 */
#include "shell/transaction_dialogs.h"

#include "core/guard.h"
#include "packets/packet.h"
#include "shell/change_pwd_dialog.h"
#include "shell/execute_packet_dialog.h"
#include "shell/negdeal_dialog.h"
#include "shell/order_dialog.h"
#include "shell/packet_dialog.h"
#include "shell/profit_calculator_dialog.h"
#include "shell/quote_dialog.h"
#include "shell/repo_dialogs.h"
#include "shell/send_message_dialog.h"
#include "shell/trd_acc_info_dialog.h"
#include "shell/view_message_dialog.h"
#include "shell/wd_negdeals_dialog.h"
#include "shell/wd_orders_dialog.h"
#include "shell/wd_quotes_dialog.h"
#include "shell/withdrawal_dialog.h"

TShellTransactionDialogs::TShellTransactionDialogs(QWidget* parent) : parent_(parent) { SetTransactionDialogs(this); }

TShellTransactionDialogs::~TShellTransactionDialogs() {
    // The packet editor's function holds a reference to this object, so the hooks are cleared
    // before it is gone.
    SetTransactionDialogs(nullptr);
    SetProfitCalculatorOpener(nullptr);
    SetPacketRunDialog(nullptr);
    SetPacketEditor(nullptr);
}

// The map holds at most one opener per kind, so this is 0 or 1.
bool TShellTransactionDialogs::Has(TTranDialog dialog) const { return openers_.count(dialog) > 0; }

void TShellTransactionDialogs::Open(TTranDialog dialog, TBaseParamSet* set, int dialogMode) {
    auto it = openers_.find(dialog);
    // An unregistered kind opens nothing.
    if (it == openers_.end()) return;
    const TOpener opener = it->second;  // the dialog may register again while it runs
    Guarded(QStringLiteral("TransactionDialog.Open"), [&] { opener(parent_, set, dialogMode); });
}

bool TShellTransactionDialogs::Edit(TTranDialog dialog, TBaseParamSet& set, int dialogMode) {
    auto it = openers_.find(dialog);
    // An unregistered kind reports false, as a cancel would.
    if (it == openers_.end()) return false;
    const TOpener opener = it->second;
    bool ok = false;
    // ok stays false unless the opener returns, and then it takes the opener's answer.
    Guarded(QStringLiteral("TransactionDialog.Edit"), [&] { ok = opener(parent_, &set, dialogMode); });
    return ok;
}

void RegisterTransactionDialogs(TShellTransactionDialogs& dialogs) {
    // Register assigns into the map, so registering a kind twice keeps only the later opener.
    dialogs.Register(TTranDialog::Order, ExecuteOrderDialog);
    dialogs.Register(TTranDialog::AccountInfo, OpenTrdAccInfoDialog);
    dialogs.Register(TTranDialog::WdOrders, ExecuteWdOrdersDialog);
    dialogs.Register(TTranDialog::WdNegdeals, ExecuteWdNegdealsDialog);
    dialogs.Register(TTranDialog::WdQuotes, ExecuteWdQuotesDialog);
    dialogs.Register(TTranDialog::AssetWithdrawal, ExecuteWithdrawalDialog);
    dialogs.Register(TTranDialog::SendMessage, ExecuteSendMessageDialog);
    dialogs.Register(TTranDialog::ViewMessage, ExecuteViewMessageDialog);
    dialogs.Register(TTranDialog::ChangePassword, ExecuteChangePwdDialog);
    // The profit calculator and the packet run dialog go through their own setters, not through
    // the table.
    SetProfitCalculatorOpener(ExecuteProfitCalculator);
    dialogs.Register(TTranDialog::Quote, ExecuteQuoteDialog);
    dialogs.Register(TTranDialog::RepoQuote, ExecuteRepoQuoteDialog);
    dialogs.Register(TTranDialog::Negdeal, ExecuteNegdealDialog);
    dialogs.Register(TTranDialog::RepoNegdeal, ExecuteRepoNegdealDialog);
    SetPacketRunDialog(ExecutePacketRunDialog);
    dialogs.Register(TTranDialog::Packet,
                     [](QWidget* parent, TBaseParamSet*, int) { return ShowPacketDialog(0, parent); });
    // The table is captured by reference, so this hook is valid only while the table lives.
    SetPacketEditor([&dialogs](TTranDialog dialog, int dialogMode, TBaseParamSet& set) {
        return dialogs.Edit(dialog, set, dialogMode);
    });
}
