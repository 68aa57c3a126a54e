#pragma once

// The profit calculator: a bond's price converted into its yield or back by the trading server.
// Prices are held in units of 10^-4 of the quote. No widgets here.

#include "net/profit_client.h"
#include "trading/order_model.h"
#include "trading/profit_calculator_hook.h"

#include <QDate>

#include <memory>

class TSecSettleCodeLookup;

class TProfitCalculatorModel : public TBaseOrderDlgModel {
public:
    enum TDirection : uint8_t { cdToYield = 0, cdToPrice = 1 };
    enum : int32_t { EventAnswer = 601 };
    enum TOpenKind : uint8_t { okNothing = 0, okOrder = 1, okNegdeal = 2 };

    TProfitCalculatorModel();
    ~TProfitCalculatorModel() override;

    // The securities with a yield (and, in settlement-code mode, the codes of the security).
    void InitLookups() override;
    void LoadRecord(const TProfitCalculatorRecord& record);
    void StoreRecord(TProfitCalculatorRecord& record) const;

    // In this mode the settlement date is that of the chosen settlement code.
    bool SettleMode() const;
    // The codes of the security on the board; null outside the mode.
    TLookup* SettleCodes() const;
    QString SettleCode() const override { return settleCode_; }
    void SetSettleCode(const QString& code);

    uint8_t OpenKind() const { return openKind_; }
    void SetOpenKind(uint8_t kind) { openKind_ = kind; }
    // What the board asks for: a negotiated deal, an order, or nothing.
    uint8_t OpenKindOfBoard() const;
    QDate MatDate() const { return matDate_; }
    QDate SettleDate() const { return settleDate_; }
    double Price() const { return price_; }
    double Yield() const { return yield_; }
    double AccruedInt() const { return accrued_; }
    int32_t PriceKind() const { return priceKind_; }

    // Each clears what the last answer showed.
    void SetSecurity(const QString& code);
    void SetSettleDate(const QDate& date);
    void SetPrice(double price);
    void SetYield(double yield);
    void SetPriceKind(int32_t kind);

    // "-> Yield" and "-> Price" may run.
    bool CanCalculate() const;
    // "Order" and "Negdeal" of the modes without "Apply".
    bool CanOpenOrder() const;
    bool CanOpenNegdeal() const;
    // The date checks (error boxes) and the request's text; false when nothing is to be sent.
    bool PrepareCalc(TDirection direction, QString& params);
    // The answer taken: an error box, or the values and event 601. True for a good answer.
    bool TakeAnswer(TDirection direction, const TProfitResponseRecord& answer);
    // Both, with the request sent on this thread.
    bool Calculate(TDirection direction);
    // A client for the request, for a thread of its own.
    static std::unique_ptr<TProfitClient> NewClient();
    static int32_t SessionId();

    static QString ParamText(const QDate& matDate, const QDate& settleDate, TDirection direction, double price,
                             double yield, const QString& secCode, int32_t priceKind);

    // What the last answer showed; "-" before any and after a change.
    bool Answered() const { return answered_; }
    QString FormulaText() const;
    QString FaceValueText() const;
    QString CouponDateText() const;
    QString CouponValueText() const;
    QString AccruedText() const;
    QString DaysText() const;

private:
    void Cleared();
    // The settlement codes of the security read again (settlement-code mode only).
    void ReadSettleCodes();

    int32_t lastCode_ = 0;
    std::unique_ptr<TSecSettleCodeLookup> settleCodes_;
    std::unique_ptr<TProfitClient> client_;
    QString settleCode_;
    uint8_t openKind_ = okNothing;
    QDate matDate_;
    QDate settleDate_ = QDate::currentDate();
    double price_ = 0;
    double yield_ = 0;
    double accrued_ = 0;
    int32_t priceKind_ = 0;
    bool answered_ = false;
    TProfitResponseRecord answer_;
};

// The calculator without a window: price to yield at once, the record filled.
bool CalculateWindowless(TProfitCalculatorRecord& record);
