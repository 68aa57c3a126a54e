#pragma once

// Small clients of the reference data: the securities table, the settlement
// currencies, the bridge clients and the poll of changed tables.

#include "net/monitored_client.h"

#include <QHash>
#include <QStringList>

class TSecuritiesClient : public TMonitoredClient {
public:
    explicit TSecuritiesClient(TAlertMonitor* monitor = nullptr);
    // Line 1: the table version; then record version, character 127, record string.
    bool LoadRecords(int32_t sessionId, QStringList& lines);

protected:
    void LogResponse(const QString& resource, const QByteArray& response) override;
};

class TSecCurrencyClient : public TMonitoredClient {
public:
    explicit TSecCurrencyClient(TAlertMonitor* monitor = nullptr);
    // Security code to currency code (three characters at most).
    void ExecuteRefresh(int32_t sessionId, QHash<QString, QString>& map);
    static void ParseLines(const QString& text, QHash<QString, QString>& map);
};

class TBridgeUsersRefreshClient : public TMonitoredClient {
public:
    explicit TBridgeUsersRefreshClient(TAlertMonitor* monitor = nullptr);
    // The rows of the bridge-clients table, one positional record string a line.
    bool ExecuteRefresh(int32_t sessionId, QStringList& lines);
};

class TTablesRefreshClient : public TMonitoredClient {
public:
    explicit TTablesRefreshClient(TAlertMonitor* monitor = nullptr);
    // Sends the refresh request (nothing when it is empty) and lists the keys of the tables that changed.
    bool ExecuteRefresh(const QByteArray& request, QStringList& changed);
};

// Splits a text answer into its lines (CR LF or LF); an empty text has none.
QStringList SplitAnswerLines(const QByteArray& answer);
