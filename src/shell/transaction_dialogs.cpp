#include "shell/transaction_dialogs.h"

#include "core/guard.h"
#include "shell/negdeal_dialog.h"
#include "shell/order_dialog.h"
#include "shell/quote_dialog.h"
#include "shell/repo_dialogs.h"
#include "shell/trd_acc_info_dialog.h"

TShellTransactionDialogs::TShellTransactionDialogs(QWidget* parent) : parent_(parent) { SetTransactionDialogs(this); }

TShellTransactionDialogs::~TShellTransactionDialogs() { SetTransactionDialogs(nullptr); }

bool TShellTransactionDialogs::Has(TTranDialog dialog) const { return openers_.count(dialog) > 0; }

void TShellTransactionDialogs::Open(TTranDialog dialog, TBaseParamSet* set, int dialogMode) {
    auto it = openers_.find(dialog);
    if (it == openers_.end()) return;
    const TOpener opener = it->second;  // the dialog may register again while it runs
    Guarded(QStringLiteral("TransactionDialog.Open"), [&] { opener(parent_, set, dialogMode); });
}

void RegisterTransactionDialogs(TShellTransactionDialogs& dialogs) {
    dialogs.Register(TTranDialog::Order, ExecuteOrderDialog);
    dialogs.Register(TTranDialog::AccountInfo, OpenTrdAccInfoDialog);
    dialogs.Register(TTranDialog::Quote, ExecuteQuoteDialog);
    dialogs.Register(TTranDialog::RepoQuote, ExecuteRepoQuoteDialog);
    dialogs.Register(TTranDialog::Negdeal, ExecuteNegdealDialog);
    dialogs.Register(TTranDialog::RepoNegdeal, ExecuteRepoNegdealDialog);
}
