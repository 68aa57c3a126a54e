#pragma once

// The repo quote's and the repo deal's forms: the term of the settle code, the rate, the amount
// and the discounts; the deal also names its counterparty and references.

#include "shell/deal_dialog_base.h"

#include <cstdint>
#include <optional>

using TOptInt = std::optional<int64_t>;

class TDialogParams;
class TRepoDlgModel;

class TfrmRepoBasic : public TfrmDealBasic {
    Q_OBJECT
public:
    using TfrmDealBasic::TfrmDealBasic;

    TRavoLookupCombo* TermBox() const { return term_; }
    TRavoNumberEdit* RateEdit() const { return rate_; }
    TRavoNumberEdit* AmountEdit() const { return amount_; }
    QPushButton* ParamsButton() const { return params_; }

protected:
    // The term, rate and amount rows; the amount goes to the model through `setAmount`.
    void AddRepoRows();
    void ShowRepo(TOptInt amount);
    void TranslateRepo();
    virtual void SetAmount(TOptInt amount) = 0;
    QString SettleLine() const override;
    TRepoDlgModel& Repo() const;

    QLabel *termLabel_ = nullptr, *rateLabel_ = nullptr, *amountLabel_ = nullptr, *discountLabel_ = nullptr;
    TRavoLookupCombo* term_ = nullptr;
    TRavoNumberEdit *rate_ = nullptr, *amount_ = nullptr, *discount_ = nullptr;
    QPushButton* params_ = nullptr;
};

class TdlgRepoQuote : public TfrmRepoBasic {
    Q_OBJECT
public:
    explicit TdlgRepoQuote(QWidget* parent = nullptr, TDialogParams* registry = nullptr);

protected:
    void ShowOwn() override;
    void TranslateOwn() override;
    QString OkText() const override;
    void SetAmount(TOptInt amount) override;
};

class TdlgRepoNegdeal : public TfrmRepoBasic {
    Q_OBJECT
public:
    explicit TdlgRepoNegdeal(QWidget* parent = nullptr, TDialogParams* registry = nullptr);

    TRavoNumberEdit* LowerEdit() const { return lower_; }
    TRavoNumberEdit* UpperEdit() const { return upper_; }

protected:
    void ShowOwn() override;
    void TranslateOwn() override;
    QString OkText() const override;
    void SetAmount(TOptInt amount) override;

private:
    QLabel *lowerLabel_ = nullptr, *upperLabel_ = nullptr;
    TRavoNumberEdit *lower_ = nullptr, *upper_ = nullptr;
};

bool ExecuteRepoQuoteDialog(QWidget* parent, TBaseParamSet* set, int mode);
bool ExecuteRepoNegdealDialog(QWidget* parent, TBaseParamSet* set, int mode);
