// The road of a table row: server change, poll, refresh thread, writer queue, cache table, version stamp.

#include "app/builder.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "data/tables_refresh.h"
#include "data/trade_data.h"
#include "logon_fixture.h"
#include "net/user.h"

#include <QElapsedTimer>

namespace {
using LiveTables = TLogonTest;
}  // namespace

// The exchange trades at activity 400 for 4000 ms and then stops. Settle lets the pending
// refreshes drain before the cache is compared with the server row by row, and ALL_TRADES must
// have been refreshed at least once on the way.
TEST_F(LiveTables, CacheFollowsTheMarketRowForRow) {
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EXPECT_GT(TradeData->TableList().Count(), 10);
    EXPECT_FALSE(CacheVersions("MARKETS", "").isEmpty());
    EXPECT_FALSE(CacheVersions("SECURITIES", "").isEmpty());
    server->exchange().setActivity(400);
    Run(4000);
    server->exchange().setActivity(0);
    Settle();
    ExpectCacheEqualsServer();
    EXPECT_GT(TradeData->TableList().FindTable("ALL_TRADES", "")->Refreshes.load(), 0);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(LiveTables, LogoffDuringHeavyRefreshLeavesNoThread) {
    ASSERT_TRUE(LogOn());
    server->exchange().setActivity(3000);
    Run(2500);
    QElapsedTimer timer;
    timer.start();
    // The log-off comes while the exchange still runs at activity 3000. It must finish within 10
    // s, release both TradeData and CacheData, and leave no ERROR line in the log.
    LogOff();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(TradeData, nullptr);
    EXPECT_EQ(CacheData, nullptr);
    server->exchange().setActivity(0);
    const QString log = LogText();
    EXPECT_FALSE(log.contains("\tERROR\t")) << log.toStdString();
}

TEST_F(LiveTables, ServerGoneMidRefreshLosesNoRow) {
    ASSERT_TRUE(LogOn());
    server->exchange().setActivity(500);
    Run(1500);
    // The server drops every connection for a while in the middle of the refreshes, then answers again.
    ravo::sim::Fault drop;
    drop.kind = ravo::sim::FaultKind::Drop;
    server->addFault(drop);
    Run(1500);
    // Once the drop fault is cleared, the rows changed while connections were refused must still
    // reach the cache.
    server->clearFaults();
    Run(1500);
    server->exchange().setActivity(0);
    Settle();
    ExpectCacheEqualsServer();
}

TEST_F(LiveTables, ServerKilledAndRestartedMidRefreshLosesNoRow) {
    ASSERT_TRUE(LogOn());
    server->exchange().setActivity(500);
    Run(1500);
    // Every connection goes and new ones are refused until the server is back, with its market as it was.
    server->stop();
    Run(2500);
    server->start();
    ASSERT_EQ(server->port(), port);
    Run(2000);
    server->exchange().setActivity(0);
    Settle();
    ExpectCacheEqualsServer();
    // The outage does not end the session: the user is still logged on after the server comes
    // back.
    EXPECT_TRUE(User->IsLogged());
}

TEST_F(LiveTables, SameUserSameDayReusesTheCacheNoCacheRebuildsIt) {
    ASSERT_TRUE(LogOn());
    server->exchange().setActivity(300);
    Run(2000);
    server->exchange().setActivity(0);
    Settle();
    const int64_t allTrades = CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->Version();
    ASSERT_GT(allTrades, 0);
    const QString file = CacheData->FileName();
    LogOff();
    // This log holds only the first log-on's requests, so the second log-on's count of securities
    // requests can be compared with it.
    const QString securitiesBefore = LogText();

    ASSERT_TRUE(LogOn());
    EXPECT_EQ(CacheData->FileName(), file);
    // The second log-on reuses the same cache file, so the stamp does not go back, and the live
    // table's version must equal the cache's.
    EXPECT_GE(CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->Version(), allTrades) << "versions continue";
    EXPECT_EQ(TradeData->TableList().FindTable("ALL_TRADES", "")->Version(),
              CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->Version());
    const QString log = LogText();
    EXPECT_EQ(log.count("Resource: \"securities\""), securitiesBefore.count("Resource: \"securities\""))
        << "the securities are not loaded again";
    LogOff();

    // NoCache makes the third log-on rebuild the cache, and after Settle that rebuilt cache must
    // still match the server.
    ui.NoCache = true;
    ASSERT_TRUE(LogOn());
    EXPECT_LT(CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->Version(), allTrades + 1000000);
    Settle();
    ExpectCacheEqualsServer();
}
