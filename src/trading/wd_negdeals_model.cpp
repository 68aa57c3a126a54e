/*
 * Adds the counterparty firm list to the condition model and uses the opening set's SENTRECV to
 * choose between withdrawing sent deals and rejecting received ones. The list is rebuilt on each
 * board or security choice. The chosen firm is kept only while it is still listed. StoreToParamSet
 * writes the trader or the counterparty depending on rejecting_.
 */
#include "trading/wd_negdeals_model.h"

#include "data/db_lookup.h"
#include "data/value_sets.h"
#include "meta/sql_names.h"
#include "tables/param_sets.h"

namespace {

// Offers to every member carry this firm code.
const QString kToAll = QStringLiteral("*Всем");

}  // namespace

TWdNegdealsModel::TWdNegdealsModel() = default;
TWdNegdealsModel::~TWdNegdealsModel() = default;

void TWdNegdealsModel::InitLookups() {
    // The base creates the traders first; RebuildCounterparties then binds and opens the firm
    // list.
    TWdConditionModel::InitLookups();
    counterparties_ = MakeLookup(QStringLiteral("Firms"));
    counterparties_->Strict = true;
    RebuildCounterparties();
}

void TWdNegdealsModel::RebuildCounterparties() {
    if (!counterparties_) return;
    const QString table = counterparties_->ResolveTable();
    // The table name is checked before it is spliced into the SQL text.
    CheckSqlName(table);
    // Member firms only; "to all" is offered only on a board that takes such deals (method 19).
    Bind(*counterparties_,
         QStringLiteral("SELECT FIRMNAME, FIRMID FROM ") + WrittenName(table) +
             QStringLiteral(" WHERE ((CAST(:FIRMID AS VARCHAR(255)) IS NULL) OR (FIRMID <> CAST(:FIRMID AS "
                            "VARCHAR(255)))) AND (TYPE LIKE '1%')%FILTER%"),
         {}, vsFirms);
    // When BoardHas(19) is false, kToAll is bound, and the <> condition drops its row; otherwise
    // an empty parameter is bound.
    counterparties_->SetParam(QStringLiteral("FIRMID"), BoardHas(19) ? QString() : kToAll);
    counterparties_->Open();
    // A firm missing from the new list leaves the counterparty empty.
    counterparty_ = Located(*counterparties_, counterparty_);
}

void TWdNegdealsModel::Narrowed() {
    RebuildCounterparties();
    // Only an empty choice takes the board's default firm, and only when that firm is in the list.
    if (counterparty_.isEmpty() && ValueSets && !board_.isEmpty()) {
        const QString preset = ValueSets->DefaultValue(vsFirms, board_);
        counterparty_ = Located(*counterparties_, preset);
    }
}

void TWdNegdealsModel::SetCounterparty(const QString& code) {
    const QString firm = code.trimmed();
    if (firm == counterparty_) return;
    counterparty_ = counterparties_ ? Located(*counterparties_, firm) : QString();
    Changed();
}

// Example: an empty board with a security chosen gives false; an empty board with no security
// gives true.
bool TWdNegdealsModel::CanExecute() const { return !board_.isEmpty() || secCode_.isEmpty(); }

TParamSetKind TWdNegdealsModel::SetKind() const { return TParamSetKind::WdNegdeal; }

void TWdNegdealsModel::LoadSource(const TBaseParamSet& set) {
    rejecting_ = set.Text(QStringLiteral("SENTRECV")) == QLatin1String("R");
    if (!set.Text(QStringLiteral("USERID")).isEmpty()) SetTrader(set.Text(QStringLiteral("USERID")));
    if (!set.Text(QStringLiteral("FIRMID")).isEmpty()) SetCounterparty(set.Text(QStringLiteral("FIRMID")));
    // Views learn here whether the dialog withdraws or rejects.
    publisher_.Notify(EventModeChanged);
}

void TWdNegdealsModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    StoreSide(set);
    StoreText(set, "SECBOARD", board_);
    StoreText(set, "SECCODE", secCode_);
    StoreText(set, "SENTRECV", rejecting_ ? QStringLiteral("R") : QStringLiteral("S"));
    // A received deal's trader is the other firm's: only a withdrawal names one.
    StoreText(set, "USERID", rejecting_ ? QString() : trader_);
    StoreText(set, "FIRMID", rejecting_ ? counterparty_ : QString());
    StoreText(set, "SETTLECODE", rejecting_ ? counterparty_ : QString());
}
