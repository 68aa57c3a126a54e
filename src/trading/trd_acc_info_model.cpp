/*
 * Gives the account-information dialog its texts, read from a parameter set it does not own.
 * HasData gates every position value: until at least one of the five position fields has text,
 * each reads "-". After that, a field's text is grouped by thousands only when it is a plain
 * integer.
 */
#include "trading/trd_acc_info_model.h"

#include "core/format.h"
#include "tables/param_set.h"

namespace {

// The placeholder that every position shows before any data arrives.
const QString kNoData = QStringLiteral("-");

}  // namespace

TTrdAccInfoModel::TTrdAccInfoModel(const TBaseParamSet* set) : set_(set) {}

QString TTrdAccInfoModel::Account() const { return set_ ? set_->Text(QStringLiteral("ACCOUNT")) : QString(); }

QString TTrdAccInfoModel::SecCode() const { return set_ ? set_->Text(QStringLiteral("SECCODE")) : QString(); }

const QStringList& TTrdAccInfoModel::ValueFields() {
    static const QStringList fields = {QStringLiteral("OPENBAL"), QStringLiteral("CURRENTPOS"),
                                       QStringLiteral("PLANNEDPOSBUY"), QStringLiteral("PLANNEDPOSSELL"),
                                       QStringLiteral("PLANNED")};
    return fields;
}

// Checks the five ValueFields; one non-empty field is enough.
bool TTrdAccInfoModel::HasData() const {
    if (!set_) return false;
    for (const QString& field : ValueFields())
        if (!set_->ValueText(field).isEmpty()) return true;
    return false;
}

QString TTrdAccInfoModel::ValueText(const QString& field) const {
    if (!HasData()) return kNoData;
    return GroupedInteger(set_->ValueText(field));
}

// " -1234567 " is trimmed and split into sign and "1234567", then regrouped; "-" alone, an empty
// text or "12.5" fails the digit check and comes back trimmed.
QString TTrdAccInfoModel::GroupedInteger(const QString& decimal) {
    const QString text = decimal.trimmed();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative ? text.mid(1) : text;
    if (digits.isEmpty()) return text;
    for (const QChar c : digits)
        if (!c.isDigit()) return text;
    return (negative ? QStringLiteral("-") : QString()) + GroupThousands(digits);
}
