// The quit signals reach the main thread as a request, also after another library took them.
#include "core/quit_signals.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>

#include <csignal>

namespace {

std::sig_atomic_t foreignCalls = 0;
void Foreign(int) { foreignCalls = foreignCalls + 1; }

QList<int> Wait(TQuitSignals& quit, int count) {
    QList<int> told;
    QObject::connect(&quit, &TQuitSignals::Requested, &quit, [&told](int signal) { told << signal; });
    QElapsedTimer clock;
    clock.start();
    while (told.size() < count && clock.elapsed() < 5000) QEventLoop().processEvents(QEventLoop::AllEvents, 20);
    return told;
}

}  // namespace

TEST(QuitSignals, ASignalIsToldOnTheMainThreadEvenAfterALibraryTookItOver) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TQuitSignals quit;
        // What the database library does at its first use.
        struct sigaction foreign {};
        foreign.sa_handler = Foreign;
        sigemptyset(&foreign.sa_mask);
        ::sigaction(signal, &foreign, nullptr);
        TQuitSignals::Install();
        foreignCalls = 0;
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(Wait(quit, 1), QList<int>{signal});
        EXPECT_EQ(foreignCalls, 0);
    }
}
