#pragma once

// The profit calculator's window: a bond's price turned into its yield or back by the trading
// server. The request runs on a thread of its own; the window stays live meanwhile.

#include "trading/profit_calculator_hook.h"
#include "views/forms/basic_form.h"

#include <memory>
#include <thread>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class TProfitCalculatorModel;
class TProfitClient;
class TRavoLookupCombo;
class TRavoNumberEdit;
struct TProfitResponseRecord;

class TdlgProfitCalculator : public TfrmBasic {
    Q_OBJECT
public:
    TdlgProfitCalculator(int mode, const TProfitCalculatorRecord& record, QWidget* parent = nullptr);
    ~TdlgProfitCalculator() override;

    TProfitCalculatorModel& Model() const { return *model_; }
    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;
    // "-> Yield" (0) or "-> Price" (1): the request goes out and its answer comes back later.
    void Calculate(int direction);
    bool Busy() const { return worker_.joinable(); }

    // The controls, for tests and screenshots.
    TRavoLookupCombo* SecurityBox() const { return security_; }
    TRavoLookupCombo* SettleCodeBox() const { return settleCode_; }
    QDateEdit* SettleDateEdit() const { return settleDate_; }
    TRavoNumberEdit* PriceEdit() const { return price_; }
    TRavoNumberEdit* YieldEdit() const { return yield_; }
    QPushButton* ToYieldButton() const { return toYield_; }
    QPushButton* ToPriceButton() const { return toPrice_; }
    QPushButton* PriceKindButton() const { return priceKind_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* OrderButton() const { return order_; }
    QPushButton* NegdealButton() const { return negdeal_; }
    QLabel* ResultLabel(int index) const;

private:
    void Build();
    void ShowModel();
    void TakeAnswer(int direction, const TProfitResponseRecord& answer);
    void Close(uint8_t openKind);

    std::unique_ptr<TProfitCalculatorModel> model_;
    TRavoLookupCombo *security_, *settleCode_;
    QDateEdit* settleDate_;
    QLabel *labSecurity_, *labSettleDate_, *labSettleCode_, *labMatDate_, *matDate_, *labYield_;
    QPushButton* priceKind_;
    TRavoNumberEdit *price_, *yield_;
    QPushButton *toYield_, *toPrice_;
    QGroupBox* profit_;
    QLabel* captions_[6];
    QLabel* results_[6];
    QPushButton *order_, *negdeal_, *apply_, *close_;
    std::shared_ptr<TProfitClient> client_;
    std::thread worker_;
    bool showing_ = false;
};

// The shell's calculator for the dialogs that ask it (mode 5 computes without a window).
bool ExecuteProfitCalculator(int mode, TProfitCalculatorRecord& record);
