/*
 * Adds the settlement code to the condition model. The code is taken from a settlement-code
 * look-up that codes_ owns and reads for the current board and security. Narrowed reads the codes
 * again only when SettleCodeKey() changes, then reselects the chosen code or the board's default.
 */
#include "trading/wd_quotes_model.h"

#include "data/mem_lookup.h"
#include "data/value_sets.h"
#include "tables/param_sets.h"
#include "trading/settle_code_lookup.h"

TWdQuotesModel::TWdQuotesModel() : codes_(std::make_unique<TSecSettleCodeLookup>()) {}
TWdQuotesModel::~TWdQuotesModel() = default;

TLookup* TWdQuotesModel::SettleCodes() const { return codes_->Codes(); }

QDate TWdQuotesModel::SettleDate() const { return settleCode_.isEmpty() ? QDate() : codes_->SettleDate(); }

void TWdQuotesModel::SetSettleCode(const QString& code) {
    const QString wanted = code.trimmed();
    if (wanted == settleCode_) return;
    // Select gives the code as the look-up keeps it; while the board or the security is open, any
    // code clears the choice.
    settleCode_ = SettleCodeEnabled() && !wanted.isEmpty() ? codes_->Select(wanted) : QString();
    Changed();
}

void TWdQuotesModel::Narrowed() {
    const QString key = SettleCodeKey();
    // Asked again only when the board or the security changed: every reading is a request.
    if (key != readKey_) {
        readKey_ = key;
        codes_->Read(key);
    }
    // Without a key, the code is dropped, whatever the look-up holds.
    if (key.isEmpty()) {
        settleCode_.clear();
        return;
    }
    QString code = settleCode_;
    // Only an empty choice falls back to the board's default.
    if (code.isEmpty() && ValueSets) code = ValueSets->DefaultValue(vsSettleCodes, board_);
    settleCode_ = code.isEmpty() ? QString() : codes_->Select(code);
}

void TWdQuotesModel::RefreshSettleCodes() {
    // Clearing readKey_ makes Narrowed's comparison fail, so the codes are requested again.
    readKey_.clear();
    Narrowed();
    Changed();
}

bool TWdQuotesModel::CanExecute() const { return board_.isEmpty() == secCode_.isEmpty(); }

TParamSetKind TWdQuotesModel::SetKind() const { return TParamSetKind::WdQuote; }

void TWdQuotesModel::LoadSource(const TBaseParamSet& set) {
    // LoadFromParamSet has set the security and the board before this, so SetSettleCode finds the
    // code enabled when both were in the set.
    if (!set.Text(QStringLiteral("SETTLECODE")).isEmpty()) SetSettleCode(set.Text(QStringLiteral("SETTLECODE")));
    if (!set.Text(QStringLiteral("TRADERID")).isEmpty()) SetTrader(set.Text(QStringLiteral("TRADERID")));
}

void TWdQuotesModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    StoreSide(set);
    StoreText(set, "SECBOARD", board_);
    StoreText(set, "SECCODE", secCode_);
    StoreText(set, "SETTLECODE", settleCode_);
    StoreText(set, "TRADERID", trader_);
}
