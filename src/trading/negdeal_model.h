#pragma once

// A negotiated deal addressed to a counterparty: entered by the price per lot or by the overall
// amount, sent, edited, accepted, edited by the counterparty, or used to terminate or correct an
// unsettled trade.

#include "trading/deal_dlg_model.h"

#include <QDate>
#include <QVariant>

class TNegdealModel : public TDealDlgModel {
public:
    // The recalculations of the overall-amount entry.
    enum TAmountRecalc {
        rcPriceEntered = 5,
        rcQuantityEntered = 6,
        rcToPrice = 7,
        rcToLots = 8,
        rcAIToPrice = 9,
        rcAmountEntered = 10
    };

    explicit TNegdealModel(TDialogParams* registry = nullptr);

    int BoardMask() const override { return 4; }
    QString TranName() const override { return QStringLiteral("NEGDEAL"); }
    TParamSetKind SourceKind() const override;
    bool HasCounterparty() const override { return true; }

    // False: price per lot; true: overall amount.
    bool ValueEntry() const { return valueEntry_; }
    void SetValueEntry(bool on);

    // What the user typed or pressed, by the entry method. False when the value limit refused it.
    bool EnterPrice(TOptInt price);
    bool EnterQuantity(TOptInt quantity);
    bool EnterAmount(TOptInt value);
    bool ToPrice();
    bool ToLots();
    bool AIToPrice();

    QDate ExpiryDate() const { return expiry_; }
    bool HasExpiry() const { return hasExpiry_; }
    void SetExpiry(bool on, const QDate& date);
    double RefundRate() const { return refundRate_; }

    void StoreToParamSet(TBaseParamSet& set) const override;
    bool CanExecute() const override;
    // In the counterparty's edit the received deal is rejected first; the new one goes only then.
    int Execute() override;

    // The profit calculator over the deal's price; its answer becomes the price and settle code.
    bool CalculateProfit();

protected:
    void Load(const TBaseParamSet& set) override;
    void AfterSelection() override;

private:
    bool RecalcAmount(int trigger);

    bool valueEntry_ = false;
    QDate expiry_ = QDate::currentDate();
    bool hasExpiry_ = false;
    double refundRate_ = 0;
};

// Prices between the deal's units (10^-d) and the calculator's (10^-4), rounded half away from zero.
double PriceToCalculator(int64_t price, int decimals);
int64_t PriceFromCalculator(double price, int decimals);
