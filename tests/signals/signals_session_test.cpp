// The signals over a real log-on: the demo's tables as the cache holds them, under their real names.

#include "signals/recording_notifier.h"
#include "signals/signal_manager.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/publisher.h"
#include "core/user_profile.h"
#include "logon_fixture.h"
#include "net/user.h"

namespace {
using SignalsSession = TLogonTest;
}  // namespace

// After a real log-on, starts a manager with default options for the logged-on trader. It checks
// each signal's total against that signal's statement selected whole from the cached table, with
// nothing seen yet and a version above zero. The demo must give positive totals at positions 0, 2
// and 3, and the unfiltered trade table must hold more rows than the settling-trade signal counts.
TEST_F(SignalsSession, CountsEqualTheStatementsCountedWhole) {
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    Settle();
    TDPublisher publisher;
    TRecordingNotifier notifier;
    TSignalManager manager(publisher);
    manager.Notifier = &notifier;
    // The seen file goes in the test home, so the run starts with no marks.
    manager.FileName = home.Path() + QStringLiteral("/signals.json");
    TSignals options;
    options.SetDefaults();
    options.Set(TSignals::ShowUrgent, false);
    manager.Start(options);
    ASSERT_TRUE(WaitUntil([&] { return !manager.Busy(); }));
    manager.Poll();

    ASSERT_EQ(manager.Signals().size(), 4u) << "a trader is a member";
    for (const auto& signal : manager.Signals()) {
        SCOPED_TRACE(signal->SignalName().toStdString());
        const TCacheTableItem* table = CacheSnapshot->Tables().FindTable(signal->TableName(), signal->TableParams());
        ASSERT_TRUE(table && !table->Alias().isEmpty()) << "the log-on caches the table";
        const TSelectedRows rows =
            CacheData->Reader()->Select(signal->SelectSQL(table->Alias()), signal->FilterValues());
        // The same SQL and filter values the signal builds, read on the reader's connection, are
        // the reference.
        EXPECT_EQ(signal->TotalCount, static_cast<int>(rows.Rows.size()));
        EXPECT_EQ(signal->NewCount, signal->TotalCount) << "nothing seen yet";
        EXPECT_GT(signal->LastVersion, 0);
    }
    // The demo holds messages to the trader, a report and an unsettled trade settling on the trade date.
    EXPECT_GT(manager.Signals()[0]->TotalCount, 0);
    EXPECT_GT(manager.Signals()[2]->TotalCount, 0);
    EXPECT_GT(manager.Signals()[3]->TotalCount, 0);
    const QString usTrades = CacheSnapshot->Tables().FindTable("USTRADES", "")->Alias();
    const TSelectedRows all = CacheData->Reader()->Select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(usTrades), {});
    EXPECT_GT(all.Rows.at(0).at(0).toInt(), manager.Signals()[3]->TotalCount) << "trades settling on other days";
    EXPECT_EQ(notifier.Notices.size(), 1u);

    // Marking Messages read and waiting leaves it nothing fresh. Saving and stopping afterwards
    // must raise no message box.
    manager.MarkAsRead(0);
    ASSERT_TRUE(WaitUntil([&] { return !manager.Busy(); }));
    EXPECT_EQ(manager.Signals()[0]->NewCount, 0);
    manager.SaveSeen();
    manager.StopSignals();
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}
