#pragma once

// "REPO Order Parameters": the second leg the server computes for the repo being entered, and
// the legs' yields by the profit calculator.

#include "views/forms/basic_form.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class TRepo2ParamsModel;
class TRepoDlgModel;

class TdlgRepo2Params : public TfrmBasic {
    Q_OBJECT
public:
    TdlgRepo2Params(const TRepoDlgModel& repo, QWidget* parent = nullptr);
    ~TdlgRepo2Params() override;

    // Reads the parameters; false when there is nothing to show.
    bool Read();
    void Translate(bool translated) override;
    QLabel* Value(const char* name) const;
    QPushButton* CalculateButton(bool secondLeg) const { return secondLeg ? calc2_ : calc1_; }
    QLabel* YieldLabel(bool secondLeg) const { return secondLeg ? yield2_ : yield1_; }

private:
    void Calculate(bool secondLeg);
    void ShowValues();

    std::unique_ptr<TRepo2ParamsModel> model_;
    QGroupBox *first_, *second_;
    QLabel *valueCaption_, *quantityCaption_, *discountCaption_, *priceCaption_, *price2Caption_, *value2Caption_,
        *amountCaption_, *couponsCaption_;
    QLabel *value_, *quantity_, *discount_, *price_, *price2_, *value2_, *amount_, *coupons_, *yield1_, *yield2_;
    QPushButton *calc1_, *calc2_, *close_;
};

// Shows the parameters of the repo model's entry; nothing opens when they cannot be read.
void ShowRepo2Params(QWidget* parent, const TRepoDlgModel& repo);
