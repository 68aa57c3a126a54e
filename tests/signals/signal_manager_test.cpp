#include "signals/signal_manager.h"

#include "signals/recording_notifier.h"
#include "signals/table_signals.h"

#include "core/app_folders.h"
#include "core/dobject.h"
#include "core/publisher.h"
#include "core/user_profile.h"
#include "signal_cache_fixture.h"

#include <QFile>

#include <atomic>

namespace {
// Keeps the events the manager publishes.
class TEventRecorder : public IDObject {
public:
    bool ActionExecute(TDAction*) override { return false; }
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
protected:
    void SetUp() override {
        TSignalCacheTest::SetUp();
        options.SetDefaults();
        options.Set(TSignals::ShowUrgent, false);
        publisher.Subscribe(&events);
    }
    void TearDown() override {
        manager.reset();
        TSignalCacheTest::TearDown();
    }

    // A manager for TRADER1 on the trade date; a member unless told.
    TSignalManager& Start(bool member = true) {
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
    EXPECT_EQ(Lines(), (QStringList{"Messages: 0/0", "Received Negdeals: 0/0", "Received Reports: 1/1",
                                    "Unsettled Trades: 0/0"}));
    ASSERT_EQ(notifier.Notices.size(), 1u) << "news at the start is news";
    notifier.Notices.clear();
    m.MarkAsRead(2);
    Settle();
    EXPECT_EQ(events.items.count("ReceivedReports"), 2) << "counted, then marked read";
    EXPECT_EQ(m.Status().Text, "Signals");
    EXPECT_EQ(m.Status().Kind, 0);
    EXPECT_EQ(notifier.Quiets, 1);

    Message(3, "TRADER2");
    Settle();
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
    for (int i = 0; i < 3; ++i) {
        blinks.push_back(m.Status().Blink);
        m.Poll();
    }
    EXPECT_EQ(m.Status().Text, "Signals: 2");
    EXPECT_EQ(m.Status().Kind, 1) << "the first signal with news";
    EXPECT_NE(blinks[0], blinks[1]);
    EXPECT_NE(blinks[1], blinks[2]);
    EXPECT_EQ(notifier.Notices.size(), 1u);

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
        Clear("BCMESSAGES");
        TSignalManager& m = Start(false);
        EXPECT_TRUE(notifier.Notices.empty());
        Message(static_cast<int>(&c - cases) + 1, "TRADER2");
        Settle();
        bool blinked = false;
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
