// The cache holds the server's rows value by value, NULLs included, whatever the server's table
// layout and whatever write failed on the way.

#include "app/builder.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "data/tables_refresh.h"
#include "data/trade_data.h"
#include "logon_fixture.h"
#include "net/profile.h"
#include "net/user.h"
#include "ravosim/exchange.h"
#include "ravosim/server.h"

namespace {

class CacheIntegrity : public TLogonTest {
protected:
    void TearDown() override {
        if (CacheData && CacheData->Writer()) CacheData->Writer()->TestHook = nullptr;
        TLogonTest::TearDown();
    }
};

}  // namespace

TEST_F(CacheIntegrity, EveryTableEqualsTheServerValueByValue) {
    ui.Boards = {"EQBR", "EQN2", "REPO"};
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    // The first load of SECURITIES received "null" in dates, numbers and one-character codes.
    ExpectRowsEqualServer("SECURITIES", "");
    server->exchange().setActivity(400);
    Run(3000);
    server->exchange().setActivity(0);
    Settle();
    ExpectWholeCacheEqualsServer();
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(CacheIntegrity, ARowThatFailsOnceWhileItsTableRefreshesIsFetchedAgain) {
    ASSERT_TRUE(LogOn());
    // The first ALL_TRADES row written after the market starts fails once, on the database.
    int spoiled = 0;
    CacheData->Writer()->TestHook = [&](TScript& s) {
        if (spoiled == 0 && s.TableName == QLatin1String("ALL_TRADES") && !s.Values.AsText().isEmpty() &&
            s.Values.Find("SECCODE")) {
            ++spoiled;
            s.Values.Find("SECCODE")->Value = QString(40, QLatin1Char('X'));
        }
    };
    server->exchange().setActivity(800);
    Run(4000);
    server->exchange().setActivity(0);
    Settle();
    EXPECT_EQ(spoiled, 1);
    EXPECT_FALSE(CacheData->Writer()->IsHeldBack("ALL_TRADES"));
    ExpectRowsEqualServer("ALL_TRADES", "");
    ExpectCacheEqualsServer();
    EXPECT_TRUE(LogText().contains("rows of \"ALL_TRADES\" were not written"));
    // Stamped past the lost row only once it was written.
    EXPECT_EQ(CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->Version(),
              TradeData->TableList().FindTable("ALL_TRADES", "")->Version());
}

TEST_F(CacheIntegrity, TheTerminalFollowsAServerWithOtherTableLayouts) {
    MetadataText = ravo::sim::variantMetadataText();
    StartServer();
    TNetwork* n = Profile->Networks().Selected();
    n->Port = static_cast<uint16_t>(port);
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    server->exchange().setActivity(300);
    Run(2500);
    server->exchange().setActivity(0);
    Settle();
    ExpectWholeCacheEqualsServer();
    // The server's TRDACC has no currency: the terminal's own CURRENCYID gets it from the account.
    EXPECT_GT(Scalar("select count(*) from TRDACC").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from TRDACC where CURRENCYID is null").toInt(), 0);
    EXPECT_GT(Scalar("select count(*) from TRDACC_CLIENTCODE").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from TRDACC_CLIENTCODE where CURRENCYID is null").toInt(), 0);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}
