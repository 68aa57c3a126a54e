#pragma once

// The settlement currency of each security, fetched once at log-on ("seccurr").
// Refresh threads read it while they build trade rows: it is filled before any
// of them exists and never changes afterwards, so reads need no lock.

#include "cache/security_currency_map.h"
#include "core/dobject.h"

#include <QHash>
#include <QString>

class TSecurityCurrency : public TDObject, public ISecurityCurrencyMap {
public:
    // Becomes the cache's currency map for as long as it lives.
    TSecurityCurrency();
    ~TSecurityCurrency() override;

    // Fetches the map. A failure leaves it empty: every security is then in "UAH".
    void Init();
    // The currency stored for the code, or "UAH" for a security that is not listed.
    QString CurrencyOf(const QString& secCode) const override;
    int Count() const { return static_cast<int>(map_.size()); }

    static QString DefaultCurrency() { return QStringLiteral("UAH"); }

private:
    QHash<QString, QString> map_;
};

extern TSecurityCurrency* SecurityCurrency;
