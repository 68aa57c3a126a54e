#pragma once

// The bond calculator of the trading server: a price converted into its yield or back.

#include "net/network_client.h"

#include <QString>
#include <QVariant>

#include <cstdint>

// One answer of the calculator.
struct TProfitResponseRecord {
    int32_t Code = -1;  // -1 when the request failed
    QVariant Price;
    QVariant Percent;
    QString Error;
    QString FaceValue;
    QString CouponDate;  // the locale's short date; empty for none
    QString AccruedInt;  // "nkd", as the server wrote it
    QString CouponValue;
    QString DaysToPay;
};

class TProfitClient : public TNetworkClient {
public:
    TProfitClient();
    // Sends the parameter text; a failed request answers code -1 and the client's error text.
    TProfitResponseRecord CalcYield(int32_t sessionId, const QString& params);
    // The record of one answer; raises when it is not a JSON object.
    static TProfitResponseRecord ReadAnswer(const QByteArray& answer);

protected:
    // The calculator writes "error": null, "null" or "" with a good answer.
    void ParseError(const QByteArray& response, QString& errorText, int& halt) override;
};
