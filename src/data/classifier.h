#pragma once

// The reference lists of the exchange (markets, boards, instruments, currencies,
// trading-time types, firms, settlement codes, securities), read from the cache
// once the initial load is done, so that lookups by code need no query.
// They are not reloaded when the cache tables change later in the log-on.

#include "core/collection.h"
#include "core/dobject.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdint>

class TDataSetItem;

// One reference list: the cache table it is read from and the columns it needs.
struct TClassifierRec {
    QString TableName;
    QString Params;
    QString SelectList;
};

// An item of a reference list. Its code is its name in the collection, so the
// lists find items by code; DisplayName is the text shown for it.
class TClassifierItem : public TDCollectionItem {
public:
    QString Name() const override { return code_; }
    const QString& Code() const { return code_; }
    const QString& DisplayName() const { return name_; }
    // Takes the values of one row, in the order of the list's select list.
    virtual void Load(const QVariantList& row) = 0;

protected:
    QString code_;
    QString name_;
};

// Every reference list: sorted by code, found by code ignoring case.
class TClassifierRecords : public TDCollection {
public:
    TClassifierRecords() { SetSortMode(smName); }
    TClassifierItem* FindItem(const QString& code) const {
        return static_cast<TClassifierItem*>(FindByName(code.trimmed()));
    }
    TClassifierItem* ItemAt(int index) const { return static_cast<TClassifierItem*>(Item(index)); }
    // Adds an item made from one row.
    void AddRow(const QVariantList& row);
};

template <class TItem>
class TClassifierList : public TClassifierRecords {
public:
    TItem* Find(const QString& code) const { return static_cast<TItem*>(FindItem(code)); }
    TItem* At(int index) const { return static_cast<TItem*>(Item(index)); }

protected:
    TDCollectionItem* NewItem() const override { return new TItem; }
    bool IsItemClass(const TDCollectionItem* item) const override {
        return dynamic_cast<const TItem*>(item) != nullptr;
    }
};

// The position of a market code in "EQBL", "FOND", "PSBL", "RPS", "SCVC"; 0 for any other.
int MarketKindOf(const QString& marketCode);

class TMarketItem : public TClassifierItem {
public:
    int MarketKind() const { return marketKind_; }
    void Load(const QVariantList& row) override;

private:
    int marketKind_ = 0;
};

class TBoard : public TClassifierItem {
public:
    const QString& MarketId() const { return marketId_; }
    int MarketKind() const { return marketKind_; }
    // Bit i set: order method i (0 to 31).
    uint32_t OrderMethods() const { return orderMethods_; }
    bool HasOrderMethod(int method) const;
    void Load(const QVariantList& row) override;

private:
    QString marketId_;
    int marketKind_ = 0;
    uint32_t orderMethods_ = 0;
};

class TInstrument : public TClassifierItem {
public:
    // The position of the kind letter in "CWSIZ"; 2 when there is none or it is unknown.
    int InstrKind() const { return instrKind_; }
    // A blank when the instrument has none.
    QChar QuoteBasis() const { return quoteBasis_; }
    bool Active() const { return active_; }
    void Load(const QVariantList& row) override;

private:
    int instrKind_ = 2;
    QChar quoteBasis_ = QLatin1Char(' ');
    bool active_ = false;
};

class TCurrency : public TClassifierItem {
public:
    void Load(const QVariantList& row) override;
};

class TTrdTimeType : public TClassifierItem {
public:
    void Load(const QVariantList& row) override;
};

class TFirm : public TClassifierItem {
public:
    // Bit i set: firm kind i (0 to 19).
    uint32_t FirmKinds() const { return firmKinds_; }
    bool HasFirmKind(int kind) const { return kind >= 0 && kind < 20 && (firmKinds_ >> kind & 1u) != 0; }
    const QString& Edrpou() const { return edrpou_; }
    void Load(const QVariantList& row) override;

private:
    uint32_t firmKinds_ = 0;
    QString edrpou_;
};

class TSettleCode : public TClassifierItem {
public:
    // Null when the code has no date.
    const QDate& SettleDate() const { return settleDate_; }
    void Load(const QVariantList& row) override;

private:
    QDate settleDate_;
};

class TSecurity : public TClassifierItem {
public:
    // Prices of the security are integers in units of 10^-Decimals.
    int Decimals() const { return decimals_; }
    // A blank when the security has none.
    QChar QuoteBasis() const { return quoteBasis_; }
    // The position of the type letter in "123456789ABCM"; 0 when it is unknown.
    int SecType() const { return secType_; }
    double FaceValue() const { return faceValue_; }
    const QString& FaceUnit() const { return faceUnit_; }
    const QString& Currency() const { return currency_; }
    // Null when the security has none.
    const QDate& MatDate() const { return matDate_; }
    const QDate& NextCoupon() const { return nextCoupon_; }
    void Load(const QVariantList& row) override;

private:
    int decimals_ = 0;
    QChar quoteBasis_ = QLatin1Char(' ');
    int secType_ = 0;
    double faceValue_ = 0;
    QString faceUnit_;
    QString currency_;
    QDate matDate_;
    QDate nextCoupon_;
};

class TMarkets : public TClassifierList<TMarketItem> {};
class TBoards : public TClassifierList<TBoard> {};
class TInstruments : public TClassifierList<TInstrument> {};
class TCurrencies : public TClassifierList<TCurrency> {};
class TTrdTimeTypes : public TClassifierList<TTrdTimeType> {};
class TFirms : public TClassifierList<TFirm> {};
class TSettleCodes : public TClassifierList<TSettleCode> {};
class TSecurities : public TClassifierList<TSecurity> {};

class TClassifier : public TDObject {
public:
    enum TList : int {
        clMarkets = 0,
        clBoards,
        clInstruments,
        clCurrencies,
        clTrdTimeTypes,
        clFirms,
        clSettleCodes,
        clSecurities,
        ListCount
    };

    TClassifier();
    ~TClassifier() override;

    // Each list in turn from its cache table; stops at the first failure (logged and
    // shown), leaving the lists after it empty. True when every list was loaded.
    bool Init();

    // The cache table and columns of each list, in load order.
    static const std::array<TClassifierRec, ListCount>& Records();
    TClassifierRecords& List(int index) const { return *lists_.at(static_cast<size_t>(index)); }

    TMarkets& Markets() { return markets_; }
    TBoards& Boards() { return boards_; }
    TInstruments& Instruments() { return instruments_; }
    TCurrencies& Currencies() { return currencies_; }
    TTrdTimeTypes& TrdTimeTypes() { return trdTimeTypes_; }
    TFirms& Firms() { return firms_; }
    TSettleCodes& SettleCodes() { return settleCodes_; }
    TSecurities& Securities() { return securities_; }
    const TMarkets& Markets() const { return markets_; }
    const TBoards& Boards() const { return boards_; }
    const TInstruments& Instruments() const { return instruments_; }
    const TCurrencies& Currencies() const { return currencies_; }
    const TTrdTimeTypes& TrdTimeTypes() const { return trdTimeTypes_; }
    const TFirms& Firms() const { return firms_; }
    const TSettleCodes& SettleCodes() const { return settleCodes_; }
    const TSecurities& Securities() const { return securities_; }

    // The board exists and has the order method (0 to 31).
    bool HasOrderMethod(const QString& boardCode, int method) const;
    // The codes of the boards, in list order, that have any of the methods (bit i: method i).
    // A query takes them as bound values, one placeholder each.
    QStringList BoardCodes(uint32_t methods) const;
    // Not a transfer board (method 3) and neither "CANC" nor "CORR"; false for no board.
    static bool IsRegularBoard(const TBoard* board);
    // Whether the order book shows a yield for securities of this type position.
    static bool HasYield(int secType);
    // The market's name; empty for an empty or unlisted code.
    QString MarketName(const QString& marketCode) const;

private:
    void LoadList(int index, TDataSetItem& dataSet);

    TMarkets markets_;
    TBoards boards_;
    TInstruments instruments_;
    TCurrencies currencies_;
    TTrdTimeTypes trdTimeTypes_;
    TFirms firms_;
    TSettleCodes settleCodes_;
    TSecurities securities_;
    std::array<TClassifierRecords*, ListCount> lists_;
};

extern TClassifier* Classifier;
