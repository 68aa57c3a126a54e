#include "shell/transaction_dialogs.h"

#include "core/guard.h"
#include "shell/order_dialog.h"
#include "shell/profit_calculator_dialog.h"
#include "shell/trd_acc_info_dialog.h"

TShellTransactionDialogs::TShellTransactionDialogs(QWidget* parent) : parent_(parent) { SetTransactionDialogs(this); }

TShellTransactionDialogs::~TShellTransactionDialogs() {
    SetTransactionDialogs(nullptr);
    SetProfitCalculatorOpener(nullptr);
}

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
    SetProfitCalculatorOpener(ExecuteProfitCalculator);
}
