/*
 * Tests the alert monitor, which counts failed server calls and halts and fires once when Check
 * finds enough of them. Firing sets the alert text, asks the UI facade to exit and leaves the
 * monitor stopped. TExitCounter installs the shared UIFacade, whose shell handler counts exit
 * requests instead of ending the test program, so each test builds one before its monitor. The
 * calls run in this order: register events, then Check, and only then ShowAlert puts the text into
 * a message box. Reset arms the monitor again for a new session.
 */
#include "net/alert_monitor.h"
#include "core/ui_facade.h"
#include "support/message_recorder.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <thread>
#include <vector>

namespace {

// Counts the exits the monitor asks for instead of quitting the test program.
struct TExitCounter {
    TExitCounter() {
        // The facade is taken out of the factory's holder into the shared pointer, and the
        // destructor frees it, so no facade outlives a test.
        UIFacade = ObjectFactory().CreateObject<TUIFacade>().release();
        // Every code returns true. Only uiExit is counted, so other shell commands pass through
        // here with no effect.
        UIFacade->ShellHandler = [this](uint8_t code) {
            if (code == TUIFacade::uiExit) ++exits;
            return true;
        };
    }
    ~TExitCounter() { FreeAndNil(UIFacade); }
    int exits = 0;
};

}  // namespace

// Ten failures stay below the threshold and eleven cross it. After ten registrations, Check leaves
// Fired false.
TEST(AlertMonitor, FiresAfterElevenFailuresNotTen) {
    TExitCounter facade;
    TMessageRecorder messages;
    auto monitor = ObjectFactory().CreateObject<TAlertMonitor>();
    monitor->HostName = [] { return QStringLiteral("10.1.2.3"); };
    for (int i = 0; i < 10; ++i) monitor->RegisterFailure();
    monitor->Check();
    EXPECT_FALSE(monitor->Fired());
    // A success clears the count to zero, so the later eleven start from nothing rather than
    // adding to the earlier ten.
    monitor->RegisterSuccess();
    EXPECT_EQ(monitor->FailureCount(), 0);

    // Failures from several threads add up.
    std::vector<std::thread> threads;
    // Each of the 11 threads registers one failure. Firing after the joins requires that no
    // increment was lost between threads.
    for (int t = 0; t < 11; ++t) threads.emplace_back([&] { monitor->RegisterFailure(); });
    for (auto& t : threads) t.join();
    monitor->Check();
    EXPECT_TRUE(monitor->Fired());
    // The text is built from whatever HostName returns at firing time.
    EXPECT_EQ(monitor->AlertText(), QStringLiteral("Server unavailable at 10.1.2.3"));
    EXPECT_EQ(facade.exits, 1);
    EXPECT_FALSE(monitor->Started());

    // A second Check after firing must not ask for another exit.
    monitor->Check();
    EXPECT_EQ(facade.exits, 1) << "fires once";
    // Check itself shows nothing. The text reaches the message recorder only when ShowAlert is
    // called.
    EXPECT_TRUE(messages.Messages.empty()) << "shown only after the message loop";
    monitor->ShowAlert();
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("Server unavailable at 10.1.2.3"));
}

// The success in between does not undo the halt, so Check fires with the halt explanation rather
// than a failure-count text.
TEST(AlertMonitor, AHaltStaysUntilTheNextTickWhateverSucceedsMeanwhile) {
    TExitCounter facade;
    auto monitor = ObjectFactory().CreateObject<TAlertMonitor>();
    monitor->RegisterHalt();
    monitor->RegisterSuccess();  // another client answered in between
    monitor->RegisterFailure();
    monitor->Check();
    EXPECT_TRUE(monitor->Fired());
    EXPECT_EQ(monitor->AlertText(),
              QStringLiteral("Perhaps, trading session has ended or network problems caused connection with the "
                             "server to break."));
    EXPECT_EQ(facade.exits, 1);
}

// No explicit Check here: after Start, the monitor's timer must tick and check on this thread
// within the 1500 ms the loop runs.
TEST(AlertMonitor, TheTimerChecksOnTheMainThread) {
    TExitCounter facade;
    auto monitor = ObjectFactory().CreateObject<TAlertMonitor>();
    monitor->Start();
    EXPECT_TRUE(monitor->Started());
    for (int i = 0; i < 11; ++i) monitor->RegisterFailure();
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(monitor->Fired());
    EXPECT_EQ(facade.exits, 1);
}

// The server's own words lead the explanation, the first ending is the one told, and after a new
// log-on the monitor watches the new session afresh.
TEST(AlertMonitor, TheServersOwnWordsLeadAndTheNextSessionIsWatchedAfresh) {
    TExitCounter facade;
    auto monitor = ObjectFactory().CreateObject<TAlertMonitor>();
    // Two halts arrive. The first, session lost with the server's message, is the one explained,
    // and the later akHalted does not replace it.
    monitor->RegisterHalt(TAlertMonitor::akSessionLost, QStringLiteral("Session is not found or has expired."));
    monitor->RegisterHalt(TAlertMonitor::akHalted, QStringLiteral("Trading system is stopped."));
    monitor->Check();
    ASSERT_TRUE(monitor->Fired());
    EXPECT_TRUE(monitor->AlertText().startsWith(QStringLiteral("Session is not found or has expired.\n")))
        << monitor->AlertText().toStdString();
    EXPECT_TRUE(monitor->AlertText().contains(QStringLiteral("no longer knows this session")));
    EXPECT_EQ(facade.exits, 1);

    // Reset clears the fired state and the count and leaves the monitor started, so the next halt
    // fires again and asks for a second exit.
    monitor->Reset();
    EXPECT_FALSE(monitor->Fired());
    EXPECT_TRUE(monitor->Started());
    EXPECT_EQ(monitor->FailureCount(), 0);
    monitor->RegisterHalt(TAlertMonitor::akHalted, QStringLiteral("Trading system is stopped."));
    monitor->Check();
    // For akHalted the server's words are followed by the same explanation the default halt gave
    // in the earlier test.
    EXPECT_TRUE(monitor->AlertText().startsWith(QStringLiteral("Trading system is stopped.\nPerhaps")))
        << monitor->AlertText().toStdString();
    EXPECT_EQ(facade.exits, 2);
}
