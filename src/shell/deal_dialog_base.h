#pragma once

// The base of the quote and deal forms: the side tabs over a coloured panel, board, security
// and settle code (with its refresh), the counterparty and accounts where the model has them,
// and the row of buttons. A concrete form adds its own rows and shows its own values.

#include "views/forms/basic_form.h"

#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class TBaseParamSet;
class TDealDlgModel;
class TRavoLookupCombo;
class TRavoNumberEdit;

class TfrmDealBasic : public TfrmBasic {
    Q_OBJECT
public:
    TfrmDealBasic(std::unique_ptr<TDealDlgModel> model, QWidget* parent);
    ~TfrmDealBasic() override;

    TDealDlgModel& Model() const { return *model_; }
    void OnNotify(int32_t eventId, intptr_t param) override;
    void Translate(bool translated) override;

    // OK: sends the entry (or keeps it for the packet); closes only when that succeeded.
    void EnterDeal();
    void RestoreDeal();
    void RepeatLast();

    TRavoLookupCombo* BoardBox() const { return board_; }
    TRavoLookupCombo* SecurityBox() const { return security_; }
    TRavoLookupCombo* SettleCodeBox() const { return settle_; }
    TRavoLookupCombo* FirmBox() const { return firm_; }
    TRavoLookupCombo* AccountBox() const { return account_; }
    TRavoLookupCombo* ClientBox() const { return client_; }
    TRavoNumberEdit* QuantityEdit() const { return quantity_; }
    QPushButton* OkButton() const { return ok_; }
    QLabel* Band() const { return hint_; }
    QTabBar* SideTabs() const { return sides_; }

    // Opens a form over the action's set in a mode; in mode 4 with OK the set receives the values.
    static bool Run(TfrmDealBasic& form, QWidget* parent, TBaseParamSet* set, int mode);
    // The focus on the first box still to be filled, in the order a trader fills the form.
    void FocusFirstToFill();

protected:
    // The form's own rows are added between the common ones and the buttons, then Finish().
    void Finish();
    QLabel* Label(const char* name);
    TRavoNumberEdit* Number(const char* name, int decimals);
    TRavoLookupCombo* Combo(const char* name);
    QPushButton* Button(const char* name);
    void AddRow(QLabel* label, QWidget* field, QWidget* extra = nullptr);
    void AddWide(QWidget* field);
    void AddLayout(QLayout* layout);
    // The broker's and the match references, for the deals.
    void AddReferences();

    void keyPressEvent(QKeyEvent* event) override;
    virtual void ShowOwn() = 0;
    virtual void TranslateOwn() = 0;
    virtual QString OkText() const = 0;
    // The band of the edit modes.
    virtual QString BandText() const;
    void ShowModel();
    // The accrued interest and the settle date under the settle code.
    virtual QString SettleLine() const;

    std::unique_ptr<TDealDlgModel> model_;
    bool showing_ = false;
    QWidget* panel_;
    QGridLayout* grid_;
    int row_ = 0;
    QLabel *boardLabel_, *securityLabel_, *settleLabel_, *firmLabel_ = nullptr, *accountLabel_ = nullptr,
                                                         *clientLabel_ = nullptr, *quantityLabel_;
    TRavoLookupCombo *board_, *security_, *settle_, *firm_ = nullptr, *account_ = nullptr, *client_ = nullptr;
    QLabel *settleLine_, *lotLine_;
    QPushButton* refresh_;
    TRavoNumberEdit* quantity_;
    QLabel *referenceLabel_ = nullptr, *matchLabel_ = nullptr;
    QLineEdit *reference_ = nullptr, *matchRef_ = nullptr;

private:
    void ArrangeMode();
    void ShowSides();
    QLabel* hint_;
    QTabBar* sides_;
    QPushButton *repeat_ = nullptr, *restore_ = nullptr, *ok_ = nullptr, *close_ = nullptr;
};
