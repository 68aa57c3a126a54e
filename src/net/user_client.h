#pragma once

// The session client: every request of the user's session, errors shown to the user.

#include "net/network_client.h"

#include <QDateTime>
#include <QStringList>

class TAlertMonitor;

struct TLoginRec {
    QString Login;
    QString Password;
    int32_t SessionId = -1;
    QString UserName;
    QString UserType;
    QString FirmId;
    QString FirmType;
    QString MetadataVersion;
    QString Version;
    QString StartTime;
    QDateTime TradeDate;
};

struct TTransactionRec {
    QString TranName;
    QString Params;
    QString Sign;
    QString Result;
    int32_t Code = 0;
    // How a failed request ended; the executor reports it (the client shows nothing for these).
    bool Sent = false;    // the request reached the server whole
    bool Halted = false;  // the server answered with a halt
    QString Error;
};

// "yyyy-mm-dd" optionally followed by " hh:nn:ss"; an invalid text gives a null date-time.
QDateTime ParseServerDateTime(const QString& text);

// What a failed request means, in the user's language; empty for the kinds without a general meaning.
QString NetErrorLead(TNetErrorKind kind);

class TUserClient : public TNetworkClient {
public:
    TUserClient();
    bool ActionExecute(TDAction* action) override;

    bool ExecuteLogin(TLoginRec& rec);
    bool ExecuteLogout(int32_t& sessionId);
    // The answer text: "1" means accepted, anything else is shown.
    bool ExecuteVer(int32_t sessionId, const QString& version, QString& answer);
    bool ExecuteMetadata(int32_t sessionId, QStringList& lines);
    // "table" without parameters, "read" with them.
    bool LoadTableRecords(int32_t sessionId, const QString& name, const QString& params, QStringList& records);
    bool ExecuteSelectBoards(int32_t sessionId, const QString& boards);
    bool ExecuteTransaction(int32_t sessionId, TTransactionRec& rec);
    bool ExecuteBeforeTransaction(int32_t sessionId, TTransactionRec& rec);

    TAlertMonitor* Monitor = nullptr;
    QString LoginFailureMsg() const;
    // The rewrite of a log-on error text for the user.
    QString LoginErrorText(const QString& errorText) const;

protected:
    void OnNetworkError(TNetErrorKind kind, int method, const QByteArray& body, const QString& resource,
                        const QString& message) override;
    void OnError(const QString& resource, const QString& errorText) override;
    bool CheckResponse(int method, const QString& resource, int& halt, QString& errorText,
                       const QByteArray& response) override;
    void LogResponse(const QString& resource, const QByteArray& response) override;
    void OnHalt(int method, const QString& resource, int halt, const QString& errorText) override;
    bool SendOnce(const QString& resource) const override { return resource == QLatin1String("exec"); }

private:
    bool Transaction(const char* resource, const QString& context, const QString& emptyText, int32_t sessionId,
                     TTransactionRec& rec);
    void Failed(const QString& context, const std::exception& e);
    static bool IsTransaction(const QString& resource);
    QString networkMessage_;
};

extern TUserClient* UserClient;
