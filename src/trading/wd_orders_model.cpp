/*
 * Adds a price condition to the condition model: orders are withdrawn whose price is equal to,
 * below or above a given price, or without any price check. The condition and the price are
 * cleared when both board and security are left open. StoreToParamSet writes CONDITION and PRICE
 * as null when no condition is chosen.
 */
#include "trading/wd_orders_model.h"

#include "core/format.h"
#include "tables/param_sets.h"

namespace {
const QString kBlanks12 = QString(12, QLatin1Char(' '));
}

void TWdOrdersModel::SetCondition(uint8_t condition) {
    // Values above cnGreater are refused.
    if (condition == condition_ || condition > cnGreater) return;
    condition_ = condition;
    Changed();
}

QString TWdOrdersModel::ConditionText() const {
    // The condition indexes " =<>": cnEqual 1 gives "=", cnLess 2 gives "<", cnGreater 3 gives
    // ">".
    return condition_ == cnNone ? QString() : QString(QStringLiteral(" =<>").at(condition_));
}

QString TWdOrdersModel::SettleNote(const QString& pattern) const {
    if (board_.isEmpty() || secCode_.isEmpty()) return QString();
    // The security line's middle part: the settlement code alone.
    const QStringList parts = Format(pattern, {QString(), SettleCode(), QString()}).split(QLatin1Char(','));
    // Example: a formatted ", Settle code: T0, " splits into three parts and gives "Settle code:
    // T0"; a result without a comma gives empty.
    return parts.size() > 1 ? parts.at(1).trimmed() : QString();
}

bool TWdOrdersModel::CanExecute() const { return board_.isEmpty() == secCode_.isEmpty(); }

void TWdOrdersModel::Narrowed() {
    if (board_.isEmpty() && secCode_.isEmpty()) {
        // There is no Changed here: SetBoard and SetSecurity send it after Narrowed.
        price_.reset();
        condition_ = cnNone;
    }
}

TParamSetKind TWdOrdersModel::SetKind() const { return TParamSetKind::WdOrders; }

void TWdOrdersModel::LoadSource(const TBaseParamSet& set) {
    if (!set.Text(QStringLiteral("ACCOUNT")).isEmpty()) SetAccount(set.Text(QStringLiteral("ACCOUNT")));
    if (!set.Text(QStringLiteral("TRADERID")).isEmpty()) SetTrader(set.Text(QStringLiteral("TRADERID")));
    // A price of 0 or less, a null, or a missing field all leave no price.
    if (set.FindField(QStringLiteral("PRICE")) && !set.IsNull(QStringLiteral("PRICE")) &&
        set.AsInt64(QStringLiteral("PRICE")) > 0)
        price_ = set.AsInt64(QStringLiteral("PRICE"));
    else
        price_.reset();
}

void TWdOrdersModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    StoreSide(set);
    StoreText(set, "SECBOARD", board_);
    StoreText(set, "SECCODE", secCode_);
    StoreText(set, "ACCOUNT", account_);
    // Empty, not a blank: the server then compares no price at all.
    if (condition_ == cnNone)
        set.SetNull(QStringLiteral("CONDITION"), true);
    else
        StoreText(set, "CONDITION", ConditionText());
    StoreText(set, "TRADERID", trader_);
    StoreText(set, "FIRMID", kBlanks12);
    StoreText(set, "EXTREF", kBlanks12);
    // A price kept without a condition is not sent.
    if (condition_ != cnNone && price_) {
        set.SetAsInt64(QStringLiteral("PRICE"), *price_);
    } else {
        set.SetAsInt64(QStringLiteral("PRICE"), 0);
        set.SetNull(QStringLiteral("PRICE"), true);
    }
}
