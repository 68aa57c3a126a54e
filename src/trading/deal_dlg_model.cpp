/*
 * Holds the state of a deal dialog on top of TBaseOrderDlgModel: side, settlement code,
 * counterparty firm, references, price and quantity. It moves that state between parameter sets.
 * LoadFromParamSet copies an incoming set into a kept source set of SourceKind and fills the state
 * while loading_ is guarded. Execute checks the price step, writes the state into the set
 * registered for the transaction and runs it. InitLookups must run first: until then the
 * settlement-code and firm lookups are null and the methods using them return early. Each accepted
 * edit ends in Changed.
 */
#include "trading/deal_dlg_model.h"

#include "cache/cache_snapshot.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/message_service.h"
#include "core/params.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/value_sets.h"
#include "meta/sql_names.h"
#include "tables/param_sets.h"
#include "trading/settle_code_lookup.h"
#include "trading/transaction_executor.h"

#include <cmath>

namespace {

// The offer to every firm, which a board without addressed deals keeps out of the list.
const QString kEveryFirm = QStringLiteral("*Всем");

// Without a snapshot or a FIRMS alias this throws, and RebuildFirms cannot build its query.
QString FirmsTable() {
    const TCacheTableItem* item =
        CacheSnapshot ? CacheSnapshot->Tables().FindTable(QStringLiteral("FIRMS"), QString()) : nullptr;
    if (!item || item->Alias().isEmpty())
        throw Exception(Format(QStringLiteral("Cannot define alias of cache table \"%s\" with params \"%s\"."),
                               {QStringLiteral("FIRMS"), QString()}));
    CheckSqlName(item->Alias());
    return WrittenName(item->Alias());
}

// The fields both sets have, by name: the dialogs are opened with sets of several kinds.
std::unique_ptr<TBaseParamSet> CopyOf(const TBaseParamSet& from, TParamSetKind kind) {
    // Fields the source lacks keep the new set's initial values, and nulls are copied as nulls. A
    // source with no record gives the initialised copy untouched.
    auto copy = NewParamSet(kind);
    copy->Init();
    if (from.RecordCount() == 0) return copy;
    for (int i = 0; i < copy->Fields()->Count(); ++i) {
        TMemField* own = copy->Fields()->Field(i);
        const TMemField* other = from.FindField(own->Name());
        if (!other) continue;
        if (other->IsNull())
            own->SetNull(true);
        else
            own->SetAsVariant(other->AsVariant());
    }
    return copy;
}

}  // namespace

// An empty value gives none; otherwise the number is rounded by nearbyint, so 2.5 becomes 2 under
// the default round-half-to-even mode.
TOptInt RoundedField(const TBaseParamSet& set, const QString& name) {
    if (set.IsEmptyValue(name)) return std::nullopt;
    return static_cast<int64_t>(std::nearbyint(FieldNumber(set, name)));
}

// Returns 0 for a missing record, field or null, so 0 and absent look alike; RoundedField tests
// emptiness first for that reason.
double FieldNumber(const TBaseParamSet& set, const QString& name) {
    const TMemField* field = set.RecordCount() > 0 ? set.FindField(name) : nullptr;
    return field && !field->IsNull() ? field->AsVariant().toDouble() : 0;
}

// Floating fields take the value as given; others take it rounded, so 7.6 is stored as 8. A
// missing field is ignored.
void PutNumber(TBaseParamSet& set, const QString& name, double value) {
    TMemField* field = set.FindField(name);
    if (!field) return;
    if (field->DataType() == mftDouble || field->DataType() == mftSingle)
        field->SetAsVariant(value);
    else
        field->SetAsVariant(static_cast<qlonglong>(std::nearbyint(value)));
}

TDealDlgModel::TDealDlgModel(TDialogParams* registry) : registry_(registry) {}

TDealDlgModel::~TDealDlgModel() = default;

void TDealDlgModel::InitLookups() {
    TBaseOrderDlgModel::InitLookups();
    settleCodes_ = std::make_unique<TSecSettleCodeLookup>();
    if (HasCounterparty()) {
        firms_ = MakeLookup(QStringLiteral("Firms"));
        firms_->Strict = true;
        RebuildFirms();
    }
}

void TDealDlgModel::RebuildFirms() {
    if (!firms_) return;
    // With flag 19 or 18 on the board, FIRMID is cleared and the null test admits every firm.
    // Otherwise it is set to kEveryFirm, whose row the inequality then excludes.
    const bool addressedOnly = !board_.isEmpty() && (BoardHas(19) || BoardHas(18));
    if (addressedOnly)
        firms_->ClearParam(QStringLiteral("FIRMID"));
    else
        firms_->SetParam(QStringLiteral("FIRMID"), kEveryFirm);
    // In English mode a non-blank LATNAME replaces FIRMNAME; only firms whose TYPE starts with '1'
    // are listed.
    Bind(*firms_,
         QStringLiteral("SELECT ") +
             (LookupsInEnglish() ? QStringLiteral("COALESCE(NULLIF(TRIM(LATNAME), ''), FIRMNAME) AS FIRMNAME")
                                 : QStringLiteral("FIRMNAME")) +
             QStringLiteral(", FIRMID FROM ") + FirmsTable() +
             QStringLiteral(" WHERE ((CAST(:FIRMID AS VARCHAR(255)) IS NULL) OR "
                            "(FIRMID <> CAST(:FIRMID AS VARCHAR(255)))) AND (TYPE LIKE '1%')%FILTER%"),
         {}, vsFirms);
    firms_->Open();
    // A chosen firm missing from the rebuilt list is dropped.
    if (!cpFirm_.isEmpty() && !LocateCode(*firms_, cpFirm_)) cpFirm_.clear();
}

void TDealDlgModel::AfterSelection() {
    if (!settleCodes_) return;
    // The codes are re-read for the new key before the firms are rebuilt. The board presets then
    // fill only a code or a firm that is still empty, and the firm only if the list has it.
    settleCodes_->Read(SettleCodeKey());
    RebuildFirms();
    if (ValueSets && !board_.isEmpty()) {
        // Presets fill what is still empty.
        const QString code = ValueSets->DefaultValue(vsSettleCodes, board_);
        if (settleCodes_->Code().isEmpty() && !code.isEmpty()) settleCodes_->Select(code);
        const QString firm = ValueSets->DefaultValue(vsFirms, board_);
        if (firms_ && cpFirm_.isEmpty() && !firm.isEmpty() && LocateCode(*firms_, firm)) cpFirm_ = firm;
    }
    SettleCodeChanged();
    Changed();
}

void TDealDlgModel::SetSide(uint8_t side) {
    // Ignored in mode 1, when the side is unchanged, or for any value above sdSell.
    if (mode_ == 1 || side == side_ || side > sdSell) return;
    side_ = side;
    Changed();
}

bool TDealDlgModel::CanBuy() const {
    // Modes 1 to 3 allow only the current side; otherwise board flag 14 (buy) or 15 (sell)
    // decides, and either side is allowed with no board.
    if (mode_ >= 1 && mode_ <= 3) return side_ == sdBuy;
    return board_.isEmpty() || BoardHas(14);
}

bool TDealDlgModel::CanSell() const {
    if (mode_ >= 1 && mode_ <= 3) return side_ == sdSell;
    return board_.isEmpty() || BoardHas(15);
}

QString TDealDlgModel::SettleCode() const { return settleCodes_ ? settleCodes_->Code() : QString(); }

void TDealDlgModel::SetSettleCode(const QString& code) {
    if (!settleCodes_) return;
    // An unchanged code is skipped unless loading_ is set, so a load always reselects it.
    if (code.trimmed() == settleCodes_->Code() && !loading_) return;
    settleCodes_->Select(code);
    SettleCodeChanged();
    Changed();
}

QDate TDealDlgModel::SettleDate() const { return settleCodes_ ? settleCodes_->SettleDate() : QDate(); }

bool TDealDlgModel::QuerySettleCodes() {
    if (!settleCodes_) return false;
    settleCodes_->Read(SettleCodeKey());
    SettleCodeChanged();
    Changed();
    // The re-read and notifications happen first; with no codes the user is informed and false is
    // returned.
    if (settleCodes_->Count() > 0) return true;
    ShowMessage(TMessageKind::Information,
                GetText(QStringLiteral("TransElemSettleCode"), QStringLiteral("NoSecSettleCodes"),
                        QStringLiteral("No settlement codes defined for security.")));
    return false;
}

void TDealDlgModel::SetCpFirm(const QString& code) {
    const QString firm = code.trimmed();
    if (firm == cpFirm_ && !loading_) return;
    // A firm the lookup cannot locate, or any firm when there is no lookup, becomes empty.
    cpFirm_ = firms_ && LocateCode(*firms_, firm) ? firm : QString();
    Changed();
}

void TDealDlgModel::SetReference(const QString& text) {
    // Cut to 20 characters, the same limit LoadFromParamSet applies; the match reference is cut to
    // 10.
    reference_ = text.left(20);
    Changed();
}

void TDealDlgModel::SetMatchRef(const QString& text) {
    matchRef_ = text.left(10);
    Changed();
}

TDialogParams* TDealDlgModel::Registry() const {
    // The registry given to the constructor, else the global Params' one, else null.
    return registry_ ? registry_ : (Params ? Params->DialogParams() : nullptr);
}

TBaseParamSet* TDealDlgModel::RegistrySet() const {
    TDialogParams* params = Registry();
    if (!params) throw Exception(Format(QStringLiteral("no dialog params for %s"), {TranName()}));
    return DialogParamSet(*params, TranName());
}

void TDealDlgModel::PutText(TBaseParamSet& set, const char* name, const QString& value) {
    TMemField* field = set.FindField(QString::fromLatin1(name));
    if (!field) return;
    // A char field takes the first character, or a blank when the value is empty.
    if (field->DataType() == mftChar)
        field->SetAsChar(value.isEmpty() ? QLatin1Char(' ') : value.at(0));
    else
        field->SetAsString(value);
}

void TDealDlgModel::PutPriceAndQuantity(TBaseParamSet& set) const {
    // Missing price or quantity is written as null; PRICEDECIMALS is written only when the set has
    // that field.
    if (price_)
        set.SetAsInt64(QStringLiteral("PRICE"), *price_);
    else
        set.SetNull(QStringLiteral("PRICE"), true);
    if (set.FindField(QStringLiteral("PRICEDECIMALS"))) set.SetAsInteger(QStringLiteral("PRICEDECIMALS"), decimals_);
    if (quantity_)
        set.SetAsInt64(QStringLiteral("QUANTITY"), *quantity_);
    else
        set.SetNull(QStringLiteral("QUANTITY"), true);
}

void TDealDlgModel::PutDealNo(TBaseParamSet& set) const {
    if (!set.FindField(QStringLiteral("DEALNO"))) return;
    // DEALNO comes from the kept source only outside mode 1 and when the source holds one;
    // otherwise it is null.
    if (mode_ != 1 && source_ && !source_->IsEmptyValue(QStringLiteral("DEALNO")))
        set.SetAsInt64(QStringLiteral("DEALNO"), source_->AsInt64(QStringLiteral("DEALNO")));
    else
        set.SetNull(QStringLiteral("DEALNO"), true);
}

void TDealDlgModel::LoadFromParamSet(const TBaseParamSet& set) {
    if (set.RecordCount() == 0) return;
    // The copy replaces any earlier source_, which Restore and PutDealNo later read.
    source_ = CopyOf(set, SourceKind());
    const TBaseParamSet& s = *source_;

    const TLoading loading(loading_);
    // A side is taken only when SideOf finds a non-zero one; otherwise the current side stays.
    if (const uint8_t side = SideOf(s)) side_ = side;
    SelectFromSet(s);
    if (!s.Text(QStringLiteral("ACCOUNT")).isEmpty()) SetAccount(s.Text(QStringLiteral("ACCOUNT")));
    if (!s.Text(QStringLiteral("CLIENTCODE")).isEmpty()) SetClientCode(s.Text(QStringLiteral("CLIENTCODE")));
    if (!s.Text(QStringLiteral("SETTLECODE")).isEmpty()) SetSettleCode(s.Text(QStringLiteral("SETTLECODE")));
    if (firms_ && !s.Text(QStringLiteral("CPFIRMID")).isEmpty()) SetCpFirm(s.Text(QStringLiteral("CPFIRMID")));
    reference_ = s.Text(QStringLiteral("BROKERREF")).left(20);
    matchRef_ = s.Text(QStringLiteral("MATCHREF")).left(10);
    // The numbers from the set as given: the copy's fields may hold them in a narrower type.
    Load(set);
    Changed();
}

int TDealDlgModel::Execute() {
    if (!Validate()) return 1;
    TBaseParamSet* set = RegistrySet();
    StoreToParamSet(*set);
    // DialogMode is written only when setsDialogMode_ is set.
    if (setsDialogMode_) set->DialogMode = mode_;
    const int result = ExecuteParamSet(*set);
    Changed();
    // Changed runs whatever the result; 0 only when execution succeeded.
    return result == erSucceeded ? 0 : 1;
}

// Stores into the registered set as Execute does, but without the step check and without sending.
void TDealDlgModel::StoreToPacket() {
    TBaseParamSet* set = RegistrySet();
    StoreToParamSet(*set);
    if (setsDialogMode_) set->DialogMode = mode_;
}

int TDealDlgModel::Restore() {
    if (!source_) return 1;
    // Loading replaces the kept set: load from a copy of it.
    LoadFromParamSet(*CopyOf(*source_, SourceKind()));
    return Execute();
}

bool TDealDlgModel::CanRepeatLast() const {
    const TDialogParams* params = Registry();
    if (!params) return false;
    const TDialogParam* item = params->Find(TranName());
    // Repeating needs a registered item that has a holder or stored JSON.
    return item && (item->Holder() || !item->Json.isEmpty());
}

void TDealDlgModel::RepeatLast() {
    if (!CanRepeatLast()) throw Exception(Format(QStringLiteral("no dialog params for %s"), {TranName()}));
    // Loads from a copy of the registered set, the same way Restore loads from a copy of the kept
    // one.
    LoadFromParamSet(*CopyOf(*RegistrySet(), SourceKind()));
}

bool TDealDlgModel::Validate() const {
    if (!price_) return true;
    const int64_t step = MinStep();
    // Without a step there is nothing to check against.
    if (step <= 0 || *price_ % step == 0) return true;
    const QString question =
        GetText(QStringLiteral("Consts"), QStringLiteral("MinStepMismatchM"),
                QStringLiteral("Enter an order with the price, not a multiple of min. price step?"));
    const QString detail = Format(GetText(QStringLiteral("Consts"), QStringLiteral("MinStepMismatchT"),
                                          QStringLiteral("The value must be a multiple of the minimum price change "
                                                         "step: %s")),
                                  {OrderMath::Text(step, decimals_)});
    // The user's answer decides; a refusal makes Execute return 1 without sending.
    return Confirm(question + QStringLiteral("\r\n\r\n") + detail);
}
