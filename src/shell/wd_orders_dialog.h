#pragma once

// Withdraw orders by condition: the frame's side, board, security and trader, with the trading
// account, the client code, and a condition on the price.

#include "shell/wd_condition_dialog.h"

class QComboBox;
class TRavoNumberEdit;
class TWdOrdersModel;

class TdlgWdOrders : public TfrmWdCondition {
    Q_OBJECT
public:
    explicit TdlgWdOrders(QWidget* parent = nullptr);
    ~TdlgWdOrders() override;

    TWdOrdersModel& Model() const;
    QComboBox* ConditionBox() const { return condition_; }
    TRavoNumberEdit* PriceEdit() const { return price_; }
    QLabel* SettleLine() const { return settleLine_; }
    TRavoLookupCombo* AccountBox() const { return account_; }

protected:
    void ShowFields() override;
    void TranslateFields() override;
    QString CaptionText() const override;
    QString BothSidesText() const override;
    QString OkText() const override;

private:
    QLabel *settleLine_, *accountLabel_, *clientLabel_, *conditionLabel_, *priceLabel_;
    TRavoLookupCombo *account_, *client_;
    QComboBox* condition_;
    TRavoNumberEdit* price_;
};

// The opener of the action table.
bool ExecuteWdOrdersDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
