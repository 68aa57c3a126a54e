/*
 * Holds each security's currency, fetched from the server, and serves as the cache's currency map
 * for as long as the object lives.
 */
#include "data/security_currency.h"

#include "core/exception.h"
#include "core/log.h"
#include "core/message_service.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/reference_clients.h"
#include "net/user.h"

TSecurityCurrency* SecurityCurrency = nullptr;

TSecurityCurrency::TSecurityCurrency() { SecurityCurrencyMap = this; }

TSecurityCurrency::~TSecurityCurrency() {
    if (SecurityCurrencyMap == this) SecurityCurrencyMap = nullptr;
}

void TSecurityCurrency::Init() {
    try {
        QHash<QString, QString> map;
        TSecCurrencyClient client(AlertMonitor);
        if (Profile) client.RootURL = Profile->RootURL();
        client.ExecuteRefresh(User ? User->SessionId() : 0, map);
        // The map is filled in a local and moved in only after the request returns, so a failure
        // leaves map_ as it was.
        map_ = std::move(map);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TSecurityCurrency.Init error"), e);
        ShowError(QStringLiteral("TSecurityCurrency.Init error: ") + ExceptionMessage(e));
    }
}

QString TSecurityCurrency::CurrencyOf(const QString& secCode) const {
    // The code is trimmed before the look-up, but letter case still counts.
    const auto it = map_.constFind(secCode.trimmed());
    return it == map_.constEnd() ? DefaultCurrency() : it.value();
}
