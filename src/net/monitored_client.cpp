/*
 * Passes the network client's transport failures, halts and successes to an optional alert
 * monitor, each gated by its own Report flag.
 */
#include "net/monitored_client.h"

#include "net/alert_monitor.h"

void TMonitoredClient::OnNetworkError(TNetErrorKind kind, int method, const QByteArray& body, const QString& resource,
                                      const QString& message) {
    // The base logs the error first; only the three transport kinds are counted, so server errors
    // never raise the failure count.
    TNetworkClient::OnNetworkError(kind, method, body, resource, message);
    if (Monitor && ReportFailures &&
        (kind == TNetErrorKind::ConnectTimeout || kind == TNetErrorKind::ReadTimeout ||
         kind == TNetErrorKind::SocketError)) {
        Monitor->RegisterFailure(TAlertMonitor::akUnavailable);
    }
}

void TMonitoredClient::OnHalt(int, const QString&, int halt, const QString& errorText) {
    // Only halt code 1 ends the session.
    if (Monitor && ReportHalts && halt == 1) Monitor->RegisterHalt(TAlertMonitor::akHalted, errorText);
}

void TMonitoredClient::OnError(const QString& resource, const QString& errorText) {
    TNetworkClient::OnError(resource, errorText);
    // ParseError sets LastErrorCode from the "(nnn)" prefix of the error text before OnError runs.
    if (Monitor && ReportHalts && LastErrorCode() == NoSessionCode)
        Monitor->RegisterHalt(TAlertMonitor::akSessionLost, errorText);
}

void TMonitoredClient::Answered() {
    if (Monitor && ReportSuccess) Monitor->RegisterSuccess();
}
