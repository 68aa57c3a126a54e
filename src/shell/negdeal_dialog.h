#pragma once

// The negotiated deal's form: by the price per lot or by the overall amount, with the expiry,
// the references and the profit calculator; also the counterparty's edit, the acceptance and the
// termination and correction of an unsettled trade.

#include "shell/deal_dialog_base.h"

class QDateEdit;
class QRadioButton;
class TDialogParams;

class TdlgNegdeal : public TfrmDealBasic {
    Q_OBJECT
public:
    explicit TdlgNegdeal(QWidget* parent = nullptr, TDialogParams* registry = nullptr);

    TRavoNumberEdit* PriceEdit() const { return price_; }
    TRavoNumberEdit* PriceAIEdit() const { return priceAI_; }
    TRavoNumberEdit* ValueEdit() const { return value_; }
    QRadioButton* PerLotButton() const { return perLot_; }
    QRadioButton* AmountButton() const { return amount_; }
    QPushButton* ProfitButton() const { return profit_; }

protected:
    void ShowOwn() override;
    void TranslateOwn() override;
    QString OkText() const override;
    QString BandText() const override;
    QString SettleLine() const override;

private:
    QLabel *priceLabel_, *priceAILabel_, *valueLabel_;
    QRadioButton *perLot_, *amount_;
    TRavoNumberEdit *price_, *priceAI_, *value_;
    QPushButton *aiToPrice_, *toPrice_, *toLots_, *profit_;
    QCheckBox* hasExpiry_ = nullptr;
    QDateEdit* expiry_;
};

bool ExecuteNegdealDialog(QWidget* parent, TBaseParamSet* set, int mode);
