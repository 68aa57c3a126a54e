#pragma once

// The order dialog: enters, edits and copies an order, or puts one into a packet. What it shows
// comes from its model; the form only lays it out and hands the user's input over.

#include "views/forms/basic_form.h"

#include <QTime>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTimeEdit;
class TBaseParamSet;
class TDialogParams;
class TOrderModel;
class TRavoLookupCombo;
class TRavoNumberEdit;

// The base of the order-entry forms: the model, its events and the keys every such form knows.
class TfrmOrderBasic : public TfrmBasic {
    Q_OBJECT
public:
    TfrmOrderBasic(std::unique_ptr<TOrderModel> model, QWidget* parent);
    ~TfrmOrderBasic() override;
    TOrderModel& Model() const { return *model_; }
    void OnNotify(int32_t eventId, intptr_t param) override;

protected:
    // Every control from the model; on the model's event 500.
    virtual void ShowModel() = 0;
    // Shows and hides by the dialog mode; on event 501.
    virtual void ArrangeMode() = 0;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    virtual void RepeatLast() {}

    std::unique_ptr<TOrderModel> model_;
    // True while the controls are filled from the model: their change signals are not input.
    bool showing_ = false;
};

class TdlgOrder : public TfrmOrderBasic {
    Q_OBJECT
public:
    explicit TdlgOrder(QWidget* parent = nullptr, TDialogParams* registry = nullptr);
    ~TdlgOrder() override;

    void Translate(bool translated) override;
    // OK: enters the order (or keeps it for the packet); closes only when that succeeded.
    void EnterOrder();
    void RestoreOrder();
    void RepeatLast() override;
    // The profit calculator on the order's bond; its price comes back into the order.
    void CalculateProfit();

    // The controls, for tests and screenshots.
    TRavoLookupCombo* BoardBox() const { return board_; }
    TRavoLookupCombo* SecurityBox() const { return security_; }
    TRavoLookupCombo* AccountBox() const { return account_; }
    TRavoLookupCombo* ClientBox() const { return client_; }
    TRavoNumberEdit* PriceEdit() const { return price_; }
    TRavoNumberEdit* QuantityEdit() const { return quantity_; }
    TRavoNumberEdit* ValueEdit() const { return value_; }
    TRavoNumberEdit* PriceAIEdit() const { return priceAI_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* ProfitButton() const { return profit_; }
    QPushButton* QuantityButton(int index) const;
    QLabel* LotLine() const { return lotLine_; }
    QLabel* AccruedLine() const { return accruedLine_; }
    QLabel* SecurityLine() const { return securityLine_; }
    QTabBar* SideTabs() const { return sides_; }

protected:
    void ShowModel() override;
    void ArrangeMode() override;

private:
    void Build();
    void ShowSides();
    void PaintSide();

    QLabel* hint_;
    QPushButton* restore_;
    QTabBar* sides_;
    QWidget* sidePanel_;
    QLabel *boardLabel_, *securityLabel_, *accountLabel_, *clientLabel_, *priceLabel_, *priceAILabel_, *quantityLabel_,
        *valueLabel_, *referenceLabel_;
    TRavoLookupCombo *board_, *security_, *account_, *client_;
    QLabel* securityLine_;
    QRadioButton *limit_, *market_, *queue_, *withdraw_, *immediate_, *split_, *noSplit_;
    TRavoNumberEdit *price_, *priceAI_, *quantity_, *value_;
    QLabel *accruedLine_, *lotLine_, *currencyLine_;
    QPushButton *aiToPrice_, *valueToPrice_, *valueToLots_;
    std::vector<QPushButton*> quantityButtons_;
    QCheckBox* activation_;
    QTimeEdit* activationTime_;
    QLineEdit* reference_;
    QPushButton *repeat_, *ok_, *close_, *profit_;
};

// Opens the dialog over the action's set in a mode: 0 enter, 1 edit, 2 and 3 the counterparty's
// edits, 4 into a packet (the set then receives the values). True when it closed with OK.
bool ExecuteOrderDialog(QWidget* parent, TBaseParamSet* set, int mode);
