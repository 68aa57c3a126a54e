/*
 * Holds what the withdraw-by-condition models share and turns it into a param set to send. Board
 * and security choices go through the base setter, then the subclass's Narrowed hook, then
 * Changed. Side changes keep side_ within Sides() unless both sides are chosen. LoadFromParamSet
 * keeps a copy of the opening set, takes the side, security and board from it, and hands the rest
 * to LoadSource. Execute builds a fresh set of SetKind(), lets StoreToParamSet fill it and sends
 * it.
 */
#include "trading/wd_condition_model.h"

#include "memtable/memory_table.h"
#include "tables/param_sets.h"
#include "trading/transaction_executor.h"

#include <QScopedValueRollback>

TWdConditionModel::TWdConditionModel() = default;
TWdConditionModel::~TWdConditionModel() = default;

// Walks every row from 1 up, comparing the trimmed key without regard to case, and returns the
// row's own spelling: " abc " finds a row "ABC" and gives "ABC". An empty or blank key, or a
// look-up without a key field, gives empty at once without moving the cursor.
QString TWdConditionModel::Located(TLookup& lookup, const QString& key) {
    if (key.trimmed().isEmpty() || !lookup.Key()) return QString();
    const QString field = lookup.Key()->FieldName;
    for (int i = 1; i <= lookup.RecordCount(); ++i) {
        lookup.MoveTo(i);
        const QString found = lookup.ValueText(field);
        if (found.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return found;
    }
    return QString();
}

void TWdConditionModel::InitLookups() {
    TBaseOrderDlgModel::InitLookups();
    traders_ = MakeLookup(QStringLiteral("Users"));
    traders_->Strict = true;
    traders_->Open();
}

void TWdConditionModel::SetTrader(const QString& code) {
    const QString trader = code.trimmed();
    if (trader == trader_) return;
    // Before InitLookups creates traders_, any code leaves the trader empty, and so does a code no
    // row holds.
    trader_ = traders_ ? Located(*traders_, trader) : QString();
    Changed();
}

void TWdConditionModel::SetBoard(const QString& code) {
    TBaseOrderDlgModel::SetBoard(code);
    // Narrowed runs after the base has taken the board, so subclasses rebuild their lists against
    // it.
    Narrowed();
    // A side the new board does not trade gives way to the one it does.
    if (side_ != sdBoth) {
        // Example: side_ is sdSell and the board has only 14, so Sides() is {sdBuy} and side_
        // becomes sdBuy; a board with neither leaves side_ unchanged.
        const std::vector<uint8_t> sides = Sides();
        if (!sides.empty() && std::find(sides.begin(), sides.end(), side_) == sides.end()) side_ = sides.front();
    }
    Changed();
}

void TWdConditionModel::SetSecurity(const QString& code) {
    TBaseOrderDlgModel::SetSecurity(code);
    Narrowed();
    Changed();
}

void TWdConditionModel::SetSide(uint8_t side) {
    // Any value other than sdBuy or sdSell is ignored, so sdBoth is reached only through
    // SetBothSides.
    if (side_ == sdBoth || side == side_ || (side != sdBuy && side != sdSell)) return;
    side_ = side;
    Changed();
}

void TWdConditionModel::SetBothSides(bool both) {
    if (both == (side_ == sdBoth)) return;
    if (both) {
        remembered_ = side_;
        side_ = sdBoth;
    } else {
        side_ = remembered_;
        // The remembered side may no longer be offered after a board change, so it is checked
        // against Sides() again.
        const std::vector<uint8_t> sides = Sides();
        if (!sides.empty() && std::find(sides.begin(), sides.end(), side_) == sides.end()) side_ = sides.front();
    }
    Changed();
}

std::vector<uint8_t> TWdConditionModel::Sides() const {
    std::vector<uint8_t> sides;
    // With no board, both sides are offered.
    if (board_.isEmpty() || BoardHas(14)) sides.push_back(sdBuy);
    if (board_.isEmpty() || BoardHas(15)) sides.push_back(sdSell);
    return sides;
}

void TWdConditionModel::LoadFromParamSet(const TBaseParamSet& set) {
    if (set.RecordCount() == 0) return;
    auto copy = NewParamSet(SetKind());
    copy->Init();
    copy->AssignRecord(set);
    // The previously kept set is dropped here; s reads from the copy, not from the caller's set.
    source_ = std::move(copy);
    const TBaseParamSet& s = *source_;
    const QString side = s.Text(QStringLiteral("BUYSELL"));
    // Any other BUYSELL value, a blank included, leaves side_ as it was.
    if (side == QLatin1String("B")) side_ = sdBuy;
    if (side == QLatin1String("S")) side_ = sdSell;
    if (side_ != sdBoth) remembered_ = side_;
    // loading_ stays true through SetSecurity, SetBoard and LoadSource and is restored when the
    // function leaves, also on an exception.
    const QScopedValueRollback<bool> done(loading_, true);
    const QString security = s.Text(QStringLiteral("SECCODE"));
    // The security goes in before the board, so the board's side check and Narrowed run last with
    // both known.
    if (!security.isEmpty()) SetSecurity(security);
    const QString board = s.Text(QStringLiteral("SECBOARD"));
    if (!board.isEmpty()) SetBoard(board);
    LoadSource(s);
    Changed();
}

void TWdConditionModel::StoreText(TBaseParamSet& set, const char* name, const QString& value) {
    TMemField* field = set.FindField(QString::fromLatin1(name));
    if (!field) return;
    // A one-character field gets the first character, or a blank for an empty value; a field the
    // set lacks is skipped.
    if (field->DataType() == mftChar)
        field->SetAsChar(value.isEmpty() ? QLatin1Char(' ') : value.at(0));
    else
        field->SetAsString(value);
}

void TWdConditionModel::StoreSide(TBaseParamSet& set) const {
    StoreText(set, "BUYSELL",
              side_ == sdBuy    ? QStringLiteral("B")
              : side_ == sdSell ? QStringLiteral("S")
                                : QStringLiteral(" "));
}

int TWdConditionModel::Execute() {
    if (!CanExecute()) return 1;
    std::unique_ptr<TBaseParamSet> set = NewParamSet(SetKind());
    set->Init();
    StoreToParamSet(*set);
    set->DialogMode = 5;
    const int result = ExecuteParamSet(*set);
    // Changed runs whether or not the send succeeded; any result other than erSucceeded maps to 1.
    Changed();
    return result == erSucceeded ? 0 : 1;
}
