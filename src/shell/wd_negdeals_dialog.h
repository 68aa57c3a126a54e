#pragma once

// Withdraw sent negotiated deals by condition, or reject received ones: the frame's side, board,
// security and trader, with the counterparty. The set it is opened with says which of the two.

#include "shell/wd_condition_dialog.h"

class TWdNegdealsModel;

class TdlgWdNegdeals : public TfrmWdCondition {
    Q_OBJECT
public:
    explicit TdlgWdNegdeals(QWidget* parent = nullptr);
    ~TdlgWdNegdeals() override;

    TWdNegdealsModel& Model() const;
    TRavoLookupCombo* CounterpartyBox() const { return counterparty_; }

protected:
    void ShowFields() override;
    void TranslateFields() override;
    QString CaptionText() const override;
    QString BothSidesText() const override;
    QString OkText() const override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* counterpartyLabel_;
    TRavoLookupCombo* counterparty_;
};

// The opener of the action table.
bool ExecuteWdNegdealsDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
