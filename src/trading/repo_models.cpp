/*
 * Models of the repo quote and repo negotiated-deal dialogs. TRepoDlgModel holds the rate, the
 * start discount and the wanted term, and follows the settle-code look-up's terms. Each subclass
 * loads its fields from a parameter set, stores them back, and decides in CanExecute whether the
 * order may go. Money amounts are held as whole hundredths and rates and discounts as rounded
 * integers, converted on load and store. Repo2ParamsKey packs the shared fields and the subclass's
 * RepoAmount into one fixed-width key for the second-leg request.
 */
#include "trading/repo_models.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "data/db_lookup.h"
#include "data/mem_lookup.h"
#include "meta/metadata.h"
#include "meta/transaction.h"
#include "tables/param_sets.h"
#include "trading/settle_code_lookup.h"
#include "trading/transaction_executor.h"

#include <cmath>

namespace {

// An amount in whole hundredths, rounded to nearest: 1234.567 becomes 123457. An empty field stays
// empty rather than becoming 0.
TOptInt Hundredths(const TBaseParamSet& set, const QString& name) {
    if (set.IsEmptyValue(name)) return std::nullopt;
    return std::llround(FieldNumber(set, name) * 100);
}

// Writes only fields the set declares. An empty value writes the given default when there is one,
// else null.
void PutOptional(TBaseParamSet& set, const QString& name, TOptInt value, std::optional<double> empty) {
    if (!set.FindField(name)) return;
    if (value)
        PutNumber(set, name, static_cast<double>(*value));
    else if (empty)
        PutNumber(set, name, *empty);
    else
        set.SetNull(name, true);
}

// A discount or rate of 0 reads as none.
TOptInt NonZero(const TOptInt& value) { return value && *value != 0 ? value : std::nullopt; }

}  // namespace

// ---- TRepoDlgModel ----

int TRepoDlgModel::RepoTerm() const { return settleCodes_ ? settleCodes_->Term() : -1; }

// The wanted term is kept even when the current settle code lacks it, so SettleCodeChanged can
// select it again once another code offers it.
void TRepoDlgModel::SetRepoTerm(int term) {
    wantedTerm_ = term;
    if (settleCodes_) settleCodes_->SelectTerm(term);
    Changed();
}

void TRepoDlgModel::SetRepoRate(TOptInt rate) {
    repoRate_ = rate;
    Changed();
}

void TRepoDlgModel::SetStartDiscount(TOptInt discount) {
    startDiscount_ = discount;
    Changed();
}

void TRepoDlgModel::SettleCodeChanged() {
    // The terms follow the code; a term chosen before stays while the code offers it.
    if (!settleCodes_) return;
    // When the wanted term is not offered and the code has exactly one term, that term is taken.
    // With several terms, none is selected.
    if (settleCodes_->SelectTerm(wantedTerm_) < 0 && settleCodes_->Terms()->RecordCount() == 1) {
        settleCodes_->Terms()->MoveTo(1);
        // The term is read from the row just moved to.
        settleCodes_->SelectTerm(settleCodes_->Terms()->ValueVariant(QStringLiteral("REPOTERM")).toInt());
    }
}

double TRepoDlgModel::RepoFaceValue() const {
    // Both a security and a settle code are needed; otherwise the result is 0.
    if (secCode_.isEmpty() || SettleCode().isEmpty()) return 0;
    // Values are held as integers scaled by 10 to the power of decimals: with 2 decimals a stored
    // 10000 gives 100.0.
    const double scale = static_cast<double>(OrderMath::Pow10(decimals_));
    const double market = securities_->ValueVariant(QStringLiteral("MARKETPRICE")).toDouble();
    // A zero market price falls back to the face value, as does any face unit other than UAH. The
    // unit is compared trimmed and case-blind.
    if (market != 0 && faceUnit_.trimmed().compare(QLatin1String("UAH"), Qt::CaseInsensitive) == 0)
        return market / scale;
    return faceValue_ / scale;
}

double TRepoDlgModel::RepoAccruedInt() const {
    if (!settleCodes_) return 0;
    // Accrued interest is scaled by the same decimals as the face value.
    return static_cast<double>(settleCodes_->AccruedInt()) / static_cast<double>(OrderMath::Pow10(decimals_));
}

// The parts are joined with no separator, so each must fill exactly its width. Texts are padded on
// the right with blanks, numbers on the left with zeros.
QString TRepoDlgModel::Repo2ParamsKey() const {
    struct TPart {
        QString Text;
        int Width;
        QChar Pad;
        bool Left;
    };
    // An empty optional number is sent as 0.
    auto number = [](const TOptInt& v) { return QString::number(v ? *v : 0); };
    // For example, a quantity of 25 becomes "0000000025" and a term of 7 becomes "0007". No term
    // (-1) goes as 0 through the max.
    const TPart parts[] = {
        {board_, 4, QLatin1Char(' '), false},
        {secCode_, 12, QLatin1Char(' '), false},
        {SettleCode(), 12, QLatin1Char(' '), false},
        {QString::number(std::max(0, RepoTerm())), 4, QLatin1Char('0'), true},
        {number(quantity_), 10, QLatin1Char('0'), true},
        {number(repoRate_), 9, QLatin1Char('0'), true},
        {number(RepoAmount()), 16, QLatin1Char('0'), true},
        {number(startDiscount_), 9, QLatin1Char('0'), true},
    };
    QString key;
    for (const TPart& p : parts) {
        // Cut to its rightmost characters a number would ask for another repo: refused instead.
        if (p.Text.size() > p.Width) {
            // The warning names the value and the width. The caller gets an empty key, and
            // TRepo2ParamsModel::Read then asks for nothing.
            ShowMessage(TMessageKind::Warning,
                        Format(GetText(QStringLiteral("dlgRepo2Params"), QStringLiteral("TooWide"),
                                       QStringLiteral("The value %s is too long: at most %d characters are sent.")),
                               {p.Text, p.Width}));
            return QString();
        }
        // Because of the width check above, padding here never shortens a part.
        key += p.Left ? p.Text.rightJustified(p.Width, p.Pad) : p.Text.leftJustified(p.Width, p.Pad);
    }
    return key;
}

// ---- TRepoQuoteModel ----

TRepoQuoteModel::TRepoQuoteModel(TDialogParams* registry) : TRepoDlgModel(registry) {}

TParamSetKind TRepoQuoteModel::SourceKind() const { return TParamSetKind::RepoQuote; }

void TRepoQuoteModel::SetRepoValue(TOptInt value) {
    repoValue_ = value;
    Changed();
}

// The term is left as it is when the set has none. Rate and start discount are replaced even by
// empty values, while the quantity changes only when the set gives a positive one.
void TRepoQuoteModel::Load(const TBaseParamSet& s) {
    if (!s.IsEmptyValue(QStringLiteral("REPOTERM")))
        SetRepoTerm(static_cast<int>(FieldNumber(s, QStringLiteral("REPOTERM"))));
    repoRate_ = RoundedField(s, QStringLiteral("REPORATE"));
    // The amount keeps its cents; only the rate is a whole number.
    repoValue_ = Hundredths(s, QStringLiteral("REPOVALUE"));
    // REPOVALUE is preferred; REPOORDERVALUE is read only when the first is empty.
    if (!repoValue_) repoValue_ = Hundredths(s, QStringLiteral("REPOORDERVALUE"));
    const TOptInt quantity = RoundedField(s, QStringLiteral("QUANTITY"));
    if (quantity && *quantity > 0) quantity_ = quantity;
    // Pieces follow the quantity held after loading, which may be the earlier one.
    pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
    startDiscount_ = RoundedField(s, QStringLiteral("STARTDISCOUNT"));
}

void TRepoQuoteModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    PutText(set, "BUYSELL", side_ == sdBuy ? QStringLiteral("B") : side_ == sdSell ? QStringLiteral("S") : QString());
    PutText(set, "SECBOARD", board_);
    PutText(set, "SECCODE", secCode_);
    PutText(set, "SETTLECODE", SettleCode());
    // PRICEDECIMALS and REPOTERM are written only when the set declares them; with no term
    // selected, the term goes as -1.
    if (set.FindField(QStringLiteral("PRICEDECIMALS"))) set.SetAsInteger(QStringLiteral("PRICEDECIMALS"), decimals_);
    PutOptional(set, QStringLiteral("QUANTITY"), quantity_, std::nullopt);
    if (set.FindField(QStringLiteral("REPOTERM"))) set.SetAsInteger(QStringLiteral("REPOTERM"), RepoTerm());
    PutOptional(set, QStringLiteral("REPORATE"), repoRate_, std::nullopt);
    // The amount goes back from hundredths to currency: 123457 is sent as 1234.57.
    if (set.FindField(QStringLiteral("REPOVALUE"))) {
        if (repoValue_)
            PutNumber(set, QStringLiteral("REPOVALUE"), static_cast<double>(*repoValue_) / 100);
        else
            set.SetNull(QStringLiteral("REPOVALUE"), true);
    }
    // An empty start discount is sent as 0, not null like the other optional fields.
    PutOptional(set, QStringLiteral("STARTDISCOUNT"), startDiscount_, 0.0);
    // A repo quote is always sent with the withdraw flag N.
    PutText(set, "WITHDRAWFLAG", QStringLiteral("N"));
}

// The rate may be of either sign but must be present and non-zero. Amount and quantity must be
// positive and a term selected.
bool TRepoQuoteModel::CanExecute() const {
    return !board_.isEmpty() && !secCode_.isEmpty() && !SettleCode().isEmpty() && RepoTerm() >= 0 && repoValue_ &&
           *repoValue_ > 0 && quantity_ && *quantity_ > 0 && repoRate_ && *repoRate_ != 0;
}

// ---- TRepoNegdealModel ----

TRepoNegdealModel::TRepoNegdealModel(TDialogParams* registry) : TRepoDlgModel(registry) {}

TParamSetKind TRepoNegdealModel::SourceKind() const { return TParamSetKind::RepoNegdeal; }

void TRepoNegdealModel::SetRepoOrderValue(TOptInt value) {
    orderValue_ = value;
    Changed();
}

void TRepoNegdealModel::SetRefundRate(TOptInt rate) {
    refundRate_ = rate;
    Changed();
}

void TRepoNegdealModel::SetLowerDiscount(TOptInt discount) {
    lowerDiscount_ = discount;
    Changed();
}

void TRepoNegdealModel::SetUpperDiscount(TOptInt discount) {
    upperDiscount_ = discount;
    Changed();
}

// Walks the trading accounts record by record, comparing ids case-blind, and leaves the table's
// current record wherever the search stopped. Returns empty with no account, no table or no match.
QString TRepoNegdealModel::AccountType() const {
    if (account_.isEmpty() || !trdAccs_) return QString();
    for (int i = 1; i <= trdAccs_->RecordCount(); ++i) {
        trdAccs_->MoveTo(i);
        if (trdAccs_->ValueText(QStringLiteral("TRDACCID")).compare(account_, Qt::CaseInsensitive) == 0)
            return trdAccs_->ValueText(QStringLiteral("TRDACCTYPE"));
    }
    return QString();
}

// Unlike the quote model, the order value changes only when the set gives a positive one. Zero
// discounts load as empty through NonZero.
void TRepoNegdealModel::Load(const TBaseParamSet& s) {
    const TOptInt quantity = RoundedField(s, QStringLiteral("QUANTITY"));
    if (quantity && *quantity > 0) quantity_ = quantity;
    pieces_ = quantity_ ? *quantity_ * lotSize_ : 0;
    refundRate_ = RoundedField(s, QStringLiteral("REFUNDRATE"));
    repoRate_ = RoundedField(s, QStringLiteral("REPORATE"));
    const TOptInt value = Hundredths(s, QStringLiteral("REPOORDERVALUE"));
    if (value && *value > 0) orderValue_ = value;
    if (!s.IsEmptyValue(QStringLiteral("REPOTERM")))
        SetRepoTerm(static_cast<int>(FieldNumber(s, QStringLiteral("REPOTERM"))));
    startDiscount_ = NonZero(RoundedField(s, QStringLiteral("STARTDISCOUNT")));
    lowerDiscount_ = NonZero(RoundedField(s, QStringLiteral("LOWERDISCOUNT")));
    upperDiscount_ = NonZero(RoundedField(s, QStringLiteral("UPPERDISCOUNT")));
}

void TRepoNegdealModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    // With no side chosen, a negotiated deal is sent as a buy.
    PutText(set, "BUYSELL", side_ == sdSell ? QStringLiteral("S") : QStringLiteral("B"));
    PutText(set, "SECBOARD", board_);
    PutText(set, "SECCODE", secCode_);
    PutText(set, "ACCOUNT", account_);
    PutText(set, "CLIENTCODE", clientCode_);
    PutText(set, "SETTLECODE", SettleCode());
    PutText(set, "CPFIRMID", cpFirm_);
    PutOptional(set, QStringLiteral("QUANTITY"), quantity_, std::nullopt);
    PutOptional(set, QStringLiteral("REFUNDRATE"), refundRate_, std::nullopt);
    PutOptional(set, QStringLiteral("REPORATE"), repoRate_, std::nullopt);
    // The order value goes into whichever of the two amount fields the set declares, or into both.
    for (const char* name : {"REPOORDERVALUE", "REPOVALUE"}) {
        const QString field = QString::fromLatin1(name);
        if (!set.FindField(field)) continue;
        if (orderValue_)
            PutNumber(set, field, static_cast<double>(*orderValue_) / 100);
        else
            set.SetNull(field, true);
    }
    if (set.FindField(QStringLiteral("REPOTERM"))) set.SetAsInteger(QStringLiteral("REPOTERM"), RepoTerm());
    PutOptional(set, QStringLiteral("STARTDISCOUNT"), startDiscount_, std::nullopt);
    PutOptional(set, QStringLiteral("LOWERDISCOUNT"), lowerDiscount_, std::nullopt);
    PutOptional(set, QStringLiteral("UPPERDISCOUNT"), upperDiscount_, std::nullopt);
    // The broker reference is sent trimmed.
    PutText(set, "BROKERREF", reference_.trimmed());
    PutText(set, "MATCHREF", matchRef_);
    PutDealNo(set);
}

// A client code is required as well, unless the account's type is "M".
bool TRepoNegdealModel::CanExecute() const {
    if (board_.isEmpty() || secCode_.isEmpty() || account_.isEmpty() || cpFirm_.isEmpty() || SettleCode().isEmpty())
        return false;
    if (clientCode_.isEmpty() && AccountType() != QLatin1String("M")) return false;
    // The rate only has to be present, of any value. Order value and quantity must be positive.
    return RepoTerm() >= 0 && quantity_ && *quantity_ > 0 && repoRate_ && orderValue_ && *orderValue_ > 0;
}

// Fills the registry's set, builds the named transaction from it and passes it to BeforeExecute.
// The parameter set is executed only after the user confirms. Returns 0 only on success; a
// refusal, a cancel or a failure all give 1.
int TRepoNegdealModel::Execute() {
    TBaseParamSet* set = RegistrySet();
    StoreToParamSet(*set);
    // The dialog mode is set before the transaction is filled from the set.
    set->DialogMode = mode_;
    // Missing metadata, or no transaction of this name, raises an exception rather than returning
    // 1.
    std::unique_ptr<TTransaction> transaction = MetaData ? MetaData->CreateTransaction(TranName()) : nullptr;
    if (!transaction)
        throw Exception(
            Format(QStringLiteral("The trading server does not describe the transaction \"%s\"."), {TranName()}));
    set->FillTransaction(*transaction);
    if (!TTransactionExecutor::BeforeExecute(*transaction)) return 1;
    // The result text loses its leading code before it is shown or placed above the question.
    const QString message = WithoutLeadingCode(transaction->ResultMessage).trimmed();
    // Judged as the sending is: a refusal is shown and ends here.
    if (transaction->ResultCode != 0) {
        // When stripping leaves nothing, the full result text is shown instead.
        ShowError(message.isEmpty() ? AnswerText(transaction->ResultMessage) : AnswerText(message));
        return 1;
    }
    const QString confirm = GetText(QStringLiteral("TransElemSettleCode"), QStringLiteral("OrderConfirm"),
                                    QStringLiteral("Continue submitting the order?"));
    // A non-empty answer goes above the question, separated by a blank line.
    if (!Confirm(message.isEmpty() ? confirm : message + QStringLiteral("\r\n\r\n") + confirm)) return 1;
    const int result = ExecuteParamSet(*set);
    // Changed is published whatever the result.
    Changed();
    return result == erSucceeded ? 0 : 1;
}
