/*
 * Runs the user session's requests against the trading server. Each Execute method builds a JSON
 * body, posts it through the inherited Post, parses the answer and fills the caller's record or
 * out-parameters. The overridden hooks decide what the user sees: network failures and server
 * errors are shown at once, except for the two transaction resources. Failures of those are
 * gathered into TTransactionRec, which the caller reports. The last network message is kept in
 * networkMessage_ so that Transaction can hand it back in the record.
 */
#include "net/user_client.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "net/alert_monitor.h"

TUserClient* UserClient = nullptr;

// Accepts the text only when characters 4 and 7 are dashes and the first ten form a valid date.
// The time is taken from characters 11 to 18 only when the text has at least 19 characters, with
// colons at 13 and 16. An absent or invalid time leaves midnight rather than a null result, and
// anything after character 19 is ignored.
QDateTime ParseServerDateTime(const QString& text) {
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-')) return QDateTime();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return QDateTime();
    QTime time(0, 0);
    if (text.size() >= 19 && text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':')) {
        const QTime t = QTime::fromString(text.mid(11, 8), QStringLiteral("hh:mm:ss"));
        if (t.isValid()) time = t;
    }
    return QDateTime(date, time);
}

// Registers for the profile action so that ActionExecute receives the server address.
TUserClient::TUserClient() {
    ClientName = QStringLiteral("UserClient");
    AddAction<TOnApplyProfile>();
}

// Only the profile action is handled: it rebuilds RootURL from the profile's host, port, path and
// scheme. Any other action returns false.
bool TUserClient::ActionExecute(TDAction* action) {
    if (auto* apply = As<TOnApplyProfile>(action)) {
        RootURL = MakeRootURL(apply->Host, apply->Port, apply->ServerPath, apply->Scheme);
        return true;
    }
    return false;
}

// The translated text, with the English sentence as the fallback.
QString TUserClient::LoginFailureMsg() const {
    return GetText(QStringLiteral("Consts"), QStringLiteral("LoginFailureMsg"),
                   QStringLiteral("Error logging on server."));
}

// Keeps only what follows the first ": (" marker, skipping the marker and the four characters
// after it, then trims. Trailing spaces are removed and a run of dots shrinks to one, so
// "failed..." becomes "failed.". Text without the marker is kept whole. The translated failure
// line and a blank line are put in front.
QString TUserClient::LoginErrorText(const QString& errorText) const {
    QString text = errorText;
    const int marker = text.indexOf(QLatin1String(": ("));
    if (marker >= 0) text = text.mid(marker + 3 + 4).trimmed();
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    while (text.endsWith(QLatin1String(".."))) text.chop(1);
    return LoginFailureMsg() + QStringLiteral("\n\n") + text;
}

// Logs with the context and the exception, then shows the same context with the exception's
// message. Every request method uses this in its catch except Transaction, which only logs.
void TUserClient::Failed(const QString& context, const std::exception& e) {
    ::LogError(context, e, LogSource);
    ShowError(context + QStringLiteral(": ") + ExceptionMessage(e));
}

// ---- hooks ----

void TUserClient::OnNetworkError(TNetErrorKind kind, int method, const QByteArray& body, const QString& resource,
                                 const QString& message) {
    // The base handling runs first. The text built here is stored in networkMessage_ even for
    // transactions, so Transaction can put it into the record's Error when the server gave no
    // error text. Example: a read timeout with message M becomes the read-timeout lead followed by
    // " (M)". A log-on failure also gets the failure line in front.
    TNetworkClient::OnNetworkError(kind, method, body, resource, message);
    // What happened in the user's language; the network library's own words follow for support.
    const QString lead = NetErrorLead(kind);
    const QString shown = lead.isEmpty() ? message : lead + QStringLiteral(" (") + message + QLatin1Char(')');
    networkMessage_ = shown;
    if (IsTransaction(resource)) return;  // reported once, with what it means for the transaction
    if (resource == QLatin1String("login"))
        ShowError(LoginFailureMsg() + QStringLiteral("\n\n") + shown);
    else
        ShowError(shown);
}

// Only the two timeouts and the socket error have a lead. Every other kind returns empty, which
// makes OnNetworkError show the library's message alone.
QString NetErrorLead(TNetErrorKind kind) {
    switch (kind) {
    case TNetErrorKind::ConnectTimeout:
        return GetText(QStringLiteral("Consts"), QStringLiteral("NetConnectTimeout"),
                       QStringLiteral("The trading server did not accept the connection in time."));
    case TNetErrorKind::ReadTimeout:
        return GetText(QStringLiteral("Consts"), QStringLiteral("NetReadTimeout"),
                       QStringLiteral("The trading server did not answer in time."));
    case TNetErrorKind::SocketError:
        return GetText(QStringLiteral("Consts"), QStringLiteral("NetUnreachable"),
                       QStringLiteral("The trading server can not be reached."));
    default: return QString();
    }
}

void TUserClient::OnError(const QString& resource, const QString& errorText) {
    // A log-off the server answers "no such session" finds the session already over: nothing to tell.
    if (resource == QLatin1String("logout") && LastErrorCode() == NoSessionCode) return;
    if (!IsTransaction(resource)) ShowError(errorText);
}

// The two resources whose failures the caller reports instead of this client.
bool TUserClient::IsTransaction(const QString& resource) {
    return resource == QLatin1String("exec") || resource == QLatin1String("beforeexec");
}

// The "ver" answer skips the base check entirely, so its raw text reaches ExecuteVer whatever it
// says. For a failed log-on that has error text, the text is rewritten through LoginErrorText
// before it is passed on.
bool TUserClient::CheckResponse(int method, const QString& resource, int& halt, QString& errorText,
                                const QByteArray& response) {
    if (resource == QLatin1String("ver")) return true;
    const bool ok = TNetworkClient::CheckResponse(method, resource, halt, errorText, response);
    if (!ok && resource == QLatin1String("login") && !errorText.isEmpty()) errorText = LoginErrorText(errorText);
    return ok;
}

// Metadata answers are not written to the log; at debug level only their size is logged. Every
// other resource uses the base logging.
void TUserClient::LogResponse(const QString& resource, const QByteArray& response) {
    if (resource == QLatin1String("metadata")) {
        if (LogLevel() >= llDebug)
            LogLine(Format(QStringLiteral(">> Response: metadata JSON, %d bytes"), {response.size()}), llDebug);
        return;
    }
    TNetworkClient::LogResponse(resource, response);
}

// Only halt value 1 is reported, and only when a monitor is attached.
void TUserClient::OnHalt(int, const QString&, int halt, const QString&) {
    if (halt == 1 && Monitor) Monitor->RegisterHalt(TAlertMonitor::akHalted);
}

// ---- requests ----

bool TUserClient::ExecuteLogin(TLoginRec& rec) {
    // The body carries the login, the password and the interface language, which is "English" when
    // there is no translator.
    try {
        TJson body = TJson::object();
        body["userid"] = ToStd(rec.Login);
        body["password"] = ToStd(rec.Password);
        body["language"] = ToStd(Translator ? Translator->Languages().Name() : QStringLiteral("English"));
        QByteArray request = MakeBody(body);
        QByteArray response;
        const bool sent = Post(QStringLiteral("login"), request, response);
        // The request bytes hold the password, so they are overwritten with zeros right after the
        // post, whether or not it succeeded.
        request.fill('\0');
        if (!sent) return false;
        const TJson json = ParseJson(response, QStringLiteral("Empty response on login request."));
        auto sid = json.find("sessionid");
        // A missing or non-integer session id gives -1 while the method still returns true, so the
        // caller must check SessionId.
        rec.SessionId = sid != json.end() && sid->is_number_integer() ? sid->get<int32_t>() : -1;
        rec.UserName = JsonString(json, "username");
        rec.MetadataVersion = JsonString(json, "metaversion");
        rec.FirmId = JsonString(json, "firmid");
        rec.UserType = JsonString(json, "usertype");
        rec.FirmType = JsonString(json, "firmtype");
        rec.TradeDate = ParseServerDateTime(JsonString(json, "tradedate"));
        rec.Version = JsonString(json, "version");
        rec.StartTime = JsonString(json, "starttime");
        return true;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("UserClient.ExecuteLogin error"), e);
        return false;
    }
}

// The session id is in-out: it becomes -1 only when the server answers result "1". Any other
// answer leaves it unchanged and still returns true. False means the post failed or the answer
// could not be parsed.
bool TUserClient::ExecuteLogout(int32_t& sessionId) {
    try {
        QByteArray response;
        if (!Post(QStringLiteral("logout"), SessionBody(sessionId), response)) return false;
        const TJson json = ParseJson(response, QStringLiteral("Empty response on logout request."));
        if (JsonString(json, "result") == QLatin1String("1")) sessionId = -1;
        return true;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("UserClient.ExecuteLogout error"), e);
        return false;
    }
}

// Returns true whenever an answer arrived, whether accepted or not. Any answer other than exactly
// "1" is shown as a warning and left in answer for the caller. The raw body is compared, so "1"
// with whitespace around it counts as refused.
bool TUserClient::ExecuteVer(int32_t sessionId, const QString& version, QString& answer) {
    try {
        answer.clear();
        TJson body = TJson::object();
        body["sessionid"] = sessionId;
        body["version"] = ToStd(version);
        QByteArray response;
        if (!Post(QStringLiteral("ver"), MakeBody(body), response)) return false;
        answer = QString::fromUtf8(response);
        if (answer != QLatin1String("1")) ShowMessage(TMessageKind::Warning, answer);
        return true;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("UserClient.ExecuteVer error"), e);
        return false;
    }
}

// CRLF becomes LF before the split, so both line-end conventions give the same lines. A trailing
// newline leaves an empty last line.
bool TUserClient::ExecuteMetadata(int32_t sessionId, QStringList& lines) {
    try {
        lines.clear();
        QByteArray response;
        if (!Post(QStringLiteral("metadata"), SessionBody(sessionId), response)) return false;
        QString text = QString::fromUtf8(response);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = text.split(QLatin1Char('\n'));
        return true;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("UserClient.ExecuteMetadata error"), e);
        return false;
    }
}

// Empty params ask for the whole table through "table" with ver 0; non-empty params use "read". A
// missing or non-array "records" throws. Single entries that are not objects with a string "r" are
// skipped silently.
bool TUserClient::LoadTableRecords(int32_t sessionId, const QString& name, const QString& params,
                                   QStringList& records) {
    try {
        records.clear();
        TJson body = TJson::object();
        body["sessionid"] = sessionId;
        body["name"] = ToStd(name);
        body["params"] = ToStd(params);
        const bool full = params.isEmpty();
        if (full) body["ver"] = 0;
        QByteArray response;
        if (!Post(full ? QStringLiteral("table") : QStringLiteral("read"), MakeBody(body), response)) return false;
        const TJson json = ParseJson(response, QStringLiteral("Empty response on table request."));
        auto it = json.find("records");
        if (it == json.end() || !it->is_array()) {
            throw Exception(QStringLiteral("Invalid format of JSON data of table \"%1\"").arg(name));
        }
        records.reserve(static_cast<qsizetype>(it->size()) + 3);
        for (const TJson& record : *it) {
            if (record.is_object() && record.contains("r") && record["r"].is_string())
                records << FromStd(record["r"].get<std::string>());
        }
        return true;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("UserClient.LoadTableRecords error"), e);
        return false;
    }
}

// A missing or non-integer code counts as 0, which is success; only a negative code fails. On
// failure the server's message is logged and shown as a warning. On success the selection and any
// message are logged.
bool TUserClient::ExecuteSelectBoards(int32_t sessionId, const QString& boards) {
    try {
        TJson body = TJson::object();
        body["sessionid"] = sessionId;
        body["boards"] = ToStd(boards);
        QByteArray response;
        if (!Post(QStringLiteral("boards"), MakeBody(body), response)) return false;
        const TJson json = ParseJson(response, QStringLiteral("Empty response on select boards request."));
        auto code = json.find("code");
        const int64_t value = code != json.end() && code->is_number_integer() ? code->get<int64_t>() : 0;
        const QString msg = JsonString(json, "msg");
        if (value < 0) {
            LogLine(msg, llWarning);
            ShowMessage(TMessageKind::Warning, msg);
            return false;
        }
        LogLine(Format(QStringLiteral("Select Boards: %s"), {boards}), llInfo);
        if (!msg.isEmpty()) LogLine(msg, llInfo);
        return true;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("UserClient.ExecuteSelectBoards error"), e);
        return false;
    }
}

// The shared body of both transaction requests. The record's outputs and networkMessage_ are reset
// first, so nothing from an earlier call carries into this one. Failures are never shown here;
// they are only logged and left in rec.
bool TUserClient::Transaction(const char* resource, const QString& context, const QString& emptyText, int32_t sessionId,
                              TTransactionRec& rec) {
    rec.Sent = rec.Halted = false;
    rec.Error.clear();
    rec.Result.clear();
    rec.Code = 0;
    networkMessage_.clear();
    try {
        TJson body = TJson::object();
        body["sessionid"] = sessionId;
        body["tranname"] = ToStd(rec.TranName);
        body["params"] = ToStd(rec.Params);
        body["sign"] = ToStd(rec.Sign);
        QByteArray response;
        // When the post fails, Sent and Halted say how far the request got. Error prefers the
        // server's error text over the network message stored by OnNetworkError.
        if (!Post(QString::fromLatin1(resource), MakeBody(body), response)) {
            rec.Sent = LastRequestSent();
            rec.Halted = LastHalt() > 0;
            rec.Error = !ErrorText.isEmpty() ? ErrorText : networkMessage_;
            return false;
        }
        rec.Sent = true;
        // From here Sent stays true even if the answer is then refused. A caller can therefore see
        // that the request reached the server while the method returns false with Error set.
        const TJson json = ParseJson(response, emptyText);
        rec.Result = JsonString(json, "result");
        auto code = json.find("code");
        // Without its code an answer says nothing about the outcome.
        if (code == json.end() || !code->is_number_integer())
            throw Exception(QStringLiteral("The answer to the transaction has no result code."));
        rec.Code = code->get<int32_t>();
        return true;
    } catch (const std::exception& e) {
        ::LogError(context, e, LogSource);
        // Only the message reaches the caller; unlike Failed, nothing is shown.
        rec.Error = ExceptionMessage(e);
        return false;
    }
}

// Posted to "exec", the one resource for which SendOnce returns true.
bool TUserClient::ExecuteTransaction(int32_t sessionId, TTransactionRec& rec) {
    return Transaction("exec", QStringLiteral("UserClient.ExecuteTransaction error"),
                       QStringLiteral("Empty response on transaction request."), sessionId, rec);
}

// The same flow against "beforeexec", for which SendOnce returns false.
bool TUserClient::ExecuteBeforeTransaction(int32_t sessionId, TTransactionRec& rec) {
    return Transaction("beforeexec", QStringLiteral("UserClient.ExecuteBeforeTransaction error"),
                       QStringLiteral("Empty response on before transaction request."), sessionId, rec);
}
