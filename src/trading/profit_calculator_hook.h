#pragma once

// The profit calculator as the order and deal dialogs reach it: they fill a record, the shell's
// calculator (or its windowless mode) answers. No widgets here.
//
// Prices in the record are in units of 10^-4 of the quote, as the calculator holds them; the order
// and deal models hold 10^-d (d = the security's decimals) and convert on the way in and out.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

struct TProfitCalculatorRecord {
    QString Board;
    QString SecCode;
    QDateTime SettleDate;
    int32_t PriceKind = 0;  // 0 without accrued interest, 1 with it
    double Price = 0;       // 10^-4 units
    double Yield = 0;       // percent
    double AccruedInt = 0;  // 10^-4 units
    QString SettleCode;
    uint8_t OpenKind = 0;  // 0 nothing, 1 an order, 2 a negotiated deal
};

// The calculator's modes, by who opens it.
enum TProfitCalculatorMode : int {
    pcmMain = 0,        // the main window, nothing chosen
    pcmSecurities = 1,  // a row of SECURITIES
    pcmSecUniq = 2,     // a row of the other securities table
    pcmOrder = 3,       // the order dialog
    pcmNegdeal = 4,     // the negotiated-deal dialog
    pcmWindowless = 5,  // price to yield at once, no window
};

// True when the calculator closed with OK (mode 5: after the computation); the record then holds
// the calculator's values. False without a calculator.
using TProfitCalculatorOpener = std::function<bool(int mode, TProfitCalculatorRecord& record)>;
void SetProfitCalculatorOpener(TProfitCalculatorOpener opener);
bool OpenProfitCalculator(int mode, TProfitCalculatorRecord& record);
bool HasProfitCalculator();

// Prices between the calculator's 10^-4 units and a model's 10^-d (d = the security's decimals);
// the way in rounds halves away from zero.
int64_t CalcPriceToUnits(double price, int decimals);
double UnitsToCalcPrice(int64_t units, int decimals);
