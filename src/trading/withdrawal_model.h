#pragma once

// Asset withdrawal: securities, or money in the account's currency, released from a trading
// account through the board TRAN. Quantity is pieces of the security, or hundredths of the
// currency in money mode.

#include "trading/order_model.h"

class TDialogParams;

class TWithdrawalModel : public TBaseOrderDlgModel {
public:
    explicit TWithdrawalModel(TDialogParams* registry = nullptr);
    ~TWithdrawalModel() override;

    // The user's selected boards hold TRAN: without it the dialog does not open.
    static bool TranSelected();

    int BoardMask() const override { return 8; }
    // The look-ups, and the board when the list holds just one.
    void InitLookups() override;

    bool Money() const { return money_; }
    // Switching between securities and money empties the quantity.
    void SetMoney(bool money);
    // The account's currency: its code's second to fourth characters, or "UAH" when the second is
    // not a Latin capital; empty without an account.
    QString CurrencyId() const;
    // Also narrows the securities to the account's currency.
    void SetAccount(const QString& code);

    // Shown while the Ctrl key is held: the quantity buttons add.
    bool Adding() const { return adding_; }
    void SetAdding(bool adding);

    // A board, a security (not for money), an account and a quantity above 0.
    bool CanExecute() const;
    void LoadFromParamSet(const TBaseParamSet& set);
    void StoreToParamSet(TBaseParamSet& set) const;
    // The dialogs' "ASSET_WITHDRAWAL" set filled and sent; 0 done, 1 failed or declined.
    int Execute();

protected:
    QString BoardsSQL(int boardMask) override;
    QString SecuritiesSQL(int boardMask, const QString& board, const QString& currency) override;
    QString TrdAccSQL(const QString& board, const QString& currency) override;

private:
    TDialogParams* registry_;
    bool money_ = false;
    bool adding_ = false;
};

// The currency of a trading account's code (see TWithdrawalModel::CurrencyId).
QString AccountCurrency(const QString& account);
