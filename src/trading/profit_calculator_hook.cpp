#include "trading/profit_calculator_hook.h"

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
