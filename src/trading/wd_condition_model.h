#pragma once

// What the withdraw-by-condition dialogs share: the side (one of the board's sides, or both),
// the trader, the set the dialog was opened with, and sending a fresh set of the model's kind.

#include "trading/order_model.h"

#include <vector>

enum class TParamSetKind;

class TWdConditionModel : public TBaseOrderDlgModel {
public:
    enum TSide : uint8_t { sdBoth = 0, sdBuy = 1, sdSell = 2 };

    TWdConditionModel();
    ~TWdConditionModel() override;

    // The base look-ups and the traders.
    void InitLookups() override;
    TDBLookup* Traders() const { return traders_.get(); }
    QString Trader() const { return trader_; }
    void SetTrader(const QString& code);

    // A board or security choice, then what the model narrows after it.
    void SetBoard(const QString& code);
    void SetSecurity(const QString& code);

    uint8_t Side() const { return side_; }
    // A tab chosen; refused while both sides are chosen.
    void SetSide(uint8_t side);
    bool BothSides() const { return side_ == sdBoth; }
    // Ticked: both sides, the side remembered; unticked: the remembered side again.
    void SetBothSides(bool both);
    // The sides the tabs offer: buy without a board or with method 14, then sell likewise with 15.
    std::vector<uint8_t> Sides() const;

    const TBaseParamSet* SourceSet() const { return source_.get(); }
    // A copy of the set is kept and loaded; a set without a record changes nothing.
    void LoadFromParamSet(const TBaseParamSet& set);
    virtual void StoreToParamSet(TBaseParamSet& set) const = 0;
    virtual bool CanExecute() const = 0;
    // A fresh set of the model's kind filled and sent; 0 done, 1 failed or declined.
    int Execute();

protected:
    virtual TParamSetKind SetKind() const = 0;
    // The model's own fields of the kept set; the side, board and security are loaded already.
    virtual void LoadSource(const TBaseParamSet& set) = 0;
    // After every board or security choice.
    virtual void Narrowed() {}
    // BUYSELL: a blank for both sides.
    void StoreSide(TBaseParamSet& set) const;
    static void StoreText(TBaseParamSet& set, const char* name, const QString& value);
    // Moves the look-up to the key and gives the row's key as the look-up writes it; empty when
    // no row has it.
    static QString Located(TLookup& lookup, const QString& key);

    std::unique_ptr<TDBLookup> traders_;
    QString trader_;
    uint8_t side_ = sdBuy;
    uint8_t remembered_ = sdBuy;
    std::unique_ptr<TBaseParamSet> source_;
};
