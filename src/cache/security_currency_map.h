#pragma once

#include <QString>

// The settlement currency of a security, as the cache completes trade rows with it.
class ISecurityCurrencyMap {
public:
    virtual ~ISecurityCurrencyMap() = default;
    // Empty when the security is not listed.
    virtual QString CurrencyOf(const QString& secCode) const = 0;
};

extern ISecurityCurrencyMap* SecurityCurrencyMap;
