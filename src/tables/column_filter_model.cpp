/*
 * Holds the typed filter dialog's state over a bound TScalarFilter that it does not own, and
 * notifies the dialog through its publisher. SetFilter must come first: it proposes values from
 * the constructor's text, builds the operator list for the column's kind, then sends the rebuild
 * event and the state event. The setters change the bound filter and send only the state event.
 * CanApply tells the dialog whether the condition has enough values to be applied.
 */
#include "tables/column_filter_model.h"

#include "core/translator.h"
#include "tables/scalar_filter.h"
#include "tables/trd_field.h"

#include <QDate>
#include <QTime>

namespace {

struct TOperatorText {
    const char* English;
    // For example, Kinds({1, 3}) gives 0b1010, which is 10. An operator is offered to kind k only
    // when bit (1 << k) is set.
    int Kinds;  // bit per kind that offers it; 0: every kind
};

constexpr int Kinds(std::initializer_list<int> kinds) {
    int bits = 0;
    for (int k : kinds) bits |= 1 << k;
    return bits;
}

// Indexed by operator code in BuildOperators, so the entries must stay in code order from 0 up to
// opBW.
const TOperatorText kOperators[] = {
    {"equal", 0},
    {"not equal", 0},
    {"greater", 0},
    {"greate or equal", 0},
    {"less", 0},
    {"less or equal", 0},
    {"contains", Kinds({fkString})},
    {"is null", 0},
    {"not null", 0},
    {"equal or null", 0},
    {"between", Kinds({fkNumber, fkDate, fkTime})},
};

}  // namespace

TColumnFilterModel::TColumnFilterModel(QString proposedText) : proposed_(std::move(proposedText)) {}

void TColumnFilterModel::SetFilter(TScalarFilter* filter) {
    if (filter == filter_) return;
    filter_ = filter;
    // Only null values are replaced, so values the filter already holds are kept. Value2 is filled
    // too, so that switching to "between" starts with both bounds.
    if (filter_ && (filter_->Value1.isNull() || filter_->Value2.isNull())) {
        const int kind = filter_->EffectiveKind();
        const bool integer = filter_->TypeName == QLatin1String("INTEGER");
        QVariant proposed = TScalarFilter::ReadValue(kind, proposed_, integer);
        if (filter_->Value1.isNull()) filter_->Value1 = proposed;
        if (filter_->Value2.isNull()) filter_->Value2 = proposed;
    }
    BuildOperators();
    // The rebuild is sent before the state, so the dialog's lists match the new operators before
    // the state is shown.
    publisher_.Notify(EventRebuild);
    publisher_.Notify(EventState);
}

void TColumnFilterModel::BuildOperators() {
    operators_.clear();
    if (!filter_) return;
    for (int code = 0; code <= opBW; ++code) {
        const TOperatorText& o = kOperators[code];
        // A zero mask passes every kind. Otherwise the filter's Kind bit must be set in the mask.
        if (o.Kinds != 0 && !(o.Kinds & (1 << filter_->Kind))) continue;
        operators_.emplace_back(
            GetText(QStringLiteral("FilterEditor"), FilterOperatorName(code), QString::fromLatin1(o.English)), code);
    }
}

// A linear search over the built list, so it is false before any filter is bound.
bool TColumnFilterModel::Offers(int op) const {
    for (const auto& o : operators_)
        if (o.second == op) return true;
    return false;
}

void TColumnFilterModel::SetOperator(int op) {
    // Setting the same operator again sends no event.
    if (!filter_ || filter_->Operator == op) return;
    filter_->Operator = op;
    publisher_.Notify(EventState);
}

void TColumnFilterModel::SetValue1(const QVariant& value) {
    if (!filter_) return;
    filter_->Value1 = value;
    publisher_.Notify(EventState);
}

void TColumnFilterModel::SetValue2(const QVariant& value) {
    if (!filter_) return;
    filter_->Value2 = value;
    publisher_.Notify(EventState);
}

void TColumnFilterModel::Clear() {
    if (filter_) filter_->Kind = 0;
}

bool TColumnFilterModel::CanApply() const {
    if (!filter_) return false;
    // "between" needs both bounds. Every other operator needs only the first value.
    if (filter_->Operator == opBW) return !filter_->Value1.isNull() && !filter_->Value2.isNull();
    return !filter_->Value1.isNull();
}
