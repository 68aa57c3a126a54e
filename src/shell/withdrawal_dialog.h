#pragma once

// Asset withdrawal: securities or money released from a trading account through the board TRAN.

#include "views/forms/basic_form.h"

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabBar;
class TBaseParamSet;
class TDialogParams;
class TRavoLookupCombo;
class TRavoNumberEdit;
class TWithdrawalModel;

class TdlgTransRavoTransferA : public TfrmBasic {
    Q_OBJECT
public:
    explicit TdlgTransRavoTransferA(QWidget* parent = nullptr, TDialogParams* registry = nullptr);
    ~TdlgTransRavoTransferA() override;

    TWithdrawalModel& Model() const { return *model_; }
    void OnNotify(int32_t eventId, intptr_t param) override;
    void Translate(bool translated) override;
    // OK: into the packet (mode 4) or sent; closes only when that succeeded.
    void Unblock();

    TRavoLookupCombo* BoardBox() const { return board_; }
    TRavoLookupCombo* SecurityBox() const { return security_; }
    TRavoLookupCombo* AccountBox() const { return account_; }
    TRavoNumberEdit* QuantityEdit() const { return quantity_; }
    QTabBar* KindTabs() const { return kinds_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* QuantityButton(int index) const;
    QLabel* CurrencyLine() const { return currency_; }
    QLabel* QuantityLabel() const { return quantityLabel_; }
    QLabel* LotLine() const { return lotLine_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void ShowModel();

    std::unique_ptr<TWithdrawalModel> model_;
    QGroupBox* accountGroup_;
    QLabel *accountLabel_, *boardLabel_, *securityLabel_, *quantityLabel_, *currency_, *lotLine_;
    TRavoLookupCombo *account_, *board_, *security_;
    QTabBar* kinds_;
    TRavoNumberEdit* quantity_;
    std::vector<QPushButton*> quantityButtons_;
    QPushButton *ok_, *close_;
    bool showing_ = false;
    bool executing_ = false;
};

// The opener of the action table: nothing opens without TRAN among the user's boards (the user is
// told); in mode 4 the set receives the values. True when it closed with OK.
bool ExecuteWithdrawalDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
