/*
 * Models a firm quote on top of the deal dialog model. Load takes the price and quantity from a
 * parameter set. StoreToParamSet writes the side, board, security, settle code, price, quantity
 * and withdraw flag back. CanExecute allows sending only once all of these are set and positive.
 */
#include "trading/quote_model.h"

#include "tables/param_sets.h"
#include "trading/settle_code_lookup.h"

TQuoteModel::TQuoteModel(TDialogParams* registry) : TDealDlgModel(registry) { setsDialogMode_ = false; }

TParamSetKind TQuoteModel::SourceKind() const { return TParamSetKind::EditQuote; }

void TQuoteModel::SetWithdrawFlag(bool on) {
    withdraw_ = on;
    Changed();
}

void TQuoteModel::Load(const TBaseParamSet& s) {
    const TOptInt price = RoundedField(s, QStringLiteral("PRICE"));
    // A missing or non-positive price keeps the price already held, so loading never clears one
    // entered before.
    if (price && *price > 0) price_ = price;
    const TOptInt quantity = RoundedField(s, QStringLiteral("QUANTITY"));
    if (quantity && *quantity > 0) quantity_ = quantity;
    // With a board and a security known, Recalc derives the rest from the price. Otherwise pieces
    // is lots times the lot size: 3 lots of 10 give 30, and no quantity gives 0.
    if (!board_.isEmpty() && !secCode_.isEmpty())
        Recalc(rcPrice);
    else
        pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
}

void TQuoteModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    // With no side chosen the side goes as empty text, which CanExecute never lets through.
    PutText(set, "BUYSELL", side_ == sdBuy ? QStringLiteral("B") : side_ == sdSell ? QStringLiteral("S") : QString());
    PutText(set, "SECBOARD", board_);
    PutText(set, "SECCODE", secCode_);
    PutText(set, "SETTLECODE", SettleCode());
    PutPriceAndQuantity(set);
    PutText(set, "WITHDRAWFLAG", withdraw_ ? QStringLiteral("Y") : QStringLiteral("N"));
}

bool TQuoteModel::CanExecute() const {
    return !board_.isEmpty() && !secCode_.isEmpty() && !SettleCode().isEmpty() && side_ != sdNoSide && price_ &&
           *price_ > 0 && quantity_ && *quantity_ > 0;
}
