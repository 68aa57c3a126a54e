/*
 * Implements the negotiated-deal model on top of its base. In price-per-lot mode each entry goes
 * to the base order arithmetic. In overall-amount mode RecalcAmount derives the price, the price
 * with accrued interest, the quantity and the value from whichever of them the user touched, and
 * refuses any value above OrderValueLimit. Load fills the model from an opening set and
 * StoreToParamSet writes it back into a set's fields. Execute stores into the registry's set and
 * sends it, in mode 2 after first rejecting the received deal by number.
 */
#include "trading/negdeal_model.h"

#include "core/format.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "tables/param_sets.h"
#include "trading/profit_calculator_hook.h"
#include "trading/settle_code_lookup.h"
#include "trading/transaction_executor.h"

#include <cmath>

namespace {

// An empty value is never over the limit.
bool Over(const TOptInt& value) { return value && *value > OrderValueLimit; }

// The model keeps amounts in hundredths: 1234.567 becomes 123457.
int64_t Hundredths(double amount) { return std::llround(amount * 100); }

}  // namespace

// Rescales from 10^-decimals units to 10^-4 units: price 12345 with 2 decimals (123.45) becomes
// 1234500.
double PriceToCalculator(int64_t price, int decimals) {
    return static_cast<double>(price) * 10000.0 / static_cast<double>(OrderMath::Pow10(decimals));
}

// The inverse: 1234500 with 2 decimals gives back 12345.
int64_t PriceFromCalculator(double price, int decimals) {
    return std::llround(price * static_cast<double>(OrderMath::Pow10(decimals)) / 10000.0);
}

TNegdealModel::TNegdealModel(TDialogParams* registry) : TDealDlgModel(registry) {}

TParamSetKind TNegdealModel::SourceKind() const { return TParamSetKind::EditNegdeal; }

void TNegdealModel::SetValueEntry(bool on) {
    // Only an actual switch notifies; no values are recalculated here.
    if (on == valueEntry_) return;
    valueEntry_ = on;
    Changed();
}

void TNegdealModel::SetExpiry(bool on, const QDate& date) {
    hasExpiry_ = on;
    // An invalid date keeps the previous expiry, so switching off without a date keeps it for a
    // later switch on.
    if (date.isValid()) expiry_ = date;
    Changed();
}

bool TNegdealModel::RecalcAmount(int trigger) {
    using namespace OrderMath;
    // Kept so that a refusal can hand the earlier amounts to RefuseOverLimit.
    const TAmounts before = SavedAmounts();
    refusal_.clear();
    // Passes 0 where rcToPrice passes accrued_, and its result is stored as priceAI_.
    auto priceAIFromValue = [this] { return PriceFromValue(value_, quantity_, lotSize_, 0, decimals_); };
    // 7 and 9 run once more with the entered field at 0 when the value passes the limit.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (trigger) {
        case rcPriceEntered: price_ = PriceFromPriceAI(priceAI_, accrued_); break;
        case rcQuantityEntered:
        case rcAmountEntered:
            priceAI_ = priceAIFromValue();
            price_ = PriceFromPriceAI(priceAI_, accrued_);
            break;
        case rcToPrice:
            priceAI_ = PriceAIFromPrice(price_, accrued_);
            value_ = ValueFromPriceAI(priceAI_, quantity_, lotSize_, decimals_);
            // Over the limit the price stays as it was, and the check after the switch decides
            // what happens next.
            if (Over(value_)) break;
            price_ = PriceFromValue(value_, quantity_, lotSize_, accrued_, decimals_);
            priceAI_ = PriceAIFromPrice(price_, accrued_);
            break;
        case rcToLots:
            // Needs a nonzero price with interest and a nonzero quantity; otherwise nothing
            // changes.
            if (!priceAI_ || *priceAI_ == 0 || !quantity_ || *quantity_ == 0) break;
            priceAI_ = PriceAIFromPrice(price_, accrued_);
            quantity_ = QuantityFromValue(value_, priceAI_, lotSize_, decimals_);
            // After the quantity is derived from the value, both prices are derived again from the
            // value and the new quantity.
            priceAI_ = priceAIFromValue();
            price_ = PriceFromPriceAI(priceAI_, accrued_);
            break;
        case rcAIToPrice:
            value_ = ValueFromPriceAI(priceAI_, quantity_, lotSize_, decimals_);
            if (Over(value_)) break;
            price_ = PriceFromPriceAI(priceAI_, accrued_);
            break;
        }
        // A value within the limit ends the loop after the first pass.
        if (!Over(value_)) break;
        // Only triggers 7 and 9 get a second pass; any other trigger over the limit, or a second
        // pass still over it, is refused.
        if (attempt == 1 || (trigger != rcToPrice && trigger != rcAIToPrice)) {
            RefuseOverLimit(before);
            return false;
        }
        // Zeroing the field the trigger reads makes the second pass compute everything from 0.
        if (trigger == rcToPrice)
            price_ = 0;
        else
            priceAI_ = 0;
    }
    // Pieces are lots times lot size, so 3 lots of 10 give 30; an empty quantity gives 0.
    pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
    Changed();
    return true;
}

bool TNegdealModel::EnterPrice(TOptInt price) {
    if (!valueEntry_) return SetPrice(price);
    // The overall-amount form's price box holds the price with accrued interest.
    priceAI_ = price;
    return RecalcAmount(rcPriceEntered);
}

bool TNegdealModel::EnterQuantity(TOptInt quantity) {
    if (!valueEntry_) return SetQuantity(quantity);
    const TOptInt old = quantity_;
    quantity_ = quantity;
    // Clearing the quantity skips the recalculation; only the pieces drop to 0.
    if (!quantity) {
        pieces_ = 0;
        Changed();
        return true;
    }
    if (RecalcAmount(rcQuantityEntered)) return true;
    quantity_ = old;
    Changed();
    return false;
}

bool TNegdealModel::EnterAmount(TOptInt value) {
    if (!valueEntry_) {
        SetValue(value);
        return true;
    }
    const TOptInt old = value_;
    value_ = value;
    // An over-limit amount is refused before any recalculation; either kind of refusal restores
    // the previous value.
    if (Over(value_) || !RecalcAmount(rcAmountEntered)) {
        value_ = old;
        Changed();
        return false;
    }
    return true;
}

bool TNegdealModel::ToPrice() {
    if (!valueEntry_) return ValueToPrice();
    return RecalcAmount(rcToPrice);
}

bool TNegdealModel::ToLots() {
    if (!valueEntry_) return ValueToLots();
    return RecalcAmount(rcToLots);
}

bool TNegdealModel::AIToPrice() {
    if (!valueEntry_) return PriceAIToPrice();
    return RecalcAmount(rcAIToPrice);
}

void TNegdealModel::AfterSelection() {
    TDealDlgModel::AfterSelection();
    // Once a security is chosen, the amounts are derived again from the price with interest.
    if (valueEntry_ && !board_.isEmpty() && !secCode_.isEmpty()) RecalcAmount(rcPriceEntered);
}

void TNegdealModel::Load(const TBaseParamSet& s) {
    // Only "V" selects overall-amount entry; any other text means price per lot.
    valueEntry_ = s.Text(QStringLiteral("ENTRYTYPE")) == QLatin1String("V");
    const TOptInt price = RoundedField(s, QStringLiteral("PRICE"));
    // A price or quantity of zero or below in the set leaves the model's current one.
    if (price && *price > 0) price_ = price;
    const TOptInt quantity = RoundedField(s, QStringLiteral("QUANTITY"));
    if (quantity && *quantity > 0) quantity_ = quantity;
    if (!valueEntry_) {
        if (!board_.isEmpty() && !secCode_.isEmpty()) Recalc(rcPrice);
    } else {
        const QString field = mode_ == 8 || mode_ == 9 ? QStringLiteral("VALUE") : QStringLiteral("VALUE_ACCINT");
        // An empty field leaves value_ as it was.
        if (!s.IsEmptyValue(field)) value_ = Hundredths(FieldNumber(s, field));
        // The prices then follow from the value and the quantity, as if the quantity had been
        // typed.
        RecalcAmount(rcQuantityEntered);
    }
    refundRate_ = s.IsEmptyValue(QStringLiteral("REFUNDRATE")) ? 0 : FieldNumber(s, QStringLiteral("REFUNDRATE"));
    // Set again after either branch from the loaded quantity.
    pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
    const QDateTime expiry = s.FindField(QStringLiteral("EXPIRY")) && !s.IsNull(QStringLiteral("EXPIRY"))
                                 ? s.AsDateTime(QStringLiteral("EXPIRY"))
                                 : QDateTime();
    // A day count of 0 is no date.
    hasExpiry_ = expiry.isValid() && expiry.date() > QDate(1899, 12, 30);
    // Without a date the expiry defaults to today, so switching it on later shows a date.
    expiry_ = hasExpiry_ ? expiry.date() : QDate::currentDate();
    // An empty yield is kept as an invalid QVariant rather than 0.
    yield_ = s.IsEmptyValue(QStringLiteral("YIELD")) ? QVariant() : QVariant(FieldNumber(s, QStringLiteral("YIELD")));
}

void TNegdealModel::StoreToParamSet(TBaseParamSet& set) const {
    // A set with no record gets one, so the writes below have a row.
    if (set.RecordCount() == 0) set.Append();
    // Any side other than sell, no side included, is written as buy.
    PutText(set, "BUYSELL", side_ == sdSell ? QStringLiteral("S") : QStringLiteral("B"));
    PutText(set, "BROKERREF", reference_.trimmed());
    PutText(set, "CPFIRMID", cpFirm_);
    PutText(set, "ACCOUNT", account_);
    PutText(set, "SECBOARD", board_);
    PutText(set, "SECCODE", secCode_);
    PutPriceAndQuantity(set);
    // Padded with spaces to 10 characters; longer text is kept whole.
    PutText(set, "MATCHREF", matchRef_.leftJustified(10, QLatin1Char(' ')));
    PutText(set, "SETTLECODE", SettleCode());
    const bool chosen = !board_.isEmpty() && !secCode_.isEmpty();
    // The value in hundredths goes back to units, so 123457 gives 1234.57; it is 0 when empty or
    // when no security is chosen.
    const double value = value_ && chosen ? static_cast<double>(*value_) / 100 : 0;
    // Accrued interest in units: 1250 with 2 decimals gives 12.5.
    const double accrued = static_cast<double>(accrued_) / static_cast<double>(OrderMath::Pow10(decimals_));
    // The quoted name is a field separate from VALUE below, which gets the value minus accrued
    // interest, e.g. 1234.57 - 12.5 = 1222.07.
    if (set.FindField(QStringLiteral("\"VALUE\""))) PutNumber(set, QStringLiteral("\"VALUE\""), value);
    PutText(set, "CLIENTCODE", clientCode_);
    if (set.FindField(QStringLiteral("EXPIRY"))) {
        if (hasExpiry_)
            set.SetAsDateTime(QStringLiteral("EXPIRY"), QDateTime(expiry_, QTime()));
        else
            set.SetNull(QStringLiteral("EXPIRY"), true);
    }
    PutDealNo(set);
    if (set.FindField(QStringLiteral("REFUNDRATE"))) {
        // The refund rate comes from the opening set, not from refundRate_; with no opening set or
        // an empty field, null is written.
        if (source_ && !source_->IsEmptyValue(QStringLiteral("REFUNDRATE")))
            PutNumber(set, QStringLiteral("REFUNDRATE"), FieldNumber(*source_, QStringLiteral("REFUNDRATE")));
        else
            set.SetNull(QStringLiteral("REFUNDRATE"), true);
    }
    PutText(set, "ENTRYTYPE", valueEntry_ ? QStringLiteral("V") : QString());
    if (set.FindField(QStringLiteral("VALUE"))) PutNumber(set, QStringLiteral("VALUE"), value - accrued);
    if (set.FindField(QStringLiteral("ACCRUEDINT"))) PutNumber(set, QStringLiteral("ACCRUEDINT"), accrued);
}

bool TNegdealModel::CanExecute() const {
    // All five identifiers must be set and the quantity positive; the entry method then decides
    // whether the value or the price must be positive.
    if (board_.isEmpty() || secCode_.isEmpty() || account_.isEmpty() || cpFirm_.isEmpty() || SettleCode().isEmpty())
        return false;
    if (!quantity_ || *quantity_ <= 0) return false;
    if (valueEntry_) return value_ && *value_ > 0;
    return price_ && *price_ > 0;
}

int TNegdealModel::Execute() {
    // A failed validation returns 1, the same as a failed send.
    if (!Validate()) return 1;
    if (mode_ == 2 && source_ && !source_->IsEmptyValue(QStringLiteral("DEALNO"))) {
        // The received deal goes first: it is rejected, not withdrawn.
        auto reject = NewParamSet(TParamSetKind::WdNegdealByNumber);
        reject->Init();
        reject->SetAsInt64(QStringLiteral("DEALNO"), source_->AsInt64(QStringLiteral("DEALNO")));
        PutText(*reject, "SENTRECV", QStringLiteral("R"));
        reject->ShowResult = false;
        if (ExecuteParamSet(*reject) != erSucceeded) return 1;
        // Cleared so that the deal stored next carries no number of the rejected one.
        source_->SetAsInt64(QStringLiteral("DEALNO"), 0);
        source_->SetNull(QStringLiteral("DEALNO"), true);
    }
    TBaseParamSet* set = RegistrySet();
    StoreToParamSet(*set);
    set->DialogMode = mode_;
    const int result = ExecuteParamSet(*set);
    // What the set keeps for "Repeat Last" is the price as entered.
    if (price_) set->SetAsInt64(QStringLiteral("PRICE"), *price_);
    Changed();
    return result == erSucceeded ? 0 : 1;
}

bool TNegdealModel::CalculateProfit() {
    if (board_.isEmpty() || secCode_.isEmpty()) return false;
    TProfitCalculatorRecord record;
    record.Board = board_;
    record.SecCode = secCode_;
    // An empty price is sent to the calculator as 0.
    record.Price = price_ ? PriceToCalculator(*price_, decimals_) : 0;
    record.SettleDate = QDateTime(SettleDate(), QTime());
    record.SettleCode = SettleCode();
    if (!OpenProfitCalculator(pcmNegdeal, record)) return false;
    // An empty settle code from the calculator keeps the current one.
    if (!record.SettleCode.isEmpty()) SetSettleCode(record.SettleCode);
    double price = record.Price;
    // With price kind 1, the accrued interest is taken off the calculator's price before it is
    // converted.
    if (record.PriceKind == 1) price -= record.AccruedInt;
    // A negative result is clamped to 0; the method returns whatever SetPrice returns.
    return SetPrice(std::max<int64_t>(0, PriceFromCalculator(price, decimals_)));
}
