#pragma once

// Withdrawing sent negotiated deals, or rejecting received ones, by condition: the side, board,
// security, and the trader (withdraw) or the counterparty (reject). What the dialog does comes
// from SENTRECV of the set it was opened with.

#include "trading/wd_condition_model.h"

class TWdNegdealsModel : public TWdConditionModel {
public:
    TWdNegdealsModel();
    ~TWdNegdealsModel() override;

    int BoardMask() const override { return 1028; }
    void InitLookups() override;

    // The opening set's SENTRECV was "R": received deals are rejected.
    bool Rejecting() const { return rejecting_; }
    TDBLookup* Counterparties() const { return counterparties_.get(); }
    QString Counterparty() const { return counterparty_; }
    void SetCounterparty(const QString& code);

    // A board chosen, or board and security both left open.
    bool CanExecute() const override;
    // A reject names the counterparty in FIRMID and is told apart by SENTRECV "R"; a withdrawal
    // names the trader in USERID.
    void StoreToParamSet(TBaseParamSet& set) const override;

protected:
    TParamSetKind SetKind() const override;
    void LoadSource(const TBaseParamSet& set) override;
    void Narrowed() override;

private:
    void RebuildCounterparties();

    std::unique_ptr<TDBLookup> counterparties_;
    QString counterparty_;
    bool rejecting_ = false;
};
