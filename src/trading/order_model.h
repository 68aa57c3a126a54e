#pragma once

// What the order-entry dialogs show and send: the four look-ups filtered against each other, and
// price, quantity, value and price with accrued interest kept consistent. No widgets here.
//
// Money is exact: prices (also with accrued interest) are integers in units of 10^-d of the
// currency (d = the security's decimals), values are integers in hundredths, quantities in lots.

#include "core/publisher.h"
#include "data/db_lookup.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class TBaseParamSet;
class TDialogParams;

using TOptInt = std::optional<int64_t>;

// The highest value an order may have, in hundredths (99 999 999 999 999.00).
constexpr int64_t OrderValueLimit = 9'999'999'999'999'900;

// The arithmetic of the order dialogs, exact and checked; each raises nothing and returns empty
// when an input is empty. d is the price's decimals (0 to 12).
namespace OrderMath {
int64_t Pow10(int d);
// PriceAI = AccruedInt + max(0, Price).
TOptInt PriceAIFromPrice(TOptInt price, int64_t accrued);
// Price = max(0, PriceAI - AccruedInt).
TOptInt PriceFromPriceAI(TOptInt priceAI, int64_t accrued);
// Value = PriceAI x Quantity x LotSize in hundredths, halves away from zero; empty when it does
// not fit 64 bits.
TOptInt ValueFromPriceAI(TOptInt priceAI, TOptInt quantity, int64_t lotSize, int d);
// Quantity = floor(Value / (PriceAI x LotSize)); 0 without a price.
TOptInt QuantityFromValue(TOptInt value, TOptInt priceAI, int64_t lotSize, int d);
// Price = round((Value / (Quantity x LotSize) - AccruedInt) x 10^d), halves away from zero, 0 when
// negative or without a quantity.
TOptInt PriceFromValue(TOptInt value, TOptInt quantity, int64_t lotSize, int64_t accrued, int d);
// A scaled number as text with d decimals and blanks between thousands ("1 269.50").
QString Text(int64_t units, int d, bool groups = true);
}  // namespace OrderMath

class TBaseOrderDlgModel {
public:
    enum : int32_t { EventDataChanged = 500, EventModeChanged = 501 };
    enum TRecalc { rcPrice = 0, rcQuantity = 1, rcValueToPrice = 2, rcValueToLots = 3, rcPriceAIToPrice = 4 };

    TBaseOrderDlgModel();
    virtual ~TBaseOrderDlgModel();
    TBaseOrderDlgModel(const TBaseOrderDlgModel&) = delete;
    TBaseOrderDlgModel& operator=(const TBaseOrderDlgModel&) = delete;

    TDPublisher& Publisher() { return publisher_; }
    // Builds the look-ups; the constructor's second step.
    virtual void InitLookups();

    int Mode() const { return mode_; }
    void SetMode(int mode);

    TDBLookup* Boards() const { return boards_.get(); }
    TDBLookup* Securities() const { return securities_.get(); }
    TDBLookup* TrdAccs() const { return trdAccs_.get(); }
    TDBLookup* Clients() const { return clients_.get(); }

    // The selections, by key; an unknown key clears the choice.
    QString Board() const { return board_; }
    QString SecCode() const { return secCode_; }
    QString Account() const { return account_; }
    QString ClientCode() const { return clientCode_; }
    void SetBoard(const QString& code);
    void SetSecurity(const QString& code);
    void SetAccount(const QString& code);
    void SetClientCode(const QString& code);

    TOptInt Price() const { return price_; }
    TOptInt PriceAI() const { return priceAI_; }
    TOptInt Value() const { return value_; }
    TOptInt Quantity() const { return quantity_; }
    int64_t Pieces() const { return pieces_; }
    int64_t AccruedInt() const { return accrued_; }
    int64_t LotSize() const { return lotSize_; }
    int Decimals() const { return decimals_; }
    // The security's minimum step in price units; -1 when no security is selected.
    int64_t MinStep() const;
    QVariant Yield() const { return yield_; }

    // Typed values. Price and quantity recompute; value and price with accrued interest are only
    // kept until a button takes them. False when the entry was refused (the value limit).
    bool SetPrice(TOptInt price);
    bool SetQuantity(TOptInt quantity);
    void SetValue(TOptInt value);
    void SetPriceAI(TOptInt priceAI);
    // The buttons: "-> price" by the value, "-> lots", "-> price" by the price with accrued interest.
    bool ValueToPrice();
    bool ValueToLots();
    bool PriceAIToPrice();
    // A quantity button: the number, or added to the quantity when adding.
    bool QuantityButton(int64_t number, bool adding);

    // The selected security's particulars.
    QString CurrencyId() const;
    double FaceValue() const;
    QString FaceUnit() const;
    // The position of the type letter in "123456789ABCM"; -1 without a security.
    int SecTypeIndex() const;
    // Bonds and the like: the price with accrued interest and the accrued interest are shown.
    bool IsBondType() const;
    virtual QString SettleCode() const { return QStringLiteral("T0"); }
    // The board padded to 4 and the security to 12; empty when either is missing.
    QString SettleCodeKey() const;
    virtual int BoardMask() const { return 0; }
    // The board's order method (0 to 31); false without a board.
    bool BoardHas(int method) const;

    // The message of the last refused entry (the value limit); empty after a good one.
    const QString& LastRefusal() const { return refusal_; }
    void Changed();

protected:
    // The look-ups' statements: values and lists go in as parameters, never as text.
    virtual QString BoardsSQL(int boardMask);
    virtual QString SecuritiesSQL(int boardMask, const QString& board, const QString& currency);
    virtual QString TrdAccSQL(const QString& board, const QString& currency);
    virtual QString ClientSQL(const QString& board, const QString& currency);
    virtual QString PresetBoard() const { return QString(); }
    virtual QString PresetSecurity() const { return QString(); }
    // The board's defaults of its order methods (the order model sets its choices).
    virtual void ApplyBoardMethods() {}
    // After a board or security was chosen and the amounts recomputed: what a dialog adds to it.
    virtual void AfterSelection() {}

    // While a set is loaded its choices are taken as if typed, even when unchanged.
    struct TLoading {
        explicit TLoading(bool& flag) : Flag(flag) { Flag = true; }
        ~TLoading() { Flag = false; }
        bool& Flag;
    };
    // Moves the look-up to the row whose key is the code; false (and nowhere) when there is none.
    static bool LocateCode(TLookup& lookup, const QString& code);
    // BUYSELL of a set: 1 buy, 2 sell, 0 neither.
    static uint8_t SideOf(const TBaseParamSet& set);
    // The set's security, then its board, chosen as if typed.
    void SelectFromSet(const TBaseParamSet& set);
    // The amounts before a change, put back when the value limit refuses it (and the user told).
    struct TAmounts {
        TOptInt Price, PriceAI, Value, Quantity;
        int64_t Pieces = 0;
    };
    TAmounts SavedAmounts() const { return {price_, priceAI_, value_, quantity_, pieces_}; }
    void RefuseOverLimit(const TAmounts& before);

    void BoardSelected();
    void SecuritySelected();
    void TakeSecurityParticulars();
    void RebuildAccountLookups();
    void ApplyValueSetDefaults();
    // The recalculations after a change; false when the value limit refused the entry and the
    // previous values were put back.
    bool Recalc(TRecalc trigger);
    void EmptyAmounts();
    // A look-up of the user's catalogue (the built-in one when the user's lacks it).
    std::unique_ptr<TDBLookup> MakeLookup(const QString& code);
    // The cache table's name as SQL writes it; raises when the cache has no such table.
    static QString CacheTable(const QString& name);

    bool loading_ = false;
    int mode_ = 0;
    TDPublisher publisher_;
    std::unique_ptr<TDBLookup> boards_, securities_, trdAccs_, clients_;
    QString board_, secCode_, account_, clientCode_;
    TOptInt price_, priceAI_, value_, quantity_;
    int64_t pieces_ = 0;
    int64_t accrued_ = 0;
    int64_t lotSize_ = 1;
    int decimals_ = 0;
    // Taken when the security is chosen: the look-up's row may move while the user browses it.
    int64_t minStep_ = -1;
    double faceValue_ = 0;
    QString faceUnit_;
    QVariant yield_;
    QString refusal_;

    // The statement with the boards and the user's value-set condition bound as parameters.
    void Bind(TDBLookup& lookup, const QString& sql, const QStringList& boards, int valueSetKind);
};

class TOrderModel : public TBaseOrderDlgModel {
public:
    enum TSide : uint8_t { sdNoSide = 0, sdBuy = 1, sdSell = 2 };
    enum TOrderType : uint8_t { otLimit = 0, otMarket = 1 };
    enum TRemainder : uint8_t { rmQueue = 0, rmWithdraw = 1, rmImmediate = 2 };
    enum TSplit : uint8_t { spSplit = 0, spNoSplit = 1 };

    explicit TOrderModel(TDialogParams* registry = nullptr);
    ~TOrderModel() override;

    int BoardMask() const override { return 3; }

    uint8_t Side() const { return side_; }
    void SetSide(uint8_t side);
    uint8_t OrderType() const { return orderType_; }
    void SetOrderType(uint8_t type);
    uint8_t RemainderMode() const { return remainder_; }
    void SetRemainderMode(uint8_t mode);
    uint8_t SplitMode() const { return split_; }
    void SetSplitMode(uint8_t mode);
    QTime ActivationTime() const { return activation_; }
    void SetActivationTime(const QTime& time);
    QString Reference() const { return reference_; }
    void SetReference(const QString& text);

    // The set the dialog was opened with, kept for Restore; in the edit mode the order's balance
    // becomes the quantity.
    void LoadFromParamSet(const TBaseParamSet& set);
    void StoreToParamSet(TBaseParamSet& set) const;
    // Validation, then the registry's "ORDER" set sent; 0 done, 1 failed or declined.
    int Execute();
    void StoreToPacket();
    // The withdrawn order sent again as it was.
    int Restore();
    // The registry's "ORDER" set loaded; raises when there is none.
    void RepeatLast();
    bool CanRepeatLast() const;
    bool CanExecute() const;
    // An empty price passes; a price off the minimum step asks the user.
    bool Validate() const;

    // What the form may offer, by the board's order methods and the mode.
    bool CanLimit() const;
    bool CanMarket() const;
    bool CanQueue() const;
    bool CanWithdrawRest() const;
    bool CanImmediate() const;
    bool CanSplit() const;
    bool CanNoSplit() const;
    bool CanBuy() const;
    bool CanSell() const;

    // Shown while the Ctrl key is held: the quantity buttons add.
    bool Adding() const { return adding_; }
    void SetAdding(bool adding);

    const TBaseParamSet* SourceSet() const { return source_.get(); }

    // The trading account of the last order sent on a board (kept with the dialogs' last values);
    // an order loaded without an account gets it.
    QString LastAccount(const QString& board) const;

protected:
    void ApplyBoardMethods() override;

private:
    TBaseParamSet* RegistrySet() const;
    TDialogParams* Registry() const;
    void RememberAccount();

    TDialogParams* registry_;
    uint8_t side_ = sdBuy;
    uint8_t orderType_ = otLimit;
    uint8_t remainder_ = rmQueue;
    uint8_t split_ = spSplit;
    QTime activation_;
    QString reference_;
    std::unique_ptr<TBaseParamSet> source_;
    bool adding_ = false;
};
