/*
 * Sends HTTP requests through libcurl and turns each outcome into a response, an error text or one
 * of five failure kinds. Execute resets the last-request state and runs Perform for the transfer.
 * It then sorts the HTTP status, reads and checks the answer, and through virtual hooks lets
 * descendants check, assign, log and react to errors and halts. Logged bodies mask passwords,
 * session ids and secret transactions' parameters. Each client reuses one curl handle, and the
 * progress callback polls the atomic aborted_ flag to stop a transfer early.
 */
#include "net/network_client.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/quoted_value.h"

#include <curl/curl.h>

#include <QElapsedTimer>

#include <chrono>
#include <mutex>

namespace {

// A transport failure of one of the five kinds.
class ENetworkError : public Exception {
public:
    ENetworkError(TNetErrorKind kind, const QString& message) : Exception(message), kind(kind) {}
    TNetErrorKind kind;
};

void GlobalInit() {
    static std::once_flag once;
    // curl_global_init must run once per process before handles are made; call_once keeps
    // concurrent constructors from racing it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

}  // namespace

const char* NetErrorKindName(TNetErrorKind kind) {
    switch (kind) {
    case TNetErrorKind::ConnectTimeout: return "Connect Timeout";
    case TNetErrorKind::ReadTimeout: return "Read Timeout";
    case TNetErrorKind::SocketError: return "Socket Error";
    case TNetErrorKind::ServerError: return "Server Error";
    // Error, and any value not listed, gets the plain name "Error".
    default: return "Error";
    }
}

// The state that one transfer shares with its two curl callbacks; it lives on Perform's stack for
// the length of curl_easy_perform.
struct TNetworkClient::Transfer {
    CURL* curl = nullptr;
    QByteArray* out = nullptr;
    Clock::time_point lastActivity = Clock::now();
    // -1 matches no byte count, so the first progress call always counts as activity.
    curl_off_t lastBytes = -1;
    int32_t readTimeout = 0;
    const std::atomic<bool>* aborted = nullptr;
    bool idle = false;
    bool abortedByUser = false;

    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        // curl fails the transfer if fewer bytes are reported than it handed over, so the full
        // size is always returned.
        t->out->append(data, static_cast<qsizetype>(size * count));
        t->lastActivity = Clock::now();
        return size * count;
    }

    // The read time-out counts silence after the connection is made, not the whole transfer.
    static int Progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(self);
        // A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK; idle is what lets
        // Perform tell a read time-out from an abort.
        if (t->aborted->load()) {
            t->abortedByUser = true;
            return 1;
        }
        const Clock::time_point now = Clock::now();
        curl_off_t connected = 0;
        curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connected);
        // The silence clock restarts until the connection is made and whenever the byte count
        // moves; with readTimeout 30000, a link that stays silent for just over 30 seconds is cut.
        if (connected == 0 || dlnow + ulnow != t->lastBytes) {
            t->lastBytes = dlnow + ulnow;
            t->lastActivity = now;
            return 0;
        }
        if (std::chrono::duration_cast<std::chrono::milliseconds>(now - t->lastActivity).count() > t->readTimeout) {
            t->idle = true;
            return 1;
        }
        return 0;
    }
};

TNetworkClient::TNetworkClient() {
    GlobalInit();
    // curl_easy_init can return null; Perform then raises an error instead of using the handle.
    curl_ = curl_easy_init();
}

TNetworkClient::~TNetworkClient() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

QString& TNetworkClient::CaFile() {
    // Shared by all clients; when it is empty, curl keeps its default CA bundle.
    static QString file;
    return file;
}

// ---- helpers ----

TJson TNetworkClient::ParseJson(const QByteArray& text, const QString& message) {
    // Parsed without exceptions, so malformed text and a top level that is not an object both
    // raise the given message.
    TJson json = TJson::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw Exception(message);
    return json;
}

QByteArray TNetworkClient::MakeBody(const TJson& json) { return QByteArray::fromStdString(json.dump(-1, ' ', true)); }

QByteArray TNetworkClient::SessionBody(int32_t sessionId) {
    TJson body = TJson::object();
    body["sessionid"] = sessionId;
    return MakeBody(body);
}

QString TNetworkClient::MakeRootURL(const QString& host, uint16_t port, const QString& serverPath,
                                    const QString& scheme) {
    // Any scheme other than https, in any case, becomes http.
    const QString s = scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("https")
                                                                                       : QStringLiteral("http");
    return Format(QStringLiteral("%s://%s:%d/%s"), {s, host, port, serverPath.toLower()});
}

QString TNetworkClient::MaskSessionId(qint64 sessionId) {
    QString digits = QString::number(sessionId);
    // The sign is dropped, so negative ids are masked the same way; 123456789 gives "***89" and
    // 12345 gives "***".
    if (digits.startsWith(QLatin1Char('-'))) digits.remove(0, 1);
    // Two digits of a short id would give away too much of it.
    if (digits.size() < 6) return QStringLiteral("***");
    return QStringLiteral("***") + digits.right(2);
}

namespace {

// Passwords and session ids at any depth: an error answer may nest what it echoes.
void MaskSecrets(TJson& json) {
    if (json.is_array()) {
        for (auto& element : json) MaskSecrets(element);
        return;
    }
    if (!json.is_object()) return;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // Keys are matched exactly. A null "sessionid" stays null, a number keeps its last two
        // digits, and any other value becomes "***"; all other keys are searched further down.
        if (it.key() == "password") {
            it.value() = "***";
        } else if (it.key() == "sessionid") {
            if (it.value().is_number_integer())
                it.value() = ToStd(TNetworkClient::MaskSessionId(it.value().get<qint64>()));
            else if (!it.value().is_null())
                it.value() = "***";
        } else {
            MaskSecrets(it.value());
        }
    }
}

}  // namespace

QString TNetworkClient::MaskedText(const QString& resource, const QByteArray& text) {
    // A cheap text test comes first: a body naming none of the three keys is shown unparsed.
    const bool secret =
        text.contains("\"sessionid\"") || text.contains("\"password\"") || text.contains("\"tranname\"");
    if (!secret) return QString::fromUtf8(text);
    TJson json = TJson::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        // Not JSON: say nothing of it rather than risk a secret.
        return Format(QStringLiteral("(%d bytes, not shown)"), {text.size()});
    }
    MaskSecrets(json);
    // When IsSecretTransaction accepts the named transaction, its whole params value is replaced.
    if (json.contains("params") && json.contains("tranname") && json["tranname"].is_string() &&
        IsSecretTransaction(FromStd(json["tranname"].get<std::string>())))
        json["params"] = "***";
    (void)resource;
    return FromStd(json.dump());
}

void TNetworkClient::LogLine(const QString& text, TLogLevel level) const { Log(text, level, LogSource); }

// ---- the pipeline ----

void TNetworkClient::Perform(int method, const QString& resource, const QByteArray& body, QByteArray& received,
                             int& status) {
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) throw ENetworkError(TNetErrorKind::Error, QStringLiteral("The HTTP client could not be created."));
    // An aborted client fails at once, before any option is set or any byte is sent.
    if (aborted_) throw ENetworkError(TNetErrorKind::Error, QStringLiteral("Request aborted."));
    // Reset clears every option left by the last request, so each option below is set again on
    // every call.
    curl_easy_reset(curl);

    const QByteArray url = MakeURL(resource).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Redirects are not followed, and only http and https are allowed.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
    if (SendOnce(resource)) {
        // For resources that SendOnce names, a new connection is opened and not kept afterwards,
        // so the request never goes over a reused one.
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // Both the peer certificate and the host name are verified; 2 is the value that makes curl
    // check the name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = CaFile().toLocal8Bit();
    if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());

    curl_slist* headers = nullptr;
    auto header = [&headers](const char* name, const QString& value) {
        // An empty value leaves the header out.
        const QByteArray line = value.isEmpty() ? QByteArray(name) + ':' : QByteArray(name) + ": " + value.toUtf8();
        headers = curl_slist_append(headers, line.constData());
    };
    header("Accept", Accept);
    header("Accept-Language", AcceptLanguage);
    header("Content-Type", ContentType);
    header("Content-Encoding", ContentEncoding);
    // "Expect:" with no value stops curl from adding "Expect: 100-continue" to larger posts.
    header("Expect", QString());
    const QByteArray encoding = AcceptEncoding.toUtf8();
    // Lets curl ask for the listed encodings and decode the answer.
    if (!encoding.isEmpty()) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    if (method == hmPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl reads the body in place rather than copying it, so the body must outlive
        // curl_easy_perform; it is the caller's buffer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    Transfer transfer;
    transfer.curl = curl;
    transfer.out = &received;
    transfer.readTimeout = ReadTimeout;
    transfer.aborted = &aborted_;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // curl writes its detail text here on failure; the buffer is zeroed so that an empty first
    // byte means nothing was written.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = curl_easy_perform(curl);
    // The header list is detached from the handle before it is freed, so the handle keeps no
    // pointer to freed memory.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    curl_off_t uploaded = 0;
    long headerBytes = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &headerBytes);
    // True when the headers went out and the whole body was uploaded; a GET has an empty body, so
    // any headers sent are enough.
    lastSent_ = headerBytes > 0 && uploaded >= static_cast<curl_off_t>(body.size());

    long httpStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
    status = static_cast<int>(httpStatus);
    // On CURLE_OK even a status of 500 returns normally; Execute sorts the status.
    if (code == CURLE_OK) return;

    const QString detail = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    curl_off_t connected = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        // idle marks the read time-out that Progress detected; otherwise the abort flag stopped
        // the transfer.
        if (transfer.idle) throw ENetworkError(TNetErrorKind::ReadTimeout, QStringLiteral("Read timed out."));
        throw ENetworkError(TNetErrorKind::Error, QStringLiteral("Request aborted."));
    case CURLE_OPERATION_TIMEDOUT:
        // A zero connect time means the time-out struck before the connection was made.
        if (connected == 0) throw ENetworkError(TNetErrorKind::ConnectTimeout, QStringLiteral("Connect timed out."));
        throw ENetworkError(TNetErrorKind::ReadTimeout, QStringLiteral("Read timed out."));
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    // Failures of the link itself; together with the two time-outs, these are the kinds the
    // monitored client counts.
    case CURLE_SSL_CONNECT_ERROR: throw ENetworkError(TNetErrorKind::SocketError, detail);
    default: throw ENetworkError(TNetErrorKind::Error, detail);
    }
}

bool TNetworkClient::Execute(int method, const QString& resource, QByteArray& response, const QByteArray& body) {
    response.clear();
    QByteArray text;
    ErrorText.clear();
    // Stays -1 unless an error answer is parsed, which sets it to 0 or to the server's halt code;
    // only a positive value is a halt.
    int halt = -1;
    lastStatus_ = 0;
    lastKind_ = -1;
    lastSent_ = false;
    lastHalt_ = -1;
    lastErrorCode_ = 0;
    // A false BeforeExecute ends the call with nothing logged and no hook run.
    if (!BeforeExecute(method, resource, body)) return false;

    bool success = false;
    QElapsedTimer timer;
    timer.start();
    bool logged = false;
    // Step 9: logged in every case, also while an exception passes.
    auto finish = [&] {
        // Runs once, whichever path reaches it first.
        if (logged) return;
        logged = true;
        LogRequest(resource, body);
        LogTime(resource, timer.elapsed());
        LogResponse(resource, text);
        if (!ErrorText.isEmpty()) {
            LogError(resource, ErrorText);
            // OnError runs after the error has been logged; the monitored client reads the parsed
            // error code at this point.
            OnError(resource, ErrorText);
        }
        if (!success) {
            AfterExecute(method, resource, success, body);
            if (halt > 0) OnHalt(method, resource, halt, ErrorText);
        }
    };

    try {
        QByteArray received;
        int status = 0;
        try {
            Perform(method, resource, method == hmPost ? body : QByteArray(), received, status);
        } catch (const ENetworkError&) {
            throw;
        }
        lastStatus_ = status;
        if (status == 500) {
            text = received;
            // The body becomes the message that is logged and shown: masked like every logged body.
            throw ENetworkError(TNetErrorKind::ServerError, MaskedText(resource, received));
        }
        if (status < 200 || status > 299) {
            // Not an answer: its body is logged, never read as data.
            text = received;
            throw ENetworkError(TNetErrorKind::ServerError, Format(QStringLiteral("HTTP status %d."), {status}));
        }
        text = ReadResponse(received);
        // A false result leaves success false, with halt and ErrorText as the check left them, for
        // finish and OnHalt.
        const bool checked = CheckResponse(method, resource, halt, ErrorText, text);
        lastHalt_ = halt;
        // Only a checked answer reaches the caller; otherwise response is cleared after the try.
        if (checked) {
            AssignResponse(method, resource, response, text);
            success = true;
        }
        finish();
    } catch (const ENetworkError& e) {
        finish();
        lastKind_ = static_cast<int>(e.kind);
        // An abort is logged at debug level only and skips OnNetworkError, so the monitor never
        // counts it.
        if (aborted_) {
            // Stopped on purpose (log-off, shutdown): nothing went wrong.
            LogLine(QStringLiteral(">> Request aborted: \"") + resource + QLatin1Char('"'), llDebug);
            response.clear();
            return false;
        }
        OnNetworkError(e.kind, method, body, resource, e.Message());
        if (e.kind != TNetErrorKind::SocketError) {
            AfterExecute(method, resource, false, body);
            if (halt > 0) OnHalt(method, resource, halt, ErrorText);
        }
        response.clear();
        return false;
    } catch (const std::exception& e) {
        finish();
        lastKind_ = static_cast<int>(TNetErrorKind::Error);
        // Any other exception is reported as the plain Error kind, which the monitored client does
        // not count.
        OnNetworkError(TNetErrorKind::Error, method, body, resource, ExceptionMessage(e));
        AfterExecute(method, resource, false, body);
        if (halt > 0) OnHalt(method, resource, halt, ErrorText);
        response.clear();
        return false;
    }
    if (success) {
        AfterExecute(method, resource, true, body);
    } else {
        response.clear();
    }
    return success;
}

// ---- hooks ----

QString TNetworkClient::MakeURL(const QString& resource) {
    QString root = RootURL;
    while (root.endsWith(QLatin1Char('\\')) || root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root + QStringLiteral("/cs/") + resource;
}

bool TNetworkClient::BeforeExecute(int, const QString&, const QByteArray&) { return true; }

void TNetworkClient::AfterExecute(int, const QString&, bool, const QByteArray&) {
    // Above warning level, an empty line is logged after each request.
    if (LogLevel() > llWarning) LogLine(QString(), llNone);
}

void TNetworkClient::OnNetworkError(TNetErrorKind kind, int, const QByteArray&, const QString&,
                                    const QString& message) {
    LogLine(Format(QStringLiteral(">> %s: %s"), {QLatin1String(NetErrorKindName(kind)), message}), llError);
}

void TNetworkClient::LogRequest(const QString& resource, const QByteArray& body) {
    // Requests, times and responses are logged only at llDebug or above; errors are always logged.
    if (LogLevel() < llDebug) return;
    QString text = QStringLiteral("<< Resource: \"") + resource + QLatin1Char('"');
    if (!body.isEmpty()) text += QStringLiteral(" Request: \"") + MaskedText(resource, body) + QLatin1Char('"');
    LogLine(text, llDebug);
}

void TNetworkClient::LogTime(const QString&, qint64 milliseconds) {
    if (LogLevel() < llDebug) return;
    LogLine(Format(QStringLiteral("< %d msec >"), {milliseconds}), llDebug);
}

void TNetworkClient::LogResponse(const QString& resource, const QByteArray& response) {
    if (LogLevel() < llDebug) return;
    LogLine(QStringLiteral(">> Response: \"") + MaskedText(resource, response) + QLatin1Char('"'), llDebug);
}

void TNetworkClient::LogError(const QString&, const QString& errorText) {
    LogLine(QStringLiteral(">> Error: \"") + errorText + QLatin1Char('"'), llError);
}

void TNetworkClient::OnError(const QString&, const QString&) {}

QByteArray TNetworkClient::ReadResponse(const QByteArray& received) {
    const qsizetype zero = received.indexOf('\0');
    // A NUL ends the text: "ab\0cd" gives "ab".
    return zero < 0 ? received : received.left(zero);
}

bool TNetworkClient::CheckResponse(int, const QString&, int& halt, QString& errorText, const QByteArray& response) {
    // An answer is parsed for an error only if it holds "error":" with no space or starts with
    // {"halt":; any other non-empty text passes.
    if (response.contains("\"error\":\"") || response.startsWith("{\"halt\":")) {
        ParseError(response, errorText, halt);
    } else if (response.isEmpty()) {
        errorText = ClientName + QStringLiteral(".Execute: Received empty response");
    }
    // Fails on any error text or a positive halt; halt 0 or -1 with no text succeeds.
    return errorText.isEmpty() && halt <= 0;
}

void TNetworkClient::AssignResponse(int, const QString&, QByteArray& response, const QByteArray& text) {
    response = text;
}

void TNetworkClient::ParseError(const QByteArray& response, QString& errorText, int& halt) {
    try {
        const TJson json = ParseJson(response, QStringLiteral("Invalid JSON format."));
        errorText = JsonString(json, "error");
        // "(123) Session not found" sets the code to 123 and the text to "Session not found"; a
        // text without the prefix keeps code 0.
        if (errorText.startsWith(QLatin1Char('(')) && errorText.size() >= 5 && errorText[4] == QLatin1Char(')')) {
            lastErrorCode_ = errorText.mid(1, 3).toInt();
            int i = 5;
            while (i < errorText.size() && errorText[i] == QLatin1Char(' ')) ++i;
            errorText = errorText.mid(i);
        }
        auto it = json.find("halt");
        // A missing or non-integer "halt" counts as 0, meaning no halt.
        halt = it != json.end() && it->is_number_integer() ? it->get<int>() : 0;
        // A halt tells why in its own words: they reach the user, the log and the transaction log.
        if (halt > 0 && errorText.isEmpty()) errorText = JsonString(json, "msg");
    } catch (const std::exception& e) {
        // Raised again with the client's name in front of the parse message.
        throw Exception(ClientName + QStringLiteral(". Parse Response Error. ") + ExceptionMessage(e));
    }
}

// Does nothing here; the monitored client overrides it.
void TNetworkClient::OnHalt(int, const QString&, int, const QString&) {}
