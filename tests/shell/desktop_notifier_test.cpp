// The desktop notifier against a notification service of our own on a private session bus.

#include "shell/desktop_notifier.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMainWindow>
#include <QProcess>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace {

// One Notify call as the service received it. Replaces is the id the caller asked to replace, and
// it is 0 for a new notification.
struct TShown {
    uint Replaces = 0;
    QString Summary, Body;
    QStringList Actions;
    QVariantMap Hints;
};

// Answers as a desktop's notification service does, and keeps what it was asked.
class TNotificationService : public QObject {
    Q_OBJECT
public:
    // This is what GetCapabilities answers. Make sets it before the notifier is constructed, so
    // each test picks the service's features up front.
    QStringList Capabilities;
    std::vector<TShown> Shown;
    std::vector<uint> Closed;
    // Counts new notifications. Ids are handed out as Last + 40, so the first new one is 41 and
    // none is ever 0, which the notifier treats as "no id yet".
    uint Last = 0;

public slots:
    QStringList GetCapabilities() { return Capabilities; }
    // Every call is recorded. A nonzero replaces id comes back unchanged; otherwise a fresh id is
    // made. For example, the first call with replaces 0 gives ++Last = 1, then 1 + 40 = 41, the id
    // the read-before-answer test expects.
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        Shown.push_back({replaces, summary, body, actions, hints});
        return replaces != 0 ? replaces : ++Last + 40;
    }
    // Only records the id; the service shows nothing, so a test can check which notification was
    // closed.
    void CloseNotification(uint id) { Closed.push_back(id); }
};

// Each test gets its own dbus-daemon. The fake service sits on the connection named
// "ravo-notifications" and the notifier on "ravo-terminal", so the two talk only through that
// private bus.
class DesktopNotifier : public ::testing::Test {
protected:
    void SetUp() override {
        // --print-address makes the daemon write its bus address as its first output line.
        // --nofork keeps it as this child process, so kill in TearDown ends the bus.
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
                                                     QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon is not installed";
        // The address arrives asynchronously; reading before a whole line is there would leave the
        // address empty.
        ASSERT_TRUE(WaitUntil([&] { return daemon.canReadLine(); }, 5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        // The connection is named so the action test can send signals from the service's own
        // connection later, as the real service would.
        QDBusConnection serviceBus = QDBusConnection::connectToBus(address, QStringLiteral("ravo-notifications"));
        ASSERT_TRUE(serviceBus.isConnected());
        // ExportAllSlots turns the public slots into the interface's D-Bus methods. Registering
        // the well-known name afterwards makes this object the owner of notification calls.
        ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                              QStringLiteral("org.freedesktop.Notifications"), &service,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void TearDown() override {
        // The notifier goes first, while its bus connection and the daemon still exist.
        notifier.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("ravo-terminal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("ravo-notifications"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    // Beep and Alert are replaced with counters, so the bell and the taskbar alert are observed
    // without any real effect. The wait for ServiceReady keeps every test from sending before the
    // notifier has learned the capabilities.
    void Make(const QStringList& capabilities) {
        service.Capabilities = capabilities;
        notifier = std::make_unique<TDesktopNotifier>(
            &window, QDBusConnection::connectToBus(address, QStringLiteral("ravo-terminal")));
        notifier->Beep = [this] { ++beeps; };
        notifier->Alert = [this] { ++alerts; };
        ASSERT_TRUE(WaitUntil([&] { return notifier->ServiceReady(); }));
    }
    // The two lines become the body joined by a newline. Desktop true asks for a desktop
    // notification; Sound decides whether a sound is wanted at all.
    static TSignalNotice News(const char* summary, bool sound = true) {
        TSignalNotice n;
        n.Summary = QString::fromLatin1(summary);
        n.Lines = {QStringLiteral("Messages: 1/4"), QStringLiteral("Received Reports: 1/2")};
        n.Sound = sound;
        n.Attention = true;
        n.Desktop = true;
        return n;
    }

    QProcess daemon;
    QString address;
    TNotificationService service;
    QMainWindow window;
    std::unique_ptr<TDesktopNotifier> notifier;
    int beeps = 0, alerts = 0;
};

TEST_F(DesktopNotifier, ANewNoticeReplacesTheLastAndQuietClosesIt) {
    Make({QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("sound")});
    notifier->Notice(News("Signals: 1"));
    // The service's id comes back asynchronously, so a nonzero id means the first Notify has been
    // answered.
    ASSERT_TRUE(WaitUntil([&] { return notifier->NotificationId() != 0; }));
    ASSERT_EQ(service.Shown.size(), 1u);
    EXPECT_EQ(service.Shown[0].Replaces, 0u);
    EXPECT_EQ(service.Shown[0].Summary, "Signals: 1");
    EXPECT_EQ(service.Shown[0].Body, "Messages: 1/4\nReceived Reports: 1/2");
    // Actions go as key/label pairs: the key "default" with the label "Show".
    EXPECT_EQ(service.Shown[0].Actions, (QStringList{"default", "Show"}));
    EXPECT_EQ(service.Shown[0].Hints.value("sound-name").toString(), "message-new-instant");
    // With "sound" among the capabilities, the notifier names the sound in a hint and does not
    // ring the bell itself. The alert still happens once.
    EXPECT_EQ(beeps, 0) << "the service plays the sound";
    EXPECT_EQ(alerts, 1);

    const uint first = notifier->NotificationId();
    notifier->Notice(News("Signals: 2"));
    ASSERT_TRUE(WaitUntil([&] { return service.Shown.size() == 2; }));
    // A second notice reuses the shown notification's id instead of stacking a new one.
    EXPECT_EQ(service.Shown[1].Replaces, first);

    // Read before the service answered: the notification goes as soon as its id is known.
    notifier->Quiet();
    // Replacing keeps the same id, so the one close goes to `first`, even though Quiet came before
    // the second answer.
    ASSERT_TRUE(WaitUntil([&] { return service.Closed.size() == 1; }));
    EXPECT_EQ(service.Closed[0], first);
    // Nothing further may follow: for 300 ms the id stays 0 and no second close is sent. The
    // expectation is that the wait times out.
    EXPECT_FALSE(WaitUntil([&] { return notifier->NotificationId() != 0 || service.Closed.size() > 1; }, 300));
}

// Quiet follows Notice directly, before any reply. The close must wait for the id 41 to arrive,
// and afterwards no id is kept.
TEST_F(DesktopNotifier, ANoticeReadBeforeTheServiceAnswersIsClosed) {
    Make({QStringLiteral("actions")});
    notifier->Notice(News("Signals: 1"));
    notifier->Quiet();
    ASSERT_TRUE(WaitUntil([&] { return service.Closed.size() == 1; }));
    EXPECT_EQ(service.Closed[0], 41u);
    EXPECT_EQ(notifier->NotificationId(), 0u);
}

TEST_F(DesktopNotifier, WithoutSoundInTheServiceTheBellRings) {
    // Without "sound", no sound-name hint is sent and the notifier rings Beep itself.
    Make({QStringLiteral("body"), QStringLiteral("actions")});
    notifier->Notice(News("Signals: 1"));
    ASSERT_TRUE(WaitUntil([&] { return service.Shown.size() == 1; }));
    EXPECT_FALSE(service.Shown[0].Hints.contains("sound-name"));
    EXPECT_EQ(beeps, 1);
    // The terminal in front: no notification, the bell alone.
    TSignalNotice active = News("Signals: 1");
    // With Desktop false, nothing goes to the service. The bell rings synchronously: beeps is
    // checked with no wait.
    active.Desktop = false;
    notifier->Notice(active);
    EXPECT_EQ(beeps, 2);
    notifier->Notice(News("Signals: 1", false));
    // Waiting for the silent notice's Notify shows that the Desktop-false notice added none. Sound
    // false adds no beep.
    ASSERT_TRUE(WaitUntil([&] { return service.Shown.size() == 2; }));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(service.Shown.size(), 2u) << "nothing sent for the notice with the terminal in front";
}

TEST_F(DesktopNotifier, TheDefaultActionBringsTheWindowBack) {
    Make({QStringLiteral("actions")});
    // Minimized, so restoring the window can be observed.
    window.showMinimized();
    notifier->Notice(News("Signals: 1"));
    ASSERT_TRUE(WaitUntil([&] { return notifier->NotificationId() != 0; }));
    // Sends ActionInvoked from the service's connection, the way the service reports a click.
    auto invoke = [&](uint id, const char* action) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QString::fromLatin1(action);
        QDBusConnection(QStringLiteral("ravo-notifications")).send(signal);
    };
    // The id +1 belongs to no notification of ours, and "other" is not the default action. Neither
    // may restore the window within 500 ms.
    invoke(notifier->NotificationId() + 1, "default");  // another program's notification
    invoke(notifier->NotificationId(), "other");
    ASSERT_FALSE(WaitUntil([&] { return !window.isMinimized(); }, 500));
    invoke(notifier->NotificationId(), "default");
    EXPECT_TRUE(WaitUntil([&] { return !window.isMinimized(); }));
}

TEST_F(DesktopNotifier, WithoutABusTheBellAndTheTaskbarCarryTheNotice) {
    // A connection named for a bus never connected to. With no service, the notice must still
    // reach the user through Beep and Alert alone.
    TDesktopNotifier alone(&window, QDBusConnection(QStringLiteral("no-such-bus")));
    int rung = 0, alerted = 0;
    alone.Beep = [&] { ++rung; };
    alone.Alert = [&] { ++alerted; };
    alone.Notice(News("Signals: 1"));
    alone.Quiet();
    EXPECT_EQ(rung, 1);
    EXPECT_EQ(alerted, 1);
    // Without a bus, ServiceReady never turns true.
    EXPECT_FALSE(alone.ServiceReady());
}

}  // namespace

#include "desktop_notifier_test.moc"
