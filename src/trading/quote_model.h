#pragma once

// A firm quote: a price and quantity offered on a quote board under a settlement code.

#include "trading/deal_dlg_model.h"

class TQuoteModel : public TDealDlgModel {
public:
    explicit TQuoteModel(TDialogParams* registry = nullptr);

    int BoardMask() const override { return 0x10000; }
    QString TranName() const override { return QStringLiteral("QUOTE"); }
    TParamSetKind SourceKind() const override;

    bool WithdrawFlag() const { return withdraw_; }
    void SetWithdrawFlag(bool on);

    void StoreToParamSet(TBaseParamSet& set) const override;
    bool CanExecute() const override;

protected:
    void Load(const TBaseParamSet& set) override;

private:
    bool withdraw_ = false;
};
