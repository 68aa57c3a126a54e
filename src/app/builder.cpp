/*
 * Builds and tears down the application's services in stages around one user session. Start
 * services such as folders, log, profile, user, alert monitor and brokers live for the whole run.
 * Logon, data and work services are made only after ExecuteLoginDlg has a session from the server,
 * holds the user lock, passes the version check and starts signing. Services are global pointers
 * made through the object factory and freed with FreeAndNil, and teardown checks pointers before
 * use, so it can follow a log-on that stopped part way. Log-off, exit and session end go through
 * TWorkScope::RunOutside, so they wait for a log-on or load in progress, and the UI joins in
 * through optional hooks such as ShowWait, HideWait, StepHook and LogonUI.
 */
#include "app/builder.h"
#include "tables/table_broker.h"

#include "cache/cache_data.h"
#include "cache/cache_setup.h"
#include "core/app_folders.h"
#include "core/debugger.h"
#include "core/dobject.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/params.h"
#include "core/timer.h"
#include "core/translator.h"
#include "core/ui_facade.h"
#include "core/user_mutex.h"
#include "core/user_profile.h"
#include "core/version.h"
#include "core/work_scope.h"
#include "data/classifier.h"
#include "data/lookup_manager.h"
#include "data/security_currency.h"
#include "data/tables_refresh.h"
#include "data/trade_data.h"
#include "meta/access_manager.h"
#include "meta/metadata.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/select_boards_model.h"
#include "net/sys_time.h"
#include "net/user.h"
#include "net/user_client.h"
#include "trading/ecp_client.h"
#include "trading/trans_log.h"
#include "trading/transactions.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// The facade's three flows belong to the builder, which knows every service.
class TAppUIFacade : public TUIFacade {
public:
    // Each override forwards to the one builder that Builder() returns.
    bool DoExecuteLoginDlg() override { return Builder().ExecuteLoginDlg(); }
    bool ExecuteLogout() override { return Builder().ExecuteLogout(); }
    bool ExecuteExit() override { return Builder().ExecuteExit(); }
    bool ExecuteSessionEnded() override { return Builder().ExecuteSessionEnded(); }
};

// Text of the wait panel shown while connecting: the connecting and please-wait lines from the
// translator, joined by a CR LF break.
QString ConnectingText() {
    return GetText(QStringLiteral("Consts"), QStringLiteral("Connecting"), QStringLiteral("Connecting...")) +
           QStringLiteral("\r\n") +
           GetText(QStringLiteral("Consts"), QStringLiteral("PleaseWait"), QStringLiteral("Please Wait ..."));
}

// The lock name is a fixed prefix plus the profile's last user, so each user name gets its own
// lock, and the suffix is empty while Profile is null.
QString MutexName() { return QStringLiteral("RAVO Quillet.") + (Profile ? Profile->LastUser() : QString()); }

// After the user's lock was refused: one held on another host (a home shared between machines)
// is taken over once the user agrees, or was told to beforehand; any other refusal is shown.
bool TakeOverLock(TMutex& mutex, bool agreed) {
    // An empty OtherHost means the refusal did not come from another host's lock, so there is
    // nothing to take over.
    if (mutex.OtherHost().isEmpty()) {
        ShowError(mutex.LastError());
        return false;
    }
    const QString question =
        mutex.LastError() + QStringLiteral("\r\n\r\n") +
        GetText(QStringLiteral("Mutex"), QStringLiteral("TakeOver"),
                QStringLiteral("Take the lock over? Do so only when the terminal on that host has ended."));
    // When the log-on answers already agreed, the question is skipped.
    if (!agreed && !Confirm(question)) return false;
    if (mutex.TakeOver(MutexName())) return true;
    ShowError(mutex.LastError());
    return false;
}

}  // namespace

// A function-local static, so there is one builder for the whole run, made on the first call.
TBuilder& Builder() {
    static TBuilder builder;
    return builder;
}

// The folders are created before the log is opened. Profile is created after the alert monitor
// starts, which is why the monitor's HostName checks Profile for null.
void TBuilder::CreateStartServices() {
    TDObjectFactory& factory = ObjectFactory();
    AppFolders = factory.CreateObject<TAppFolders>().release();
    AppFolders->CreateFolders();
    OpenLog();
    Log(QStringLiteral("RAVO Quillet %1 started.").arg(QLatin1String(ProgramVersion())), llInfo);
    Debugger = factory.CreateObject<TDebugger>().release();
    Translator = factory.CreateObject<TTranslator>().release();
    UIFacade = factory.CreateObject<TAppUIFacade>().release();
    AlertMonitor = factory.CreateObject<TAlertMonitor>().release();
    // This is read each time the monitor asks, so it follows later network selections, and it
    // returns empty while no profile or network is selected.
    AlertMonitor->HostName = [] {
        return Profile && Profile->Networks().Selected() ? Profile->Networks().Selected()->Host : QString();
    };
    AlertMonitor->Start();
    UserClient = factory.CreateObject<TUserClient>().release();
    UserClient->Monitor = AlertMonitor;
    Profile = factory.CreateObject<TProfile>().release();
    Profile->Init();
    User = factory.CreateObject<TUser>().release();
    EcpClient = factory.CreateObject<TEcpClient>().release();
    AccessManager = factory.CreateObject<TAccessManager>().release();
    AccessManager->Init();
    TrdTablesBroker = factory.CreateObject<TTrdTablesBroker>().release();
    ScalarBroker = factory.CreateObject<TScalarBroker>().release();
    // The optional hook shows the main window only once every start service exists.
    if (ShowMainWindow) ShowMainWindow();
}

// Frees the start services roughly in reverse order of creation. AlertMonitor is only stopped
// here, because ShowAlert is what frees it.
void TBuilder::FreeStartServices() {
    OpenLog();  // back in the application folder
    if (AlertMonitor) AlertMonitor->Stop();
    FreeAndNil(ScalarBroker);
    FreeAndNil(TrdTablesBroker);
    FreeAndNil(AccessManager);
    FreeAndNil(EcpClient);
    FreeAndNil(Translator);
    FreeAndNil(UIFacade);
    FreeAndNil(User);
    FreeAndNil(Profile);
    FreeAndNil(UserClient);
    FreeAndNil(AppFolders);
    FreeAndNil(Debugger);
    CloseLog();
}

void TBuilder::ShowAlert() {
    if (AlertMonitor) AlertMonitor->ShowAlert();
    // After its alert is shown the monitor is gone, so later users such as ExecuteSessionEnded
    // must cope with a null AlertMonitor.
    FreeAndNil(AlertMonitor);
}

// A NoCache log-on deletes the stored user profile before Init, so the profile starts empty.
// SysTime reports to the same alert monitor as UserClient.
void TBuilder::CreateLogonServices() {
    OpenLog();  // now in the user's folder
    LogSeparator();
    if (Logon.TurnOnLogging) SetLogLevel(llDebug2);
    TDObjectFactory& factory = ObjectFactory();
    Timer = factory.CreateObject<TTimer>().release();
    SysTime = factory.CreateObject<TSysTime>().release();
    SysTime->Monitor = AlertMonitor;
    UserProfile = factory.CreateObject<TUserProfile>().release();
    if (Logon.NoCache) UserProfile->Delete();
    UserProfile->Init();
    Timer->SetEnabled(true);
    // A session the server ended before is over: the new one is watched afresh.
    if (AlertMonitor && AlertMonitor->Fired()) AlertMonitor->Reset();
}

// Each Step names a stage for StepHook. A false return leaves what was already made for the
// DoLogout that ExecuteLoginDlg then runs. TransLog is created and version-checked before the
// cache opens, but it is only initialised and replayed once the trade data has loaded.
bool TBuilder::CreateDataServices() {
    TDObjectFactory& factory = ObjectFactory();
    Step(QStringLiteral("MetaData"));
    MetaData = factory.CreateObject<TMetaData>().release();
    if (!MetaData->Init()) return false;
    LookupManager = factory.CreateObject<TLookupManager>().release();
    LookupManager->Load();
    TransLog = factory.CreateObject<TTransLog>().release();
    // A log of another user or an earlier trade date is never reloaded.
    if (!TransLog->CheckVersion()) TransLog->Delete();
    TCacheOpenOptions cache;
    cache.NoCache = Logon.NoCache;
    Step(QStringLiteral("CacheData"));
    if (!OpenCache(cache)) return false;
    SecurityCurrency = factory.CreateObject<TSecurityCurrency>().release();
    SecurityCurrency->Init();
    Step(QStringLiteral("TradeData"));
    TradeData = factory.CreateObject<TTradeData>().release();
    if (!WaitForInitialLoad()) return false;
    Step(QStringLiteral("TransLog"));
    TransLog->Init();
    TransLog->Replay();
    ExecuteChangeLanguage();
    TablesRefresh = factory.CreateObject<TTablesRefresh>().release();
    Step(QStringLiteral("Classifier"));
    Classifier = factory.CreateObject<TClassifier>().release();
    if (!Classifier->Init()) return false;
    // The scalar broker starts only once all data is loaded, and FreeLogonServices stops it.
    ScalarBroker->Start();
    return true;
}

void TBuilder::CreateWorkServices() {
    Params = ObjectFactory().CreateObject<TParams>().release();
    Params->Init();
}

// The user lock is released first. TransLog is folded before it is freed, and TradeData is freed
// before MetaData and the cache are closed.
void TBuilder::FreeLogonServices() {
    UserMutex().Release();
    FreeAndNil(LookupManager);
    FreeAndNil(Timer);
    FreeAndNil(SysTime);
    if (EcpClient) EcpClient->Done();
    FreeAndNil(UserProfile);
    if (TransLog) TransLog->Fold();
    FreeAndNil(TransLog);
    FreeAndNil(TablesRefresh);
    FreeAndNil(TradeData);  // its refresh threads are joined here
    if (ScalarBroker) ScalarBroker->Stop();
    FreeAndNil(MetaData);
    CloseCache();
    FreeAndNil(Classifier);
    FreeAndNil(Params);
    FreeAndNil(SecurityCurrency);
    OpenLog();  // back in the application folder
}

// The timer is stopped before the same teardown that log-off uses.
void TBuilder::StopLogonServices() {
    if (Timer) Timer->SetEnabled(false);
    FreeLogonServices();
}

// Returns false when the dialog is cancelled, the profile cannot be applied, the lock is not
// taken, the login is refused or an exception is thrown. Otherwise it returns true, even when the
// log-on ends in DoLogout. The locked flag tells the catch whether a log-off is owed.
bool TBuilder::ExecuteLoginDlg() {
    bool locked = false;
    try {
        if (User->IsLogged()) throw Exception(QStringLiteral("User is logged."));
        if (!LogonUI) throw Exception(QStringLiteral("There is no log-on dialog."));
        TLogonAnswers answers;
        answers.Login = Profile->LastUser();
        if (!LogonUI->AskLogon(answers)) return false;
        // A log-off or exit asked for from now on waits until the log-on has ended.
        TWorkScope scope;
        Logon = answers;
        TAppFolders::CheckLogin(answers.Login);
        if (!answers.NetworkId.isEmpty()) {
            if (TNetwork* n = Profile->Networks().FindByIdentifier(answers.NetworkId)) Profile->Networks().Select(n);
        }
        Profile->NoCache = answers.NoCache;
        Profile->NoLayout = answers.NoLayout;
        Profile->TurnOnLogging = answers.TurnOnLogging;
        // For example, a login of " ann " is stored as "ANN", and that then names the user lock.
        Profile->SetLastUser(answers.Login.trimmed().toUpper());
        User->SetLogin(answers.Login);
        User->SetPassword(answers.Password);
        // The password characters are overwritten in place, and the copy kept in Logon is cleared,
        // once User holds the password.
        answers.Password.fill(QLatin1Char('\0'));
        Logon.Password.clear();

        {
            TWaitPanel wait(*this, ConnectingText());
            if (!Profile->Apply()) return false;
        }
        // One terminal per user on this machine.
        TMutex& mutex = UserMutex();
        // A refused lock goes to TakeOverLock, and it ends the log-on unless the lock is taken
        // over.
        if (!mutex.Acquire(MutexName()) && !TakeOverLock(mutex, answers.TakeOverLock)) return false;
        locked = true;
        bool loggedIn = false;
        {
            TWaitPanel wait(*this, ConnectingText());
            loggedIn = User->ExecuteLogin();
        }
        // No DoLogout follows a refused login, so the lock is released here.
        if (!loggedIn) {
            mutex.Release();
            return false;
        }
        // An empty server version skips this check. If the versions differ and the user chooses
        // log-off, the session is closed, but true is still returned.
        if (!User->Version().isEmpty() && User->Version() != QLatin1String(ProgramVersion())) {
            if (LogonUI->AskUpdate(User->Version()) == ILogonUI::uaLogOff) {
                DoLogout();
                return true;
            }
        }
        const bool versionOk = User->CheckVersion();
        // Signing that cannot start ends the log-on: nothing may go out unsigned.
        if (versionOk && User->Role() && EcpClient->Init()) {
            Step(QStringLiteral("LogonServices"));
            CreateLogonServices();
            Step(QStringLiteral("SelectBoards"));
            // A false from SelectBoards, such as a cancelled board dialog, ends in DoLogout like
            // any failed data stage.
            if (SelectBoards() && CreateDataServices()) {
                Step(QStringLiteral("WorkMode"));
                User->StartWorkMode();
                CreateWorkServices();
                return true;
            }
        }
        DoLogout();
        return true;
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UIFacade.DoExecuteLoginDlg"), e);
        ShowError(ExceptionMessage(e));
        // Whatever failed after the server granted the session: log off, free what was made and
        // release the lock, so the next log-on starts clean.
        if (locked) {
            try {
                DoLogout();
            } catch (const std::exception& again) {
                LogError(QStringLiteral("UIFacade.DoExecuteLoginDlg error"), again);
                UserMutex().Release();
            }
        }
        return false;
    }
}

bool TBuilder::WaitForInitialLoad() {
    // The tables load on their own thread; the main thread serves its event loop meanwhile, so
    // the progress shows and the screen stays alive. A log-off or exit asked for meanwhile waits
    // for the log-on's end (its work scope).
    bool ok = false, finished = false;
    TWaitPanel wait(*this, QString());
    QEventLoop loop;
    // If StartInit calls back before it returns, finished is already true and exec is skipped.
    // Otherwise loop.quit ends exec once the result has been stored.
    TradeData->StartInit([&](bool result) {
        ok = result;
        finished = true;
        loop.quit();
    });
    if (!finished) loop.exec();
    return ok;
}

bool TBuilder::SelectBoards() {
    // The model lives only for the dialog and is freed when the method returns.
    auto model = ObjectFactory().CreateObject<TSelectBoardsModel>();
    return LogonUI->AskBoards(*model);
}

void TBuilder::Step(const QString& name) {
    if (StepHook) StepHook(name);
}

bool TBuilder::ExecuteLogout() {
    // Asked for inside a load or a writer's step: after it.
    TWorkScope::RunOutside([this] { DoLogout(); });
    return true;
}

void TBuilder::DoLogout() {
    // The server log-out happens only for a logged-in user, but the logon services are freed
    // either way.
    if (User && User->IsLogged()) User->ExecuteLogout();
    FreeLogonServices();
}

bool TBuilder::ExecuteExit() {
    TWorkScope::RunOutside([this] { DoExit(); });
    return true;
}

bool TBuilder::ExecuteSessionEnded() {
    // Without an OnSessionEnded hook, a session ended by the server is handled as an exit. With
    // the hook, the reason is the alert text, which is empty once ShowAlert has freed the monitor.
    if (!OnSessionEnded) return ExecuteExit();
    TWorkScope::RunOutside([this] {
        const QString reason = AlertMonitor ? AlertMonitor->AlertText() : QString();
        if (OnSessionEnded) OnSessionEnded(reason);
    });
    return true;
}

// ShowWait runs on construction and HideWait on destruction, both only if set, so the panel hides
// even when a return or exception leaves the block.
TBuilder::TWaitPanel::TWaitPanel(TBuilder& builder, const QString& text) : builder_(builder) {
    if (builder_.ShowWait) builder_.ShowWait(text);
}

TBuilder::TWaitPanel::~TWaitPanel() {
    if (builder_.HideWait) builder_.HideWait();
}

// Teardown errors are only logged, so QCoreApplication::quit still runs and the application ends.
void TBuilder::DoExit() {
    try {
        if (Timer) Timer->SetEnabled(false);
        if (CloseMainWindow) CloseMainWindow();
        if (User && User->IsLogged()) User->ExecuteLogout();
        StopLogonServices();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UIFacade.ExecuteExit error"), e);
    }
    QCoreApplication::quit();
}
