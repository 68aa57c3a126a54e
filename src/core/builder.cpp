#include "core/builder.h"

#include "core/app_folders.h"
#include "core/debugger.h"
#include "core/dobject.h"
#include "core/log.h"
#include "core/translator.h"
#include "core/ui_facade.h"

TBuilder& Builder() {
    static TBuilder builder;
    return builder;
}

const char* ProgramVersion() {
    return RAVO_VERSION_TEXT;
}

void TBuilder::CreateStartServices() {
    TDObjectFactory& factory = ObjectFactory();
    AppFolders = factory.CreateObject<TAppFolders>().release();
    AppFolders->CreateFolders();
    OpenLog();
    Log(QStringLiteral("RAVO Quillet %1 started.").arg(QLatin1String(ProgramVersion())), llInfo);
    Debugger = factory.CreateObject<TDebugger>().release();
    Translator = factory.CreateObject<TTranslator>().release();
    UIFacade = factory.CreateObject<TUIFacade>().release();
    if (ShowMainWindow) ShowMainWindow();
}

void TBuilder::FreeStartServices() {
    OpenLog();  // back in the application folder
    FreeAndNil(Translator);
    FreeAndNil(UIFacade);
    FreeAndNil(AppFolders);
    FreeAndNil(Debugger);
    CloseLog();
}
