// A window's rows are read off the main thread: a big table opens while the main thread stays
// free, its first rows come first, and a log-off in the middle leaves no thread or connection.

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "data/trade_data.h"
#include "net/user.h"
#include "support/stall_watchdog.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>

namespace {

class WindowRead : public TLogonTest {
protected:
    // Copies the first ORDERS row with new numbers until the cache table holds `rows` rows;
    // the table's version moves so that windows read them.
    void FillOrders(int rows) {
        const TCacheTableItem* item = CacheSnapshot->Tables().FindTable("ORDERS", "");
        ASSERT_NE(item, nullptr);
        const QString table = item->Alias();
        qint64 have = 0, top = 0;
        TCacheReader* reader = CacheData->Reader();
        reader->Run([&] {
            TDataSetItem* ds = reader->DataSets().Add();
            ds->Transaction().StartTransaction();
            ds->SetSQL(QStringLiteral("SELECT COUNT(*), MAX(ORDERNO), MAX(VER) FROM %1").arg(table));
            ds->Open();
            ds->Next();
            have = ds->Value(0).toLongLong();
            top = std::max(ds->Value(1).toLongLong(), ds->Value(2).toLongLong());
            ds->Close();
            ds->SetSQL(QStringLiteral("SELECT FIRST 1 * FROM %1").arg(table));
            ds->Open();
            QStringList columns, values;
            for (int i = 0; i < ds->FieldCount(); ++i) {
                const QString c = ds->FieldName(i);
                columns << '"' + c + '"';
                values << (c == "ORDERNO" || c == "VER" ? QStringLiteral(":N") : columns.last());
            }
            ds->Close();
            ds->Transaction().Commit();
            reader->DataSets().Remove(ds);
            if (have == 0) return;
            const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT FIRST 1 %3 FROM %1")
                                    .arg(table, columns.join(','), values.join(','));
            TQueryItem* q = reader->Queries().Add();
            q->Transaction().StartTransaction();
            q->SetSQL(sql);
            for (qint64 n = top + 1; n < top + 1 + rows - have; ++n) {
                q->SetParam(QStringLiteral("N"), n);
                q->Execute();
            }
            q->Transaction().Commit();
            reader->Queries().Remove(q);
        });
        ASSERT_GT(have, 0) << "the market gave the user no order to copy";
        CacheSnapshot->Tables().FindTable("ORDERS", "")->SetVersion(top + rows - have);
    }

    static QStringList Threads() {
        QStringList names;
        for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm("/proc/self/task/" + task + "/comm");
            names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : task);
        }
        names.sort();
        return names;
    }
    static int ThreadCount() { return static_cast<int>(Threads().size()); }

    // An order of the user's, so that ORDERS has a row to copy.
    void EnterOrder() {
        ASSERT_GT(::EnterOrder(*server, "TRADER1", 'B', 10005, 7), 0);
        Settle();
    }

    // Waits until the process holds no more threads than `count`; returns what it holds.
    int WaitForThreads(int count) {
        QElapsedTimer timer;
        timer.start();
        int now = ThreadCount();
        while (now > count && timer.elapsed() < 5000) {
            Run(50);
            now = ThreadCount();
        }
        return now;
    }
};

}  // namespace

TEST_F(WindowRead, ABigTableOpensWithItsFirstRowsFirstAndTheMainThreadFree) {
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EnterOrder();
    constexpr int kRows = 30000;
    FillOrders(kRows);
    TStallWatchdog watchdog;
    watchdog.Start();
    auto orders = TrdTablesBroker->MakeTable("ORDERS", nullptr);
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->Reading()) << "the rows are read off the main thread";
    std::vector<std::pair<int, bool>> swaps;  // rows held and whether complete, per hand-over
    orders->OnRefreshed = [&] { swaps.emplace_back(orders->GetRecordCount(), orders->RowsComplete()); };
    QElapsedTimer timer;
    timer.start();
    while ((orders->Reading() || !orders->RowsComplete()) && timer.elapsed() < 60000) Run(20);
    watchdog.Stop();
    ASSERT_FALSE(orders->Reading());
    EXPECT_EQ(orders->GetRecordCount(), kRows);
    ASSERT_GE(swaps.size(), 1u);
    if (swaps.size() > 1) {
        EXPECT_FALSE(swaps.front().second) << "the first page comes before the rest";
        EXPECT_LT(swaps.front().first, kRows);
    }
    EXPECT_EQ(swaps.back(), std::make_pair(kRows, true));
    // A loose bound: the benchmark holds the goal.
    EXPECT_LT(watchdog.LongestStallMs(), 1000) << "the main thread waited for the database";

    // The newer-rows read goes on as before: one more row comes by merging.
    const int refreshes = orders->RefreshCount();
    const int merges = orders->IncrementalCount();
    FillOrders(kRows + 1);
    orders->CheckCacheVersion();
    EXPECT_TRUE(orders->WaitForRead());
    EXPECT_EQ(orders->GetRecordCount(), kRows + 1);
    EXPECT_GT(orders->IncrementalCount(), merges);
    EXPECT_GT(orders->RefreshCount(), refreshes);
}

TEST_F(WindowRead, ALogOffDuringHeavyRefreshAndAFirstReadLeavesNoThreadOrConnection) {
    // The database engine and the libraries keep what they started at the first session.
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    LogOff();
    const QStringList before = Threads();
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EnterOrder();
    FillOrders(30000);
    server->exchange().setActivity(3000);
    Run(1500);
    auto orders = TrdTablesBroker->MakeTable("ORDERS", nullptr);
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->Reading());
    LogOff();
    server->exchange().setActivity(0);
    EXPECT_EQ(CacheData, nullptr);
    EXPECT_EQ(TradeData, nullptr);
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty()) << QSqlDatabase::connectionNames().join(',').toStdString();
    // The window outlives the cache: its read ended unread, and nothing reaches it any more.
    Run(300);
    EXPECT_FALSE(orders->RowsComplete() && orders->GetRecordCount() == 30000);
    orders.reset();
    EXPECT_LE(WaitForThreads(before.size()), before.size())
        << "threads left behind: " << Threads().join(',').toStdString()
        << "; before: " << before.join(',').toStdString();
    const QString log = LogText();
    EXPECT_FALSE(log.contains("\tERROR\t")) << log.right(3000).toStdString();
}
