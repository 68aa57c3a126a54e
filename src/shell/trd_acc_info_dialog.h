#pragma once

// The positions of a trading account in one security, read only: the account and the security,
// then the opening balance, the current and planned positions. Esc or Enter closes it.

#include "views/forms/basic_form.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TBaseParamSet;
class TDialogs;
class TTrdAccInfoModel;

class TdlgTrdAccInfo : public TfrmBasic {
    Q_OBJECT
public:
    // The model outlives the dialog.
    explicit TdlgTrdAccInfo(TTrdAccInfoModel& model, QWidget* parent = nullptr);

    void Translate(bool translated) override;
    // Shows the dialog modally at its remembered place (centred without a store) and remembers
    // the place again.
    int Execute(TDialogs* positions);

private:
    void ShowValues();

    TTrdAccInfoModel& model_;
    QGroupBox* grpAccount_;
    QGroupBox* grpPositions_;
    QLabel* labAccount_;
    QLabel* labSecCode_;
    QLabel* edAccount_;
    QLabel* edSecCode_;
    // Captions and values in the order of TTrdAccInfoModel::ValueFields().
    QLabel* captions_[5];
    QLabel* values_[5];
    QPushButton* btnClose_;
};

// The opener the action table uses: the dialog over the set, placed as the main window keeps it.
bool OpenTrdAccInfoDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
