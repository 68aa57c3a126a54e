/*
 * Opens the profit calculator, optionally seeded from the active sheet's current row. When the
 * user picks an order or a negotiated deal, it creates that action's parameter set, fills in the
 * security, board, price and settle code from the calculator's record, and executes the action.
 */
#include "shell/profit_calculator_actions.h"

#include "data/classifier.h"
#include "memtable/memory_table.h"
#include "shell/main_model.h"
#include "shell/main_window.h"
#include "tables/param_set.h"
#include "tables/plain_tables.h"
#include "trading/profit_calculator_hook.h"
#include "trading/transactions.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QVariant>

namespace {

// Writes only the fields the set has; the others are skipped silently.
void Put(TBaseParamSet& set, const char* name, const QVariant& value) {
    if (TMemField* field = set.FindField(QString::fromLatin1(name))) field->SetAsVariant(value);
}

// The record and mode for the row at hand: a board's security (mode 1), a security (mode 2), or
// nothing (mode 0).
int FromRow(TfrmMain& main, TProfitCalculatorRecord& record) {
    TTableWindow* window = main.Sheets().ActiveWindow();
    TTrdTable* table = window ? window->Table() : nullptr;
    // With no table or no current row, it falls back to the plain calculator.
    if (!table || !table->MoveToCurrent()) return pcmMain;
    if (dynamic_cast<TSecuritiesTable*>(table)) {
        // The column shows the board's name; the row's code is its own.
        record.Board = table->GetBoardId();
        record.SecCode = table->GetString(QStringLiteral("SECCODE"));
        return pcmSecurities;
    }
    if (dynamic_cast<TSecsTable*>(table)) {
        record.SecCode = table->GetString(QStringLiteral("SECCODE"));
        return pcmSecUniq;
    }
    return pcmMain;
}

}  // namespace

void RunProfitCalculator(TfrmMain& main, bool fromRow) {
    TProfitCalculatorRecord record;
    record.SettleDate = QDateTime::currentDateTime();
    // The settle date defaults to now, and fromRow false ignores the active window.
    const int mode = fromRow ? FromRow(main, record) : pcmMain;
    // OpenKind 0 means no dialog was chosen. Kind 2 opens the negotiated deal, and any other value
    // opens the order.
    if (!OpenProfitCalculator(mode, record) || record.OpenKind == 0) return;

    const bool deal = record.OpenKind == 2;
    const QString action = deal ? QStringLiteral("NegdealFromMenu") : QStringLiteral("OrderFromMenu");
    TTransactions& transactions = main.Model().Transactions();
    std::unique_ptr<TBaseParamSet> set = transactions.CreateParamSet(action);
    if (!set) return;
    const TSecurity* security = Classifier ? Classifier->Securities().Find(record.SecCode) : nullptr;
    Put(*set, "SECBOARD", record.Board);
    Put(*set, "SECCODE", record.SecCode);
    // The models hold prices in the security's own decimals.
    if (security && record.Price > 0)
        Put(*set, "PRICE", QVariant::fromValue<qint64>(CalcPriceToUnits(record.Price, security->Decimals())));
    // Only the deal action takes a settle code.
    if (deal) Put(*set, "SETTLECODE", record.SettleCode);
    transactions.Execute(action, set.get());
}
