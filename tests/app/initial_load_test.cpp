// The initial load runs on its own thread: the main thread keeps serving its event loop, and the
// progress reaches it queued, in order, ending with the load.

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
