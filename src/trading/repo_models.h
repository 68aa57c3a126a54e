#pragma once

// Repo quotes and repo negotiated deals: a rate, an amount and a term instead of a price. The
// parameters of the repo's second leg are asked from the server under a fixed-width key.

#include "trading/deal_dlg_model.h"

// What the repo dialogs share: the term of the settle code and the security's repo face value.
class TRepoDlgModel : public TDealDlgModel {
public:
    using TDealDlgModel::TDealDlgModel;

    int BoardMask() const override { return 1024; }

    int RepoTerm() const;
    void SetRepoTerm(int term);
    TOptInt RepoRate() const { return repoRate_; }
    void SetRepoRate(TOptInt rate);
    TOptInt StartDiscount() const { return startDiscount_; }
    void SetStartDiscount(TOptInt discount);

    // MARKETPRICE for a security priced in hryvnias that has one, else FACEVALUE; 0 without a
    // security or settle code.
    double RepoFaceValue() const;
    // The settle code's accrued interest in the currency.
    double RepoAccruedInt() const;

    // The key of the second leg's parameters; empty (after telling the user) when a value does not
    // fit its field.
    QString Repo2ParamsKey() const;

protected:
    // The amount sent (hundredths).
    virtual TOptInt RepoAmount() const = 0;
    void SettleCodeChanged() override;

    TOptInt repoRate_, startDiscount_;
    int wantedTerm_ = -1;
};

class TRepoQuoteModel : public TRepoDlgModel {
public:
    explicit TRepoQuoteModel(TDialogParams* registry = nullptr);

    QString TranName() const override { return QStringLiteral("EXT_REPO_QUOTE"); }
    TParamSetKind SourceKind() const override;

    // In hundredths.
    TOptInt RepoValue() const { return repoValue_; }
    void SetRepoValue(TOptInt value);

    void StoreToParamSet(TBaseParamSet& set) const override;
    bool CanExecute() const override;

protected:
    void Load(const TBaseParamSet& set) override;
    TOptInt RepoAmount() const override { return repoValue_; }

private:
    TOptInt repoValue_;
};

class TRepoNegdealModel : public TRepoDlgModel {
public:
    explicit TRepoNegdealModel(TDialogParams* registry = nullptr);

    QString TranName() const override { return QStringLiteral("EXT_REPO_NEGDEAL"); }
    TParamSetKind SourceKind() const override;
    bool HasCounterparty() const override { return true; }

    // In hundredths.
    TOptInt RepoOrderValue() const { return orderValue_; }
    void SetRepoOrderValue(TOptInt value);
    TOptInt RefundRate() const { return refundRate_; }
    void SetRefundRate(TOptInt rate);
    TOptInt LowerDiscount() const { return lowerDiscount_; }
    void SetLowerDiscount(TOptInt discount);
    TOptInt UpperDiscount() const { return upperDiscount_; }
    void SetUpperDiscount(TOptInt discount);
    // The chosen account's type ("M": no client code needed).
    QString AccountType() const;

    void StoreToParamSet(TBaseParamSet& set) const override;
    bool CanExecute() const override;
    // The server is asked first; its answer and the confirmation go to the user, and only Yes sends.
    int Execute() override;

protected:
    void Load(const TBaseParamSet& set) override;
    TOptInt RepoAmount() const override { return orderValue_; }

private:
    TOptInt orderValue_, refundRate_, lowerDiscount_, upperDiscount_;
};
