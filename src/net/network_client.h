#pragma once

// One request, one answer: the base of every client of the trading server.

#include "core/dobject.h"
#include "core/json_fwd.h"
#include "core/log.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

enum class TNetErrorKind : uint8_t { ConnectTimeout = 0, ReadTimeout = 1, SocketError = 2, ServerError = 3, Error = 4 };
const char* NetErrorKindName(TNetErrorKind kind);

enum THttpMethod : int { hmGet = 0, hmPost = 1 };

class TNetworkClient : public TDObject {
public:
    TNetworkClient();
    ~TNetworkClient() override;

    // True when the answer passed the checks; the response is then the answer's body.
    bool Execute(int method, const QString& resource, QByteArray& response, const QByteArray& body = QByteArray());
    bool Get(const QString& resource, QByteArray& response) { return Execute(hmGet, resource, response); }
    bool Post(const QString& resource, const QByteArray& body, QByteArray& response) {
        return Execute(hmPost, resource, response, body);
    }

    // The JSON object of an answer; raises the message when the text is not a JSON object.
    static TJson ParseJson(const QByteArray& text, const QString& message);
    // A request body: compact, every character outside ASCII escaped.
    static QByteArray MakeBody(const TJson& json);
    static QByteArray SessionBody(int32_t sessionId);
    // "http://host:port/path" with the path in lower case ("https" with scheme "https").
    static QString MakeRootURL(const QString& host, uint16_t port, const QString& serverPath,
                               const QString& scheme = QString());
    // A session id as the log shows it: "***" and its last two digits, or "***" alone below six digits.
    static QString MaskSessionId(qint64 sessionId);

    // Aborts the request under way (safe from any thread); later requests fail at once.
    void Abort() { aborted_ = true; }
    bool Aborted() const { return aborted_; }

    QString RootURL;
    QString Accept = QStringLiteral("application/json");
    QString AcceptEncoding = QStringLiteral("gzip");
    QString AcceptLanguage = QStringLiteral("ru-RU,ru;q=0.8,en-US;q=0.6,en;q=0.4");
    QString ContentType = QStringLiteral("application/json");
    QString ContentEncoding = QStringLiteral("application/json");
    int32_t ReadTimeout = 15000;
    int32_t ConnectTimeout = 5000;
    QString ErrorText;
    QString ClientName = QStringLiteral("NetworkClient");
    int32_t LogSource = -1;  // the log's source column; -1: the calling thread
    // Certificates to trust for "https" besides the system's (a PEM file); empty: the system's only.
    static QString& CaFile();

    // What the last request ended with (for tests and callers that need more than the Boolean).
    int LastHttpStatus() const { return lastStatus_; }
    int LastErrorKind() const { return lastKind_; }  // -1 when no transport error
    // Whether the last request reached the server whole: a failure after that leaves its effect unknown.
    bool LastRequestSent() const { return lastSent_; }
    // The halt code of the last answer; -1 when it had none.
    int LastHalt() const { return lastHalt_; }
    // The server's code of the last answer's error ("(102) ..."), 0 when it gave none.
    int LastErrorCode() const { return lastErrorCode_; }
    // The server's code for a session it does not know (expired, closed, or the server restarted).
    static constexpr int NoSessionCode = 102;

protected:
    virtual QString MakeURL(const QString& resource);
    // A request that must reach the server at most once: sent on a fresh connection, which the
    // HTTP library never sends again by itself when the answer is lost.
    virtual bool SendOnce(const QString& resource) const {
        (void)resource;
        return false;
    }
    virtual bool BeforeExecute(int method, const QString& resource, const QByteArray& body);
    virtual void AfterExecute(int method, const QString& resource, bool success, const QByteArray& body);
    virtual void OnNetworkError(TNetErrorKind kind, int method, const QByteArray& body, const QString& resource,
                                const QString& message);
    virtual void LogRequest(const QString& resource, const QByteArray& body);
    virtual void LogTime(const QString& resource, qint64 milliseconds);
    virtual void LogResponse(const QString& resource, const QByteArray& response);
    virtual void LogError(const QString& resource, const QString& errorText);
    virtual void OnError(const QString& resource, const QString& errorText);
    virtual QByteArray ReadResponse(const QByteArray& received);
    virtual bool CheckResponse(int method, const QString& resource, int& halt, QString& errorText,
                               const QByteArray& response);
    virtual void AssignResponse(int method, const QString& resource, QByteArray& response, const QByteArray& text);
    virtual void ParseError(const QByteArray& response, QString& errorText, int& halt);
    virtual void OnHalt(int method, const QString& resource, int halt, const QString& errorText);

    // The text of a body or answer with passwords and session ids masked.
    static QString MaskedText(const QString& resource, const QByteArray& text);
    void LogLine(const QString& text, TLogLevel level) const;

private:
    struct Transfer;
    void Perform(int method, const QString& resource, const QByteArray& body, QByteArray& received, int& status);

    void* curl_ = nullptr;
    std::atomic<bool> aborted_{false};
    int lastStatus_ = 0;
    int lastKind_ = -1;
    bool lastSent_ = false;
    int lastHalt_ = -1;
    int lastErrorCode_ = 0;
};
