/*
 * Holds the user's session. ExecuteLogin sends the login and password through UserClient and keeps
 * the answered fields and the derived role; ExecuteLogout and AbandonSession close the session,
 * and Reset clears its fields. Publish's result lets subscribers refuse login, logout and work
 * mode, and a login refused at TOnUserLoggedIn is rolled back. Password strings are zero-filled
 * before clearing, and a new login first waits out LogoffPause since the last logoff.
 */
#include "net/user.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/version.h"
#include "net/network_client.h"
#include "net/profile.h"
#include "net/role_deriver.h"
#include "net/user_client.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

TUser* User = nullptr;
IRoleDeriver* RoleDeriver = nullptr;

namespace {

// Milliseconds on a clock that never goes back; never 0.
qint64 Tick() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // The +1 keeps every tick distinct from 0, which lastLogoffTick_ uses to mean that no logoff
    // was recorded.
    return clock.elapsed() + 1;
}

void Wipe(QString& secret) {
    secret.fill(QLatin1Char('\0'));
    secret.clear();
}

}  // namespace

// Registers itself as UserBoards; the destructor clears that global only if it still points here.
TUser::TUser() : ProgramVersion(QString::fromLatin1(::ProgramVersion())) { UserBoards = this; }

TUser::~TUser() {
    if (UserBoards == this) UserBoards = nullptr;
    Wipe(password_);
}

void TUser::SetLogin(const QString& login) {
    if (IsLogged()) return;
    login_ = login.trimmed().toUpper();
}

void TUser::SetPassword(const QString& password) { password_ = password; }

QString TUser::RoleName() const { return role_ && RoleDeriver ? RoleDeriver->RoleName(role_) : QString(); }

QString TUser::RoleCaption() const { return role_ && RoleDeriver ? RoleDeriver->RoleCaption(role_) : QString(); }

void TUser::SetBoards(const QString& boards) {
    // Example: "B1,,B2 " gives B1 and B2, since the split drops empty items and the rest are
    // trimmed.
    boards_ = boards.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& b : boards_) b = b.trimmed();
}

// login_ and lastLogoffTick_ are kept, so the login name and the logoff pause survive a reset.
void TUser::Reset() {
    sessionId_ = 0;
    Wipe(password_);
    userName_.clear();
    userType_.clear();
    firmId_.clear();
    firmType_.clear();
    metadataVersion_.clear();
    version_.clear();
    startTime_.clear();
    tradeDate_ = QDateTime();
    boards_.clear();
    role_ = nullptr;
    logonMoment_ = QDateTime();
}

void TUser::AbandonSession() {
    // The server logout is tried only for a positive session id, its result is ignored, and the
    // local state is reset either way.
    if (sessionId_ > 0 && UserClient) {
        int32_t id = sessionId_;
        UserClient->ExecuteLogout(id);  // best effort
    }
    Reset();
}

bool TUser::ExecuteLogin() {
    try {
        if (IsLogged()) return false;
        if (!Publish<TOnUserConnecting>()) return false;
        if (!UserClient) throw Exception(QStringLiteral("The session client does not exist."));

        if (lastLogoffTick_ > 0) {
            const qint64 waited = Tick() - lastLogoffTick_;
            // Example: if LogoffPause were 2000 and 500 ms had passed since logoff, the calling
            // thread sleeps 1500 ms before sending.
            if (waited < LogoffPause) QThread::msleep(static_cast<unsigned long>(LogoffPause - waited));
        }

        TLoginRec rec;
        rec.Login = login_;
        rec.Password = password_;
        const bool answered = UserClient->ExecuteLogin(rec);
        Wipe(rec.Password);
        // Both copies of the password are wiped right after the request, whatever its outcome.
        Wipe(password_);  // sent: no longer needed

        bool success = false;
        if (answered && rec.SessionId > 0) {
            sessionId_ = rec.SessionId;
            userName_ = rec.UserName;
            userType_ = rec.UserType;
            firmId_ = rec.FirmId;
            firmType_ = rec.FirmType;
            metadataVersion_ = rec.MetadataVersion;
            version_ = rec.Version;
            startTime_ = rec.StartTime;
            tradeDate_ = rec.TradeDate;
            // The role key is the firm type directly followed by the user type. Without
            // RoleDeriver the role stays null, so the login fails after the error is logged.
            role_ = RoleDeriver ? RoleDeriver->DeriveRole(firmType_ + userType_) : nullptr;
            if (!RoleDeriver) {
                LogError(QStringLiteral("User.ExecuteLogin"),
                         Exception(QStringLiteral("No access manager to derive the role.")));
            }
            logonMoment_ = QDateTime::currentDateTime();
            lastLogoffTick_ = 0;
            success = role_ != nullptr;
        }

        if (success) {
            LogFmt(QStringLiteral("UserLogged. Login: %s, Name: %s, FirmID: %s, Role: %s, MetaVersion: %s, "
                                  "UpdateVersion: %s, SessionID: %s, TradeDate: %s, Version: %s"),
                   {login_, userName_, firmId_, RoleName(), metadataVersion_, version_,
                    TNetworkClient::MaskSessionId(sessionId_), tradeDate_.toString(QStringLiteral("dd.MM.yyyy")),
                    version_},
                   LogSourceAuto, llInfo);
            if (Profile && Profile->Networks().Selected()) Profile->Networks().Selected()->AddUser(login_);
            const int32_t id = sessionId_;
            // A subscriber refusing TOnUserLoggedIn turns the login into a failure, which logs out
            // of the server below.
            success = Publish<TOnUserLoggedIn>([&](TOnUserLoggedIn& e) {
                e.SessionId = id;
                e.Login = login_;
                e.MetadataVersion = metadataVersion_;
                e.UpdateVersion = version_;
                e.TradeDate = tradeDate_;
                e.Boards = Boards();
            });
        }
        if (!success) {
            AbandonSession();
            Publish<TOnUserLoggedOut>();
        }
        return success;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("User.ExecuteLogin"), e);
        ShowError(ExceptionMessage(e));
        AbandonSession();
        return false;
    }
}

void TUser::ExecuteLogout() {
    try {
        if (!IsLogged()) return;
        if (!Publish<TOnUserDisconnecting>()) return;
        int32_t id = sessionId_;
        const bool answered = UserClient && UserClient->ExecuteLogout(id);
        // The session is closed locally even when the server gives no answer or leaves the id
        // positive; only a warning records it.
        if (!answered || id > 0) {
            Log(QStringLiteral("The server did not confirm the log-off; the session is closed here all the same."),
                llWarning);
        }
        Reset();
        // Taken after Reset so the next ExecuteLogin can wait out LogoffPause.
        lastLogoffTick_ = Tick();
        Publish<TOnUserLoggedOut>();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("User.ExecuteLogout error"), e);
        ShowError(ExceptionMessage(e));
    }
}

bool TUser::StartWorkMode() {
    if (!IsLogged()) return false;
    if (!Publish<TOnBeginingWork>()) return false;
    Log(QStringLiteral("Starting Work Mode."), llInfo);
    return true;
}

bool TUser::CheckVersion() {
    if (!IsLogged() || !UserClient) return false;
    QString answer;
    // The version counts as accepted only when the server answers exactly "1".
    return UserClient->ExecuteVer(sessionId_, ProgramVersion, answer) && answer == QLatin1String("1");
}

bool TUser::ExecuteSelectBoards(const QString& boards) {
    if (!IsLogged() || !UserClient) return false;
    if (!UserClient->ExecuteSelectBoards(sessionId_, boards)) return false;
    SetBoards(boards);
    return true;
}
