// The initial load runs on its own thread: the main thread keeps serving its event loop, and the
// progress reaches it queued, in order, ending with the load.

#include "cache/cache_snapshot.h"
#include "core/events.h"
#include "data/trade_data.h"
#include "logon_fixture.h"
#include "support/stall_watchdog.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

using InitialLoad = TLogonTest;

struct TProgressListener : TDObject {
    TProgressListener() { AddAction<TOnInitialization>(); }
    bool ActionExecute(TDAction* a) override {
        if (auto* init = As<TOnInitialization>(a)) {
            steps.push_back(init->Progress);
            offMain += QThread::currentThread() != QCoreApplication::instance()->thread();
            loadRunning += TradeData && TradeData->Loading();
            return true;
        }
        return false;
    }
    std::vector<int> steps;
    int offMain = 0;
    int loadRunning = 0;
};

}  // namespace

TEST_F(InitialLoad, ProgressReachesTheMainThreadWhileTheTablesLoad) {
    auto listener = ObjectFactory().CreateObject<TProgressListener>();
    TStallWatchdog watchdog;
    watchdog.Start();
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    watchdog.Stop();
    EXPECT_EQ(listener->offMain, 0) << "subscribers are told on the main thread";
    EXPECT_GT(listener->loadRunning, 0) << "progress is shown while the load runs, not after it";
    EXPECT_GT(watchdog.Ticks(), 0) << "the event loop ran during the log-on";
    // The metadata's step, then the tables in order up to 100, and the end of the load (-1).
    std::vector<int> tables;
    for (int p : listener->steps)
        if (p > 0) tables.push_back(p);
    ASSERT_GT(tables.size(), 5u);
    EXPECT_TRUE(std::is_sorted(tables.begin(), tables.end()));
    EXPECT_EQ(tables.back(), 100);
    EXPECT_EQ(listener->steps.back(), -1);
    EXPECT_FALSE(TradeData->Loading());
}

TEST_F(InitialLoad, ATableThatCanNotBeWrittenEndsTheLoadNamingItAndStopsTheFetchAlreadyUnderWay) {
    // ALL_TRADES comes with a record no statement can be made of; TRADES, the next table, is
    // being fetched meanwhile and answers slowly.
    ravo::sim::Fault bad = ravo::sim::parseFault(
        R"(kind=reply,resource=table,table=ALL_TRADES,body={"name":"ALL_TRADES","params":"","ver":9,"records":[{"r":"x1y","v":9,"f":false}]})");
    server->addFault(bad);
    server->addFault(ravo::sim::parseFault("kind=delay,resource=table,table=TRADES,ms=1500"));
    EXPECT_FALSE(LogOn());
    const QString said = messages.Texts().join('\n');
    EXPECT_TRUE(said.contains("ALL_TRADES")) << said.toStdString();
    EXPECT_FALSE(TradeData && TradeData->Loading());
    EXPECT_FALSE(TradeData && TradeData->TableList().FindTable("TRADES", "")) << "the table fetched ahead was let go";
    EXPECT_EQ(TradeData ? TradeData->TableList().RunningRefreshes() : 0, 0);

    // The next log-on loads everything.
    server->clearFaults();
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EXPECT_GT(CacheVersions("TRADES", "").size(), 0);
}

TEST_F(InitialLoad, SecuritiesWrittenBesideTheOtherTablesAreStampedOnlyWhenWhole) {
    // The first load of SECURITIES has a connection of its own; a refused answer fails the load.
    server->addFault(ravo::sim::parseFault("kind=error500,resource=securities,count=1"));
    EXPECT_FALSE(LogOn());
    EXPECT_TRUE(messages.Texts().join('\n').contains("SECURITIES")) << messages.Texts().join('\n').toStdString();

    server->clearFaults();
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(CacheVersions("SECURITIES", ""), ServerVersions("SECURITIES", ""));
    const TCacheTableItem* securities = CacheSnapshot->Tables().FindTable("SECURITIES", "");
    ASSERT_NE(securities, nullptr);
    EXPECT_GT(securities->Version(), 0) << "stamped once its rows were in";
}
