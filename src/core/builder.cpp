/*
 * Creates the global services in dependency order and frees them. The folders come first because
 * the log opens inside them. The alert monitor is only stopped at shutdown and is freed by
 * ShowAlert, after its message is shown.
 */
#include "core/builder.h"
#include "core/version.h"

#include "core/app_folders.h"
#include "core/debugger.h"
#include "core/dobject.h"
#include "core/log.h"
#include "core/translator.h"
#include "core/ui_facade.h"
#include "meta/access_manager.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/user.h"
#include "net/user_client.h"

TBuilder& Builder() {
    // Built on first call and shared by every caller.
    static TBuilder builder;
    return builder;
}


void TBuilder::CreateStartServices() {
    TDObjectFactory& factory = ObjectFactory();
    // Ownership passes to the global pointer; FreeStartServices frees it.
    AppFolders = factory.CreateObject<TAppFolders>().release();
    AppFolders->CreateFolders();
    OpenLog();
    Log(QStringLiteral("RAVO Quillet %1 started.").arg(QLatin1String(ProgramVersion())), llInfo);
    Debugger = factory.CreateObject<TDebugger>().release();
    Translator = factory.CreateObject<TTranslator>().release();
    UIFacade = factory.CreateObject<TUIFacade>().release();
    AlertMonitor = factory.CreateObject<TAlertMonitor>().release();
    AlertMonitor->HostName = [] {
        // Reads Profile at each call, so a call made before Profile is created returns an empty
        // host.
        return Profile && Profile->Networks().Selected() ? Profile->Networks().Selected()->Host : QString();
    };
    AlertMonitor->Start();
    UserClient = factory.CreateObject<TUserClient>().release();
    UserClient->Monitor = AlertMonitor;
    Profile = factory.CreateObject<TProfile>().release();
    Profile->Init();
    User = factory.CreateObject<TUser>().release();
    AccessManager = factory.CreateObject<TAccessManager>().release();
    AccessManager->Init();
    if (ShowMainWindow) ShowMainWindow();
}

void TBuilder::FreeStartServices() {
    OpenLog();  // back in the application folder
    // Stopped here but freed later in ShowAlert, so its message survives the other services.
    if (AlertMonitor) AlertMonitor->Stop();
    FreeAndNil(AccessManager);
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
    FreeAndNil(AlertMonitor);
}
