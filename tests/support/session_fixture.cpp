#include "support/session_fixture.h"

#include "core/app_folders.h"
#include "core/log.h"
#include "core/translator.h"
#include "core/ui_facade.h"
#include "core/version.h"
#include "meta/access_manager.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/user.h"
#include "net/user_client.h"

void TSessionTest::SetUp() {
    ravo::sim::ServerOptions options;
    options.exchange.terminalVersion = ProgramVersion();
    server = std::make_unique<ravo::sim::Server>(options);
    server->start();

    CloseLog();
    logFile = home.Path() + "/Debug.log";
    SetLogFileName(logFile);
    SetLogLevel(llDebug2);
    auto& f = ObjectFactory();
    AppFolders = f.CreateObject<TAppFolders>().release();
    AppFolders->CreateFolders();
    Translator = f.CreateObject<TTranslator>().release();
    UIFacade = f.CreateObject<TUIFacade>().release();
    UIFacade->ShellHandler = [this](uint8_t code) {
        if (code == TUIFacade::uiExit) ++exits;
        return true;
    };
    AlertMonitor = f.CreateObject<TAlertMonitor>().release();
    AlertMonitor->HostName = [] { return Profile->Networks().Selected()->Host; };
    UserClient = f.CreateObject<TUserClient>().release();
    UserClient->Monitor = AlertMonitor;
    Profile = f.CreateObject<TProfile>().release();
    Profile->Init();
    TNetwork* n = Profile->Networks().Selected();
    n->Host = "127.0.0.1";
    n->Port = static_cast<uint16_t>(server->port());
    Profile->SetLanguage("English");
    messages.Messages.clear();
    User = f.CreateObject<TUser>().release();
    User->LogoffPause = 1500;
    AccessManager = f.CreateObject<TAccessManager>().release();
    AccessManager->Init();
    ASSERT_TRUE(Profile->Apply());
}

void TSessionTest::TearDown() {
    if (User && User->IsLogged()) User->ExecuteLogout();
    FreeAndNil(AccessManager);
    FreeAndNil(User);
    FreeAndNil(Profile);
    FreeAndNil(UserClient);
    FreeAndNil(AlertMonitor);
    FreeAndNil(UIFacade);
    FreeAndNil(Translator);
    FreeAndNil(AppFolders);
    CloseLog();
    server.reset();
}

bool TSessionTest::LogOn(const QString& login, const QString& password) {
    User->SetLogin(login);
    User->SetPassword(password);
    return User->ExecuteLogin();
}

QString TSessionTest::LogText() {
    CloseLog();
    const QString text = QString::fromUtf8(ReadFileBytes(logFile));
    SetLogFileName(logFile);
    SetLogLevel(llDebug2);
    return text;
}
