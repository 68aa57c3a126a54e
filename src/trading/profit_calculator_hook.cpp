/*
 * Keeps one process-wide calculator opener, which SetProfitCalculatorOpener replaces and
 * OpenProfitCalculator calls, and converts prices between the calculator's 10^-4 units and a
 * model's 10^-d units.
 */
#include "trading/profit_calculator_hook.h"

#include <cmath>
#include <utility>

namespace {
TProfitCalculatorOpener& Opener() {
    static TProfitCalculatorOpener opener;
    return opener;
}
}  // namespace

void SetProfitCalculatorOpener(TProfitCalculatorOpener opener) { Opener() = std::move(opener); }

bool OpenProfitCalculator(int mode, TProfitCalculatorRecord& record) {
    // Copied: the calculator may register again while it runs.
    const TProfitCalculatorOpener opener = Opener();
    return opener ? opener(mode, record) : false;
}

bool HasProfitCalculator() { return static_cast<bool>(Opener()); }

namespace {
// Model units per calculator unit: d = 2 gives 0.01, so 1250000 (125.0000) becomes 12500 and back.
double Scale(int decimals) { return std::pow(10.0, decimals - 4); }
}  // namespace

int64_t CalcPriceToUnits(double price, int decimals) { return std::llround(price * Scale(decimals)); }

double UnitsToCalcPrice(int64_t units, int decimals) {
    return std::round(static_cast<double>(units) / Scale(decimals));
}
