#include "logon_fixture.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/builder.h"
#include "core/json.h"
#include "core/log.h"
#include "data/trade_data.h"
#include "data/tables_refresh.h"
#include "net/profile.h"
#include "net/user.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void TLogonTest::SetUp() {
    StartServer();
    Builder().LogonUI = &ui;
    Builder().CreateStartServices();
    TNetwork* n = Profile->Networks().Selected();
    n->Host = "127.0.0.1";
    n->Port = static_cast<uint16_t>(port);
    Profile->SetLanguage("English");
    messages.Messages.clear();
    User->LogoffPause = 0;
}

void TLogonTest::TearDown() {
    if (User && User->IsLogged()) Builder().ExecuteLogout();
    Builder().FreeStartServices();
    Builder().ShowAlert();
    Builder().LogonUI = nullptr;
    server.reset();
}

void TLogonTest::StartServer(int requested) {
    ravo::sim::ServerOptions options;
    options.port = requested;
    options.exchange.terminalVersion = RAVO_TERMINAL_VERSION;
    server = std::make_unique<ravo::sim::Server>(options);
    server->start();
    port = server->port();
}

bool TLogonTest::LogOn() {
    return Builder().ExecuteLoginDlg() && User->IsLogged() && TradeData != nullptr;
}

void TLogonTest::LogOff() {
    Builder().ExecuteLogout();
}

void TLogonTest::Run(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

void TLogonTest::Settle(int quietMs, int limitMs) {
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    while (total.elapsed() < limitMs && quiet.elapsed() < quietMs) {
        Run(100);
        if (TradeData->TableList().RunningRefreshes() > 0 || (TablesRefresh && TablesRefresh->Running()))
            quiet.restart();
    }
}

QList<qint64> TLogonTest::ServerVersions(const QString& name, const QString& params) {
    const std::string answer = server->exchange().table(User->SessionId(), name.toStdString(), params.toStdString(), 0);
    const TJson json = TJson::parse(answer);
    QList<qint64> versions;
    for (const auto& r : json["records"]) {
        if (r["v"].get<qint64>() < 0) continue;  // the table is empty
        versions << r["v"].get<qint64>();
    }
    std::sort(versions.begin(), versions.end());
    return versions;
}

QList<qint64> TLogonTest::CacheVersions(const QString& name, const QString& params) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, params);
    if (!t) return {-1};
    TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
    ds->SetSQL(QStringLiteral("SELECT VER FROM %1 ORDER BY VER").arg(t->Alias()));
    ds->Open();
    QList<qint64> versions;
    while (ds->Next()) versions << ds->Value(0).toLongLong();
    ds->Close();
    CacheData->Reader()->DataSets().Remove(ds);
    return versions;
}

QString TLogonTest::LogText() {
    const QString file = LogFileName();
    CloseLog();
    const QString text = QString::fromUtf8(ReadFileBytes(file));
    OpenLog();
    return text;
}

void TLogonTest::ExpectCacheEqualsServer() {
    for (const TTableItemPtr& item : TradeData->TableList().Items()) {
        EXPECT_EQ(CacheVersions(item->Name, item->Params), ServerVersions(item->Name, item->Params))
            << item->Name.toStdString() << "|" << item->Params.toStdString();
    }
}
