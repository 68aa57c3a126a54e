#pragma once

// Withdrawing quotes by condition: the side, board, security, settlement code and trader.

#include "trading/wd_condition_model.h"

#include <QDate>

class TLookup;
class TSecSettleCodeLookup;

class TWdQuotesModel : public TWdConditionModel {
public:
    TWdQuotesModel();
    ~TWdQuotesModel() override;

    int BoardMask() const override { return 66560; }

    // The security's settlement codes on the board, read from the server; empty without both.
    TLookup* SettleCodes() const;
    QString SettleCode() const override { return settleCode_; }
    void SetSettleCode(const QString& code);
    // The chosen code's settlement date; null without one.
    QDate SettleDate() const;
    // The codes read again; the chosen one stays when it is still offered.
    void RefreshSettleCodes();
    // The code is chosen only with board and security.
    bool SettleCodeEnabled() const { return !board_.isEmpty() && !secCode_.isEmpty(); }

    // Board and security both chosen, or both left open.
    bool CanExecute() const override;
    void StoreToParamSet(TBaseParamSet& set) const override;

protected:
    TParamSetKind SetKind() const override;
    void LoadSource(const TBaseParamSet& set) override;
    void Narrowed() override;

private:
    std::unique_ptr<TSecSettleCodeLookup> codes_;
    QString settleCode_;
    QString readKey_;
};
