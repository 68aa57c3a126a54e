// The main-thread stall watchdog of the tests and benchmarks.
#include "support/stall_watchdog.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

void RunLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Holds the main thread from inside its event loop, as a long step on it does.
void StallLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop, ms] {
        QThread::msleep(static_cast<unsigned long>(ms));
        loop.quit();
    });
    loop.exec();
    RunLoop(20);  // the late tick fires
}

}  // namespace

TEST(StallWatchdog, KeepsTheLongestStallAndCountsThoseOverTheBound) {
    TStallWatchdog dog(5, 60);
    dog.Start();
    RunLoop(30);
    StallLoop(250);
    StallLoop(150);
    StallLoop(5);
    // Each stall is measured from the tick before it, not from the start.
    EXPECT_GE(dog.LongestStallMs(), 240);
    EXPECT_LT(dog.LongestStallMs(), 500);
    EXPECT_GE(dog.StallsOverBound(), 2);
    EXPECT_LE(dog.StallsOverBound(), 3);  // one more only when the machine itself stalls
    EXPECT_GT(dog.Ticks(), 5);
}

TEST(StallWatchdog, SeesOnlyStallsWhileRunningAndSinceReset) {
    TStallWatchdog dog(5, 60);
    StallLoop(250);  // before the start
    dog.Start();
    RunLoop(40);
    EXPECT_GT(dog.Ticks(), 0);
    EXPECT_LT(dog.LongestStallMs(), 150);

    StallLoop(250);
    EXPECT_GE(dog.LongestStallMs(), 240);
    dog.Reset();
    EXPECT_EQ(dog.LongestStallMs(), 0);
    EXPECT_EQ(dog.StallsOverBound(), 0);
    RunLoop(40);
    EXPECT_LT(dog.LongestStallMs(), 150);

    dog.Stop();
    EXPECT_FALSE(dog.Running());
    StallLoop(250);
    EXPECT_LT(dog.LongestStallMs(), 150);
    // Started again, the stopped time is no stall.
    dog.Start();
    RunLoop(40);
    EXPECT_LT(dog.LongestStallMs(), 150);
    EXPECT_EQ(dog.StallsOverBound(), 0);
}
