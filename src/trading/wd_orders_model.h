#pragma once

// Withdrawing orders by condition: the side, board, security, trading account, client code and
// trader, and optionally a price the orders' prices are compared with.

#include "trading/wd_condition_model.h"

class TWdOrdersModel : public TWdConditionModel {
public:
    enum TCondition : uint8_t { cnNone = 0, cnEqual = 1, cnLess = 2, cnGreater = 3 };

    int BoardMask() const override { return 3; }

    uint8_t Condition() const { return condition_; }
    void SetCondition(uint8_t condition);
    // The comparison's letter: "=", "<", ">", or empty without a condition.
    QString ConditionText() const;
    // The price is asked for only with a condition.
    bool PriceEnabled() const { return condition_ != cnNone; }
    // "Settle code: T0" once board and security are chosen; empty before.
    QString SettleNote(const QString& pattern) const;

    // Board and security both chosen, or both left open.
    bool CanExecute() const override;
    void StoreToParamSet(TBaseParamSet& set) const override;

protected:
    TParamSetKind SetKind() const override;
    void LoadSource(const TBaseParamSet& set) override;
    void Narrowed() override;

private:
    uint8_t condition_ = cnNone;
};
