#pragma once

// A background client that reports to the alert monitor: transport failures
// of the first three kinds, halts ordered by the server, and successes.

#include "net/network_client.h"

class TAlertMonitor;

class TMonitoredClient : public TNetworkClient {
public:
    explicit TMonitoredClient(TAlertMonitor* monitor = nullptr) : Monitor(monitor) {}
    TAlertMonitor* Monitor;
    bool ReportFailures = true;
    bool ReportHalts = true;
    bool ReportSuccess = true;

protected:
    void OnNetworkError(TNetErrorKind kind, int method, const QByteArray& body, const QString& resource,
                        const QString& message) override;
    void OnHalt(int method, const QString& resource, int halt, const QString& errorText) override;
    // The server no longer knows the session: it is over, as after a halt.
    void OnError(const QString& resource, const QString& errorText) override;
    // Called by descendants once the server answered, before the answer is read.
    void Answered();
};
