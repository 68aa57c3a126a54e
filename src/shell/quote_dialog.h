#pragma once

// The firm quote's form: price and lots under a settlement code, and whether the quote is
// withdrawn once traded.

#include "shell/deal_dialog_base.h"

class TDialogParams;

class TdlgQuote : public TfrmDealBasic {
    Q_OBJECT
public:
    explicit TdlgQuote(QWidget* parent = nullptr, TDialogParams* registry = nullptr);

    TRavoNumberEdit* PriceEdit() const { return price_; }
    QCheckBox* WithdrawBox() const { return withdraw_; }

protected:
    void ShowOwn() override;
    void TranslateOwn() override;
    QString OkText() const override;

private:
    QLabel *priceLabel_, *valueLine_;
    TRavoNumberEdit* price_;
    QCheckBox* withdraw_;
};

bool ExecuteQuoteDialog(QWidget* parent, TBaseParamSet* set, int mode);
