#pragma once

// The user record: who is logged on, the session, the role and the selected
// boards, and the user events around log-on, log-off and the work mode.

#include "core/dobject.h"
#include "core/user_profile.h"

#include <QDateTime>
#include <QStringList>

class TRole;

class TUser : public TDObject, public IUserBoards {
public:
    TUser();
    ~TUser() override;

    // Ignored while logged on; kept trimmed and in upper case.
    void SetLogin(const QString& login);
    void SetPassword(const QString& password);
    bool IsLogged() const { return sessionId_ > 0 && !login_.isEmpty(); }

    bool ExecuteLogin();
    void ExecuteLogout();
    bool StartWorkMode();
    // The "ver" request: true when the server accepts this build.
    bool CheckVersion();
    // Sends the selection; on success it becomes the user's.
    bool ExecuteSelectBoards(const QString& boards);

    QString Boards() const { return boards_.join(QLatin1Char(',')); }
    void SetBoards(const QString& boards);
    QStringList SelectedBoards() const override { return boards_; }
    void SetSelectedBoards(const QStringList& boards) override { boards_ = boards; }

    int32_t SessionId() const { return sessionId_; }
    QString Login() const { return login_; }
    QString UserName() const { return userName_; }
    QString UserType() const { return userType_; }
    QString FirmId() const { return firmId_; }
    QString FirmType() const { return firmType_; }
    QString MetadataVersion() const { return metadataVersion_; }
    QString Version() const { return version_; }
    QString StartTime() const { return startTime_; }
    QDateTime TradeDate() const { return tradeDate_; }
    TRole* Role() const { return role_; }
    QString RoleName() const;
    // The role's name in the interface language (the id is RoleName).
    QString RoleCaption() const;
    QDateTime LogonMoment() const { return logonMoment_; }

    // Pause between a log-off and the next log-on (milliseconds).
    int32_t LogoffPause = 7000;
    // The version the "ver" request sends (the program's four numbers).
    QString ProgramVersion;

private:
    void Reset();
    // After a log-on answer that cannot stand: tell the server and forget the session.
    void AbandonSession();

    int32_t sessionId_ = 0;
    QString login_, password_;
    QString userName_, userType_, firmId_, firmType_, metadataVersion_, version_, startTime_;
    QDateTime tradeDate_;
    QStringList boards_;
    TRole* role_ = nullptr;
    QDateTime logonMoment_;
    qint64 lastLogoffTick_ = 0;
};

extern TUser* User;
