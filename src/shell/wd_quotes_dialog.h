#pragma once

// Withdraw quotes by condition: the frame's side, board, security and trader, with the security's
// settlement code and its settlement date.

#include "shell/wd_condition_dialog.h"

class QPushButton;
class TWdQuotesModel;

class TdlgWdQuotes : public TfrmWdCondition {
    Q_OBJECT
public:
    explicit TdlgWdQuotes(QWidget* parent = nullptr);
    ~TdlgWdQuotes() override;

    TWdQuotesModel& Model() const;
    TRavoLookupCombo* SettleCodeBox() const { return settleCode_; }
    QPushButton* RefreshButton() const { return refresh_; }
    QLabel* SettleDateLine() const { return settleDate_; }

protected:
    void ShowFields() override;
    void TranslateFields() override;
    QString CaptionText() const override;
    QString BothSidesText() const override;
    QString OkText() const override;

private:
    QLabel *settleLabel_, *settleDate_;
    TRavoLookupCombo* settleCode_;
    QPushButton* refresh_;
};

// The opener of the action table.
bool ExecuteWdQuotesDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
