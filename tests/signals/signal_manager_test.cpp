/*
 * Tests TSignalManager over the fixture's cache. The manager runs one count per signal on the
 * cache reader and turns the numbers into menu lines and a status with text, kind and blink. It
 * sends notices through a notifier and events through a publisher, and keeps seen marks in
 * signals.json. Start builds a manager for TRADER1 on the trade date. Settle polls, waits until no
 * count is busy and polls once more, so the checks after it see finished numbers.
 */
#include "signals/signal_manager.h"

#include "signals/recording_notifier.h"
#include "signals/table_signals.h"

#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/dobject.h"
#include "core/log.h"
#include "core/publisher.h"
#include "core/user_profile.h"
#include "signal_cache_fixture.h"

#include <QFile>
#include <QThread>

#include <atomic>

namespace {
// Keeps the events the manager publishes.
class TEventRecorder : public IDObject {
public:
    bool ActionExecute(TDAction*) override { return false; }
    // For kSignalItemEvent the param carries a TBaseSignal pointer, so items gets the name of each
    // signal whose item changed.
    void Notify(int32_t eventId, intptr_t param) override {
        events.push_back(eventId);
        if (eventId == kSignalItemEvent) items << reinterpret_cast<const TBaseSignal*>(param)->SignalName();
    }
    int Count(int eventId) const { return static_cast<int>(std::count(events.begin(), events.end(), eventId)); }
    std::vector<int> events;
    QStringList items;
};
}  // namespace

class SignalManagerTest : public TSignalCacheTest {
public:
    // With ShowUrgent off, urgent messages stay plain news; the test that shows them turns it back
    // on.
    void SetUp() override {
        TSignalCacheTest::SetUp();
        options.SetDefaults();
        options.Set(TSignals::ShowUrgent, false);
        options.Set(TSignals::Replay, false);  // on by default: every start would forget the marks
        publisher.Subscribe(&events);
    }
    void TearDown() override {
        // The manager goes first, while the cache its counts read is still open.
        manager.reset();
        TSignalCacheTest::TearDown();
    }

    // A manager for TRADER1 on the trade date; a member unless told.
    TSignalManager& Start(bool member = true) {
        // Replaces any earlier manager, so a test may call this again for a second start.
        manager = std::make_unique<TSignalManager>(publisher);
        manager->Notifier = &notifier;
        manager->UserOverride = TSignalUser{QStringLiteral("TRADER1"), kTradeDate, member};
        manager->Start(options);
        Settle();
        return *manager;
    }
    // Polls until every count is back, then once more so the status follows the numbers.
    void Settle() {
        manager->Poll();
        // Fails the test if WaitUntil gives up before every count is back.
        ASSERT_TRUE(WaitUntil([&] { return !manager->Busy(); }));
        manager->Poll();
    }
    QStringList Lines() const { return manager->MenuLines(); }
    QString FileName() const { return AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("signals.json")); }

    TSignals options;
    TDPublisher publisher;
    TEventRecorder events;
    TRecordingNotifier notifier;
    std::unique_ptr<TSignalManager> manager;
};

// The global SignalManager takes the plain name.
using Manager = SignalManagerTest;

TEST_F(Manager, NewsIsNoticedOncePerQuietSpellAndReadingEndsIt) {
    Message(1, "TRADER1");
    Report(2, 8000001);
    TSignalManager& m = Start();
    // TRADER1's own message is not counted, but the report is fresh, so the start gives one
    // notice.
    EXPECT_EQ(Lines(), (QStringList{"Messages: 0/0", "Received Negdeals: 0/0", "Received Reports: 1/1",
                                    "Unsettled Trades: 0/0"}));
    ASSERT_EQ(notifier.Notices.size(), 1u) << "news at the start is news";
    notifier.Notices.clear();
    // Index 2 is Received Reports in the menu order.
    m.MarkAsRead(2);
    Settle();
    EXPECT_EQ(events.items.count("ReceivedReports"), 2) << "counted, then marked read";
    // With nothing fresh the status is plain, Kind is 0, and the notifier is told once that the
    // news is over.
    EXPECT_EQ(m.Status().Text, "Signals");
    EXPECT_EQ(m.Status().Kind, 0);
    EXPECT_EQ(notifier.Quiets, 1);

    Message(3, "TRADER2");
    Settle();
    // Kind follows the position of the first signal with news, counting from one. Messages gives 1
    // here, and Unsettled Trades gives 4 below once Messages is read.
    EXPECT_EQ(m.Status().Text, "Signals: 1");
    EXPECT_EQ(m.Status().Kind, 1);
    ASSERT_EQ(notifier.Notices.size(), 1u);
    const TSignalNotice& n = notifier.Notices[0];
    EXPECT_EQ(n.Summary, "Signals: 1");
    EXPECT_EQ(n.Lines, QStringList{"Messages: 1/1"});
    EXPECT_TRUE(n.Sound && n.Attention && n.Desktop);

    // More news while unread: the image blinks, nothing more is noticed.
    std::vector<bool> blinks;
    UsTrade(4, 7000001, kTradeDate);
    Settle();
    // Each poll flips Blink while news stays unread, so the three samples alternate.
    for (int i = 0; i < 3; ++i) {
        blinks.push_back(m.Status().Blink);
        m.Poll();
    }
    EXPECT_EQ(m.Status().Text, "Signals: 2");
    EXPECT_EQ(m.Status().Kind, 1) << "the first signal with news";
    EXPECT_NE(blinks[0], blinks[1]);
    EXPECT_NE(blinks[1], blinks[2]);
    EXPECT_EQ(notifier.Notices.size(), 1u);

    // The first call reads Messages, which leaves Unsettled Trades as the first with news; the
    // second call reads that too.
    m.MarkFirstWithNews();
    Settle();
    EXPECT_EQ(m.Status().Kind, 4);
    m.MarkFirstWithNews();
    Settle();
    EXPECT_EQ(m.Status().Text, "Signals");
    EXPECT_FALSE(m.Status().Blink);
    Message(5, "ADMIN1");
    Settle();
    EXPECT_EQ(notifier.Notices.size(), 2u) << "news after a quiet spell is noticed again";
}

// Each row sets the sound switch, the flash switch and DontAll, and whether the window is active.
// It then gives whether a notice comes and which of its three parts are on. In these rows sound
// follows its switch, desktop is on when the window is not active, and DontAll stops both the
// notice and the blink.
TEST_F(Manager, NoticeFollowsTheSwitchesAndTheActiveWindow) {
    struct TCase {
        bool soundOn, flashOn, dontAll, active;
        bool noticed, sound, attention, desktop;
    } cases[] = {
        {true, true, false, false, true, true, true, true},
        {false, false, false, false, true, false, false, true},
        {true, false, false, true, true, true, true, false},
        {true, true, true, false, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soundOn << c.flashOn << c.dontAll << c.active);
        options.Set(TSignals::SoundOn, c.soundOn);
        options.Set(TSignals::FlashOn, c.flashOn);
        options.Set(TSignals::DontAll, c.dontAll);
        notifier = {};
        notifier.Active = c.active;
        // Empties the table so the earlier case's message does not count. A viewer manager has
        // only the Messages signal.
        Clear("BCMESSAGES");
        TSignalManager& m = Start(false);
        EXPECT_TRUE(notifier.Notices.empty());
        // The version is the case's position plus one, so it differs for each case.
        Message(static_cast<int>(&c - cases) + 1, "TRADER2");
        Settle();
        bool blinked = false;
        // Polls between reads, so a blinking status shows Blink in at least one of the three.
        for (int i = 0; i < 3; ++i, m.Poll()) blinked = blinked || m.Status().Blink;
        EXPECT_EQ(m.Status().Text, "Signals: 1") << "counts and text change whatever the switches";
        EXPECT_EQ(blinked, !c.dontAll);
        ASSERT_EQ(notifier.Notices.size(), c.noticed ? 1u : 0u);
        if (c.noticed) {
            EXPECT_EQ(notifier.Notices[0].Sound, c.sound);
            EXPECT_EQ(notifier.Notices[0].Attention, c.attention);
            EXPECT_EQ(notifier.Notices[0].Desktop, c.desktop);
        }
        manager.reset();
    }
}

// Each case marks every signal read, saves, stops, changes something, then starts again. Marks
// come back only when the file holds the same trade date, Replay is off and the file reads.
// Otherwise every row is fresh again, as the expected lines show.
TEST_F(Manager, SeenMarksLastTheTradeDate) {
    Message(1, "ADMIN1");
    Message(2, "TRADER2");
    UsTrade(3, 7000001, kTradeDate);
    Report(4, 8000001);
    struct TCase {
        const char* what;
        bool member;
        std::function<void(SignalManagerTest&)> before;  // between the first run and the second
        QStringList lines;                               // after the second start
    } cases[] = {
        {"same day",
         true,
         [](auto&) {},
         {"Messages: 0/2", "Received Negdeals: 0/0", "Received Reports: 0/1", "Unsettled Trades: 0/1"}},
        {"an earlier day",
         true,
         [](SignalManagerTest& t) {
             QByteArray bytes = ReadFileBytes(t.FileName());
             // Moves the saved trade date to another day, so the file no longer belongs to this
             // one.
             bytes.replace("2026-12-12", "2000-01-01");
             WriteFileBytes(t.FileName(), bytes);
         },
         {"Messages: 2/2", "Received Negdeals: 0/0", "Received Reports: 1/1", "Unsettled Trades: 1/1"}},
        {"signals repeat",
         true,
         [](SignalManagerTest& t) { t.options.Set(TSignals::Replay, true); },
         {"Messages: 2/2", "Received Negdeals: 0/0", "Received Reports: 1/1", "Unsettled Trades: 1/1"}},
        {"damaged file",
         true,
         [](SignalManagerTest& t) { WriteFileBytes(t.FileName(), "{\"TradeDate\":\"2026-12-12\",x"); },
         {"Messages: 2/2", "Received Negdeals: 0/0", "Received Reports: 1/1", "Unsettled Trades: 1/1"}},
        {"a viewer keeps its messages read", false, [](auto&) {}, {"Messages: 0/2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no file and Replay off.
        QFile::remove(FileName());
        options.Set(TSignals::Replay, false);
        Start(c.member);
        for (int i = 0; i < static_cast<int>(manager->Signals().size()); ++i) manager->MarkAsRead(i);
        Settle();
        // Saves before stopping, because StopSignals leaves no signals to save.
        manager->SaveSeen();
        manager->StopSignals();
        EXPECT_TRUE(manager->Signals().empty());
        c.before(*this);
        Start(c.member);
        EXPECT_EQ(Lines(), c.lines);
        manager.reset();
    }
    EXPECT_TRUE(messages.Messages.empty()) << "no box at the start of work";
}

// A viewer manager runs only the Messages signal. Its save still keeps the USTrades and
// ReceivedReports lists already in the file, beside the new BCMessages list.
TEST_F(Manager, SavingKeepsTheListsOfSignalsThatDoNotExist) {
    {
        TTableSignals stored(FileName());
        stored.List("USTrades").Add(7000001);
        stored.List("ReceivedReports").Add(8000001);
        stored.Save(kTradeDate);
    }
    Message(1, "ADMIN1");
    Start(false);
    manager->MarkAsRead(0);
    Settle();
    manager->SaveSeen();
    TTableSignals stored(FileName());
    stored.Load();
    EXPECT_EQ(stored.List("BCMessages").Keys(), std::vector<qint64>{1});
    EXPECT_EQ(stored.List("USTrades").Keys(), std::vector<qint64>{7000001});
    EXPECT_EQ(stored.List("ReceivedReports").Keys(), std::vector<qint64>{8000001});
}

// Dropping a signal and adding it back keeps its seen mark. Dropping gives one list event, and the
// signals come back in the menu's order.
TEST_F(Manager, OptionsAddAndDropSignalsKeepingTheirSeenMarks) {
    Report(1, 8000001);
    Report(2, 8000002);
    TSignalManager& m = Start();
    m.MarkSeen("ReceivedReports", 8000001);
    Settle();
    EXPECT_EQ(Lines()[2], "Received Reports: 1/2");
    // The number of list events so far, so only the event from the next change is counted.
    const int lists = events.Count(kSignalListEvent);

    options.Set(TSignals::Reports, false);
    options.Set(TSignals::Negdeals, false);
    m.ApplyOptions(options);
    EXPECT_EQ(Lines(), (QStringList{"Messages: 0/0", "Unsettled Trades: 0/0"}));
    EXPECT_EQ(events.Count(kSignalListEvent), lists + 1);
    Settle();
    EXPECT_EQ(m.Status().Kind, 0) << "the dropped signal's news went with it";

    options.Set(TSignals::Reports, true);
    m.ApplyOptions(options);
    Settle();
    EXPECT_EQ(Lines(), (QStringList{"Messages: 0/0", "Received Reports: 1/2", "Unsettled Trades: 0/0"}));
    options.Set(TSignals::Negdeals, true);
    m.ApplyOptions(options);
    Settle();
    EXPECT_EQ(Lines()[1], "Received Negdeals: 0/0") << "in the menu's order";

    // A viewer gets none of them, whatever the switches.
    manager.reset();
    // A viewer manager, checked against the options that have every signal on.
    Start(false);
    manager->ApplyOptions(options);
    EXPECT_EQ(Lines(), QStringList{"Messages: 0/0"});
    // A second start while active changes nothing.
    options.Set(TSignals::Reports, false);
    // Reports is turned off, but Start on a running manager changes nothing, so one signal stays.
    manager->Start(options);
    EXPECT_EQ(manager->Signals().size(), 1u);
}

// The hook holds the Messages count on the reader thread, so the manager stays busy while two more
// messages arrive and polls come in. Evaluations go to 1 at the start, 2 for the count held by the
// hook, and 3 for one more count after the release. There is not one count per message or per
// poll.
TEST_F(Manager, AVersionMovingDuringACountGivesOneMoreCount) {
    Message(1, "ADMIN1");
    TSignalManager& m = Start(false);
    ASSERT_EQ(m.Evaluations("BCMessages"), 1);

    std::atomic<bool> inHook{false}, release{false};
    // Signals that a count is inside, then spins until the test releases it.
    m.TestHook = [&](const QString&) {
        inHook = true;
        while (!release) QThread::msleep(1);
    };
    Message(2, "TRADER2");
    m.Poll();
    ASSERT_TRUE(WaitUntil([&] { return inHook.load(); }));
    // Cleared while the held count is still inside, so the count after the release runs without
    // waiting.
    m.TestHook = nullptr;
    Message(3, "TRADER2");
    for (int i = 0; i < 5; ++i) m.Poll();
    Message(4, "TRADER2");
    m.Poll();
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !m.Busy(); }));
    m.Poll();
    EXPECT_EQ(m.Evaluations("BCMessages"), 3) << "one count for the move, one more for all that came during it";
    // All four messages come from other users and none is seen, so 4/4.
    EXPECT_EQ(Lines(), QStringList{"Messages: 4/4"});
    const TDBBaseSignal& messagesSignal = *m.Signals()[0];
    EXPECT_EQ(Rows(messagesSignal.SelectSQL(Alias("BCMESSAGES")), messagesSignal.FilterValues()).size(), 4)
        << "as the statement counted whole";
    // One more poll starts no count, since no version moved after the last one.
    m.Poll();
    EXPECT_FALSE(m.Busy()) << "nothing more to count";
}

TEST_F(Manager, AnUrgentMessageIsShownOnceAndThenSeen) {
    options.Set(TSignals::ShowUrgent, true);
    int shown = 0;
    // Built by hand so the ShowUrgent callback is set before Start runs the first counts.
    manager = std::make_unique<TSignalManager>(publisher);
    manager->Notifier = &notifier;
    manager->UserOverride = TSignalUser{QStringLiteral("TRADER1"), kTradeDate, false};
    manager->ShowUrgent = [&] { ++shown; };
    Message(1, "ADMIN1");
    Message(2, "ADMIN1", "U");
    manager->Start(options);
    // Several settles give the manager the chance to show the message more than once, and it must
    // show it only once.
    for (int i = 0; i < 4; ++i) Settle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Lines(), QStringList{"Messages: 0/2"}) << "shown messages are seen";

    // Without a way to show it an urgent message is news like any other.
    manager->ShowUrgent = nullptr;
    Message(3, "ADMIN1", "U");
    Settle();
    EXPECT_EQ(Lines(), QStringList{"Messages: 1/3"});
}

TEST_F(Manager, AFailingCountIsLoggedAndTriedAgainOnlyWhenTheTableMoves) {
    // The snapshot names a cache table the file does not hold.
    auto& tables = CacheSnapshot->Tables();
    // The snapshot now maps NEGDEALS|RECEIVED to alias NOTMADE at version 5, a table never created
    // in the file.
    tables.Remove(tables.FindTable("NEGDEALS", "RECEIVED"));
    tables.Register("NEGDEALS", "RECEIVED", "NOTMADE")->SetVersion(5);
    SetLogFileName(home.Path() + QStringLiteral("/test.log"));
    const int errors = LoggedErrors();
    Message(1, "ADMIN1");
    TSignalManager& m = Start();
    // Three settles with the version unchanged give one try and one logged error.
    for (int i = 0; i < 3; ++i) Settle();
    EXPECT_EQ(m.Evaluations("ReceivedNegdeals"), 1);
    EXPECT_EQ(LoggedErrors(), errors + 1);
    // As a member, ADMIN1's message counts 1/1.
    EXPECT_EQ(Lines()[0], "Messages: 1/1") << "the other signals count on";
    EXPECT_EQ(Lines()[1], "Received Negdeals: 0/0");
    // Moving the version is what makes the manager try again.
    tables.FindTable("NEGDEALS", "RECEIVED")->SetVersion(6);
    Settle();
    EXPECT_EQ(m.Evaluations("ReceivedNegdeals"), 2);
    CloseLog();
}

// The folder in FileName does not exist, so the save fails. It is logged once and raises no
// message box.
TEST_F(Manager, AFileThatCannotBeWrittenIsLoggedWithoutABox) {
    manager = std::make_unique<TSignalManager>(publisher);
    manager->UserOverride = TSignalUser{QStringLiteral("TRADER1"), kTradeDate, false};
    manager->FileName = home.Path() + QStringLiteral("/no-such-folder/signals.json");
    manager->Start(options);
    // The log opens after Start, so only the save's error is counted.
    SetLogFileName(home.Path() + QStringLiteral("/test.log"));
    const int errors = LoggedErrors();
    manager->SaveSeen();
    manager->StopSignals();
    EXPECT_EQ(LoggedErrors(), errors + 1);
    EXPECT_TRUE(messages.Messages.empty());
    CloseLog();
}
