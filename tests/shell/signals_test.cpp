// The signals as the user meets them in the main window: the toolbar's button and menu, the
// notices, the options, and the viewer an urgent message opens, against the exchange simulator.

#include "core/translator.h"
#include "core/user_profile.h"
#include "session_fixture.h"
#include "shell/main_model.h"
#include "shell/signals_toolbar.h"
#include "shell/view_message_dialog.h"
#include "signals/recording_notifier.h"
#include "signals/signal_manager.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>

#include <set>

namespace {

// Each test calls Start first, because every helper below dereferences manager and toolbar, which
// stay null until Start sets them from the window.
class SignalsWindow : public TSessionTest {
protected:
    // Logged on as the user with the switches given (urgent messages and repeats off unless
    // asked for), the notices recorded, and everything the demo holds marked read.
    void Start(TfrmMain& window, const char* login, std::initializer_list<std::pair<int, bool>> switches = {}) {
        Wire(window);
        window.EnableUrgentMessages();
        // The recorder takes the manager's notifier before the log-on, so notices raised while the
        // session starts land in it too; the last step of Start then clears them.
        manager = &window.Model().Signals();
        manager->Notifier = &recorder;
        LogOnWindow(window, login);
        TSignals& options = UserProfile->Signals();
        // Both switches go off before the test's own pairs are applied, so a pair can turn either
        // back on. Pairs run in order, so a later pair for the same index wins.
        options.Set(TSignals::ShowUrgent, false);
        options.Set(TSignals::Replay, false);
        for (const auto& [index, on] : switches) options.Set(index, on);
        UserProfile->Apply();
        toolbar = window.SignalsToolbar();
        ASSERT_NE(toolbar, nullptr);
        // The signal list is only walked once the manager is active and no longer busy.
        ASSERT_TRUE(WaitUntil([&] { return manager->Active() && !manager->Busy(); }));
        // Every signal is marked read by its index, so each test starts from News() == 0 and one
        // new message makes the count exactly 1.
        for (size_t i = 0; i < manager->Signals().size(); ++i) manager->MarkAsRead(static_cast<int>(i));
        // Besides no news, status kind 0 is awaited. Notices the marking may have raised are then
        // dropped, so each test counts only its own.
        ASSERT_TRUE(WaitUntil([&] { return !manager->Busy() && News() == 0 && manager->Status().Kind == 0; }));
        recorder.Notices.clear();
    }
    // The sum of NewCount over all signals: one unread message and nothing else gives 1.
    int News() const {
        int news = 0;
        for (const auto& signal : manager->Signals()) news += signal->NewCount;
        return news;
    }
    // The tests take the messages signal to be the first one; at() throws when the list is empty.
    const TDBBaseSignal* Messages() const { return manager->Signals().at(0).get(); }
    // Separators are skipped so the indexes follow the entries. In a trader's menu actions() is
    // [Messages, separator, ...], so Items()[1] is the second entry while actions().at(1) is the
    // separator.
    std::vector<QAction*> Items() const {
        std::vector<QAction*> items;
        for (QAction* a : toolbar->Menu()->actions())
            if (!a->isSeparator()) items.push_back(a);
        return items;
    }
    QStringList ItemTexts() const {
        QStringList texts;
        for (QAction* a : Items()) texts << a->text();
        return texts;
    }
    // Runs MESSAGE_SEND as the given user with TRADER1 as addressee, URGENCY "U" when urgent and
    // empty otherwise. An ASSERT failing here returns from Send only, so the calling test goes on.
    void Send(const char* from, const char* text, bool urgent = false) {
        const std::string answer =
            ExecAs(from, "MESSAGE_SEND", {{"MESSAGE", text}, {"USERIDTO", "TRADER1"}, {"URGENCY", urgent ? "U" : ""}});
        ASSERT_NE(answer.find("\"code\":0"), std::string::npos) << answer;
    }
    // The button's picture over a few ticks: how many different pictures it showed.
    size_t ButtonLooks(int ticks) {
        // The pixels of each sampled icon, with a null icon counting as the empty image, go into a
        // set. A result of 1 means the picture stayed the same across the samples; 2 or more means
        // it changed.
        std::set<QByteArray> looks;
        for (int i = 0; i < ticks; ++i) {
            const QIcon icon = toolbar->Button()->icon();
            const QImage image = icon.isNull() ? QImage() : icon.pixmap(16).toImage();
            // The raw bytes are the key, so two samples count as one look only when every pixel
            // matches.
            looks.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
            Run(520);
        }
        return looks.size();
    }

    TRecordingNotifier recorder;
    TSignalManager* manager = nullptr;
    TSignalsToolbar* toolbar = nullptr;
};

TEST_F(SignalsWindow, AMessageFromAnotherTraderIsNewsUntilItsItemIsTaken) {
    TfrmMain window;
    Start(window, "trader1");
    ASSERT_EQ(Items().size(), 4u) << "a trader has the table signals too";
    EXPECT_EQ(toolbar->Menu()->actions().at(1)->isSeparator(), true) << "messages stand apart";
    const int total = Messages()->TotalCount;
    EXPECT_EQ(toolbar->Button()->text(), "Signals");

    Send("TRADER2", "hello");
    // The item reads new/total: with 10 messages before, one new one gives "Messages:\t1/11".
    const QString item = QStringLiteral("Messages:\t1/%1").arg(total + 1);
    ASSERT_TRUE(WaitUntil([&] { return Items()[0]->text() == item; })) << ItemTexts().join('|').toStdString();
    EXPECT_TRUE(Items()[0]->font().bold());
    EXPECT_FALSE(Items()[1]->font().bold());
    ASSERT_TRUE(WaitUntil([&] { return toolbar->Button()->text() == "Signals: 1"; }));
    EXPECT_GE(ButtonLooks(4), 2u) << "the picture blinks while the news is unread";
    // This is checked after ButtonLooks has let several ticks pass, so a notice repeated on every
    // tick would show up as more than one.
    ASSERT_EQ(recorder.Notices.size(), 1u) << "one notice for the news, not one per tick";
    EXPECT_EQ(recorder.Notices[0].Summary, "Signals: 1");
    EXPECT_TRUE(recorder.Notices[0].Sound);
    EXPECT_TRUE(recorder.Notices[0].Desktop) << "the terminal is not the active application";

    Items()[0]->trigger();
    // Taking the item marks the message read: the new count drops to 0 while the total stays at
    // total + 1.
    ASSERT_TRUE(WaitUntil([&] { return Items()[0]->text() == QStringLiteral("Messages:\t0/%1").arg(total + 1); }));
    EXPECT_FALSE(Items()[0]->font().bold());
    ASSERT_TRUE(WaitUntil([&] { return toolbar->Button()->text() == "Signals"; }));
    EXPECT_EQ(ButtonLooks(3), 1u) << "no blinking once read";
    EXPECT_FALSE(manager->Status().Blink);
    EXPECT_EQ(recorder.Notices.size(), 1u);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(SignalsWindow, AnInvestorHasMessagesAloneInTheLanguageChosen) {
    TfrmMain window;
    Start(window, "investor1");
    // An investor's menu holds the messages item only, against the trader's 4 entries.
    ASSERT_EQ(Items().size(), 1u) << ItemTexts().join('|').toStdString();
    EXPECT_TRUE(Items()[0]->text().startsWith("Messages:\t"));
    EXPECT_EQ(toolbar->Menu()->actions().size(), 1) << "no separator after the only item";

    Translator->SelectLanguage(QStringLiteral("Russian"));
    const bool switched = WaitUntil([&] {
        return Items().size() == 1 && Items()[0]->text().startsWith(QStringLiteral("Сообщения:\t")) &&
               toolbar->Button()->text() == QStringLiteral("Сигналы");
    });
    // English goes back before the EXPECT, so the translator is restored whether or not the wait
    // succeeded and later tests start in English.
    Translator->SelectLanguage(QStringLiteral("English"));
    EXPECT_TRUE(switched) << ItemTexts().join('|').toStdString() << " " << toolbar->Button()->text().toStdString();
}

TEST_F(SignalsWindow, WithDontAllTheCountsMoveButNothingIsNoticedOrBlinks) {
    TfrmMain window;
    Start(window, "trader1", {{TSignals::DontAll, true}});
    Send("TRADER2", "quiet please");
    // With DontAll on, the counts and the caption still move; only the notice, the blinking and
    // the bold-free look are tested against.
    ASSERT_TRUE(WaitUntil([&] { return Messages()->NewCount == 1 && toolbar->Button()->text() == "Signals: 1"; }));
    EXPECT_TRUE(Items()[0]->font().bold());
    EXPECT_EQ(ButtonLooks(4), 1u);
    EXPECT_FALSE(manager->Status().Blink);
    EXPECT_TRUE(recorder.Notices.empty());
}

TEST_F(SignalsWindow, ReportsSwitchedOffInTheOptionsLeaveTheMenuAtOnce) {
    TfrmMain window;
    Start(window, "trader1");
    auto has = [&](const char* caption) { return ItemTexts().filter(QString::fromLatin1(caption)).size() == 1; };
    ASSERT_TRUE(has("Received Reports:"));
    UserProfile->Signals().Set(TSignals::Reports, false);
    UserProfile->Apply();
    // Checked right after Apply with no wait, so removing the item takes effect synchronously; the
    // trader's 4 entries become 3.
    EXPECT_FALSE(has("Received Reports:")) << ItemTexts().join('|').toStdString();
    EXPECT_EQ(Items().size(), 3u);
    UserProfile->Signals().Set(TSignals::Reports, true);
    UserProfile->Apply();
    EXPECT_TRUE(has("Received Reports:"));
    ASSERT_TRUE(WaitUntil([&] { return !manager->Busy(); }));
    // After the item comes back and the manager settles, the earlier read state holds and nothing
    // counts as new.
    EXPECT_EQ(News(), 0) << "back with what was seen before";
}

TEST_F(SignalsWindow, AnUrgentMessageOpensOneViewerBesideTheWork) {
    TfrmMain window;
    Start(window, "trader1");
    UserProfile->Signals().Set(TSignals::ShowUrgent, true);
    UserProfile->Apply();
    Send("TRADER2", "come at once", true);
    ASSERT_TRUE(WaitUntil([&] { return window.UrgentViewer() != nullptr; }));
    // A viewer holding the terminal would show up as the active modal widget; it must be null.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the viewer does not hold the terminal";
    EXPECT_TRUE(window.UrgentViewer()->isVisible());
    // Showing the urgent message in the viewer clears its new count.
    ASSERT_TRUE(WaitUntil([&] { return !manager->Busy() && Messages()->NewCount == 0; }));
    const int total = Messages()->TotalCount;
    Send("TRADER2", "and again", true);
    ASSERT_TRUE(WaitUntil(
        [&] { return Messages()->TotalCount == total + 1 && !manager->Busy() && Messages()->NewCount == 0; }));
    // Time for a second viewer to appear, if one were going to, before the viewers are counted.
    Run(1200);
    EXPECT_EQ(window.findChildren<TdlgViewMessage*>().size(), 1) << "one viewer at a time";
    window.UrgentViewer()->close();
    ASSERT_TRUE(WaitUntil([&] { return window.UrgentViewer() == nullptr; }));

    // A message shown in the viewer is read.
    UserProfile->Signals().Set(TSignals::ShowUrgent, false);
    // Urgent display goes off before the plain message, so this time no viewer opens by itself.
    UserProfile->Apply();
    Send("TRADER2", "plain news");
    ASSERT_TRUE(WaitUntil([&] { return Messages()->NewCount == 1; }));
    // The last version listed for BCMESSAGES is taken as the plain message just sent and opened by
    // hand in the viewer.
    const QList<qint64> vers = CacheVersions("BCMESSAGES", "");
    ASSERT_FALSE(vers.isEmpty());
    ShowViewMessageDialog(&window, vers.last());
    ASSERT_TRUE(WaitUntil([&] { return !manager->Busy() && Messages()->NewCount == 0; }));
    // Closes whatever viewers remain, so none outlives the window.
    for (TdlgViewMessage* viewer : window.findChildren<TdlgViewMessage*>()) viewer->close();
}

}  // namespace
