/*
 * Four clients on TMonitoredClient each send one request and reduce the answer to plain data. The
 * securities and bridge-client answers become text lines through SplitAnswerLines, the currency
 * answer becomes a code map through ParseLines, and the changed-tables JSON array becomes a list
 * of keys. Constructors only set per-client options. Each request method catches its own
 * exceptions and logs them, and only LoadRecords also shows the error.
 */
#include "net/reference_clients.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"

// Example: "a CR LF b CR LF" becomes "a LF b LF" and splits into a, b and one empty piece, and
// that empty piece is dropped. Only one final empty piece goes, so "a LF LF" keeps an empty second
// line.
QStringList SplitAnswerLines(const QByteArray& answer) {
    if (answer.isEmpty()) return {};
    QString text = QString::fromUtf8(answer);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// ---- securities ----

TSecuritiesClient::TSecuritiesClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("SecuritiesClient");
    Accept = QStringLiteral("text/plain");
}

// Logs only the answer's size, at debug level.
void TSecuritiesClient::LogResponse(const QString&, const QByteArray& response) {
    if (LogLevel() >= llDebug)
        LogLine(Format(QStringLiteral(">> Response: Securities records, %d bytes"), {response.size()}), llDebug);
}

// False when the post fails, the answer has no lines, or an exception is raised. Lines is assigned
// only after a successful post, so on failure it keeps what the caller passed.
bool TSecuritiesClient::LoadRecords(int32_t sessionId, QStringList& lines) {
    try {
        QByteArray response;
        if (!Post(QStringLiteral("securities"), SessionBody(sessionId), response)) return false;
        Answered();
        lines = SplitAnswerLines(response);
        return !lines.isEmpty();
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("SecuritiesClient.LoadRecords error"), e, LogSource);
        ShowError(QStringLiteral("SecuritiesClient.LoadRecords error: ") + ExceptionMessage(e));
        return false;
    }
}

// ---- settlement currencies ----

TSecCurrencyClient::TSecCurrencyClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("SecCurrencyClient");
    ReportSuccess = false;
}

// Each line is split at its first '=', both sides are trimmed, and the value is cut to three
// characters, so "ABC = USDX" maps ABC to USD. Lines without '=' or with an empty side are
// skipped, and a repeated name keeps its last value because insert replaces it.
void TSecCurrencyClient::ParseLines(const QString& text, QHash<QString, QString>& map) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : normal.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (name.isEmpty() || value.isEmpty()) continue;
        map.insert(name, value.left(3));
    }
}

// Entries merge into the caller's map, which is never cleared. Errors are only logged, so a failed
// refresh leaves the map as it was.
void TSecCurrencyClient::ExecuteRefresh(int32_t sessionId, QHash<QString, QString>& map) {
    try {
        QByteArray response;
        if (!Post(QStringLiteral("seccurr"), SessionBody(sessionId), response)) return;
        ParseLines(QString::fromUtf8(response), map);
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("TSecCurrencyClient.ExecuteRefresh error"), e, LogSource);
    }
}

// ---- bridge clients ----

TBridgeUsersRefreshClient::TBridgeUsersRefreshClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("TableRefreshClient");
    ConnectTimeout = 2000;
}

// Lines are cleared first, so a failure leaves them empty. Unlike LoadRecords, an answer with no
// lines still counts as success.
bool TBridgeUsersRefreshClient::ExecuteRefresh(int32_t sessionId, QStringList& lines) {
    try {
        lines.clear();
        QByteArray response;
        if (!Post(QStringLiteral("bridgetable"), SessionBody(sessionId), response)) return false;
        Answered();
        lines = SplitAnswerLines(response);
        return true;
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("TBridgeUsersRefreshClient.ExecuteRefresh error"), e, LogSource);
        return false;
    }
}

// ---- changed tables ----

TTablesRefreshClient::TTablesRefreshClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("TablesRefreshClient");
    ConnectTimeout = 2000;
}

// An empty request returns false without sending anything. An empty or unparseable answer raises
// and ends as false. A valid answer that is not an array succeeds with no keys, and non-string
// array elements are skipped.
bool TTablesRefreshClient::ExecuteRefresh(const QByteArray& request, QStringList& changed) {
    try {
        changed.clear();
        if (request.isEmpty()) return false;
        QByteArray response;
        if (!Post(QStringLiteral("refresh"), request, response)) return false;
        Answered();
        if (response.isEmpty()) throw Exception(QStringLiteral("Empty response on tables refresh request."));
        const TJson json = TJson::parse(response.constBegin(), response.constEnd(), nullptr, false);
        if (json.is_discarded()) throw Exception(QStringLiteral("Invalid JSON format."));
        if (!json.is_array()) return true;  // nothing to refresh
        for (const TJson& key : json)
            if (key.is_string()) changed << FromStd(key.get<std::string>());
        return true;
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("TablesRefreshClient.ExecuteRefresh error"), e, LogSource);
        return false;
    }
}
