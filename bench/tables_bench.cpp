// A table window over a big cache: opening the ORDERS window over 100,000 orders the server sent
// (the time until the display texts of its first 100 rows are ready, the main thread's longest
// stall meanwhile, the time until every row is held), the time from a version move to a re-read
// table whose first 100 rows' texts are ready, the memory the table holds, and the queries a
// version move costs; then sorting a window of trades of securities with 2 and 4 decimals by price
// (the time until the hourglass shows and until the first 100 rows show in their new order). Logs
// on headless to the simulator in its own process.
//   build/bin/tables_bench [--orders N] [--trades N] [--sort-rows N] [--no-whole-query] [--in-process]
//                          [--results FILE]

#include "app/builder.h"
#include "bench_cache.h"
#include "bench_logon.h"
#include "bench_server.h"
#include "bench_support.h"
#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/guarded_application.h"
#include "core/version.h"
#include "data/trade_data.h"
#include "net/profile.h"
#include "support/stall_watchdog.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kFirstRowsGoalMs = 300, kOpenStallGoalMs = 16, kAllRowsGoalMs = 1000, kRereadGoalMs = 150;
constexpr qint64 kSortedGoalMs = 500, kSortStallGoalMs = 16;

// Opens the window's table and runs the event loop until `firstRows` rows are in (or all there
// are), hands the table to `onFirstRows`, then runs the loop until every row is held.
std::unique_ptr<TTrdTable> OpenAndWait(const QString& kind, int firstRows,
                                       const std::function<void(TTrdTable&)>& onFirstRows) {
    std::unique_ptr<TTrdTable> table = TrdTablesBroker->MakeTable(kind, nullptr);
    if (!table) return nullptr;
    QEventLoop loop;
    bool shown = false, complete = false;
    auto check = [&] {
        TTrdTable& t = *table;
        if (!shown && (t.GetRecordCount() >= firstRows || t.RowsComplete())) {
            shown = true;
            onFirstRows(t);
        }
        if (shown && t.RowsComplete() && !t.Reading()) {
            complete = true;
            loop.quit();
        }
    };
    table->OnRefreshed = check;
    QTimer::singleShot(0, &loop, check);  // the rows may be in already
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    table->OnRefreshed = nullptr;
    if (!complete) std::fprintf(stderr, "tables_bench: %s was not read whole within a minute\n", qPrintable(kind));
    return table;
}
// -----------------------------------------------------------------------------------------------

// The display texts of the first rows, as the window paints them.
void ShowFirstRows(TTrdTable& table, int rows) {
    int shown = 0;
    for (int r = 1; r <= std::min(rows, table.GetRecordCount()); ++r) {
        table.SetRecNo(r);
        for (const auto& f : table.Fields()) shown += static_cast<int>(table.FieldDisplayText(f.get()).size());
    }
    if (shown == 0) std::fprintf(stderr, "tables_bench: the first rows show no text\n");
}

long ResidentKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Copies the table's existing rows with new keys until it holds n rows.
void Fill(const QString& server, const QString& key, qint64 n, int& version) {
    const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(server, "");
    const QString table = t->Alias();
    bool empty = false;
    // The cache's connections belong to their threads: the rows are written on the reader's.
    CacheData->Reader()->Run([&] {
        TQueryItem* q = CacheData->Reader()->Queries().Add();
        TCacheConnection& db = q->Transaction();
        TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
        db.StartTransaction();
        ds->SetSQL(QStringLiteral("SELECT COUNT(*), MAX(%1), MAX(VER) FROM %2").arg(key, table));
        ds->Open();
        ds->Next();
        qint64 have = ds->Value(0).toLongLong();
        qint64 next = ds->Value(1).toLongLong() + 1;
        version = std::max(version, ds->Value(2).toInt());
        ds->Close();
        if (have >= n) {
            db.Commit();
            CacheData->Reader()->DataSets().Remove(ds);
            CacheData->Reader()->Queries().Remove(q);
            return;
        }
        // Column list of the table, the key and VER replaced.
        ds->SetSQL(QStringLiteral("SELECT FIRST 1 * FROM %1").arg(table));
        ds->Open();
        QStringList columns, values;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const QString c = ds->FieldName(i);
            columns << (c == "DATE" || c == "TIME" || c == "VALUE" || c == "OPEN" ? '"' + c + '"' : c);
            values << (c == key ? QStringLiteral(":K") : c == "VER" ? QStringLiteral(":V") : columns.last());
        }
        ds->Close();
        CacheData->Reader()->DataSets().Remove(ds);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = :SRC")
                                .arg(table, columns.join(','), values.join(','), key);
        std::vector<qint64> sources;
        {
            TDataSetItem* keys = CacheData->Reader()->DataSets().Add();
            keys->SetSQL(QStringLiteral("SELECT %1 FROM %2").arg(key, table));
            keys->Open();
            while (keys->Next()) sources.push_back(keys->Value(0).toLongLong());
            keys->Close();
            CacheData->Reader()->DataSets().Remove(keys);
        }
        if (sources.empty()) {
            std::fprintf(stderr, "tables_bench: %s (%s) holds no rows to copy (count %lld)\n", qPrintable(server),
                         qPrintable(table), static_cast<long long>(have));
            empty = true;
            db.Rollback();
            CacheData->Reader()->Queries().Remove(q);
            return;
        }
        q->SetSQL(sql);
        for (size_t i = 0; have < n; ++i, ++have) {
            q->SetParam("K", next++);
            q->SetParam("V", ++version);
            q->SetParam("SRC", sources[i % sources.size()]);
            q->Execute();
            if (have % 20000 == 0) {
                db.Commit();
                db.StartTransaction();
            }
        }
        db.Commit();
        CacheData->Reader()->Queries().Remove(q);
    });
    if (empty) std::exit(1);
    // As the writer does after a batch: the table's version is the newest row's.
    CacheSnapshot->Tables().FindTable(server, "")->SetVersion(version);
}

// Re-reads after version moves that bring no rows; the time until the first 100 rows' texts are ready.
std::vector<qint64> Rereads(TTrdTable& table, TCacheTableItem* item, int& version) {
    std::vector<qint64> times;
    QElapsedTimer clock;
    for (int round = 0; round < 5; ++round) {
        clock.start();
        item->SetVersion(++version);
        table.CheckCacheVersion();
        if (table.Reading()) table.WaitForRead();
        ShowFirstRows(table, 100);
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times;
}

struct TTableFigures {
    qint64 firstRowsMs = -1, openStallMs = -1, allRowsMs = -1, rereadMaxMs = -1;
};

TTableFigures Measure(const char* kind, const QString& server, const QString& key, qint64 rows, bool wholeQuery) {
    int version = 0;
    QElapsedTimer clock;
    clock.start();
    const qint64 had = CountRows(server);
    Fill(server, key, rows, version);
    if (had < rows)
        std::printf("%s: %lld rows copied in the cache in %lld ms\n", kind, static_cast<long long>(rows - had),
                    static_cast<long long>(clock.elapsed()));
    else
        std::printf("%s: %lld rows from the server in the cache\n", kind, static_cast<long long>(had));

    // The window opens as the terminal opens it, the watchdog on the main thread.
    TTableFigures figures;
    TStallWatchdog watchdog(5, static_cast<int>(kOpenStallGoalMs));
    const long before = ResidentKb();
    watchdog.Start();
    clock.restart();
    auto table = OpenAndWait(kind, 100, [&](TTrdTable& t) {
        ShowFirstRows(t, 100);
        figures.firstRowsMs = clock.elapsed();
    });
    figures.allRowsMs = clock.elapsed();
    const TTrdTable::TReadTimes opened = table ? table->LastReadTimes() : TTrdTable::TReadTimes{};
    RunEventLoopFor(4 * watchdog.PeriodMs());  // a tick held up by the open fires now
    watchdog.Stop();
    figures.openStallMs = watchdog.LongestStallMs();
    if (!table) return figures;
    const long after = ResidentKb();
    TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(table->GetWatchTableName());

    std::vector<qint64> whole;
    if (wholeQuery) {
        TTrdTable::IncrementalRefresh = false;
        whole = Rereads(*table, item, version);
        TTrdTable::IncrementalRefresh = true;
        table->Refresh(true);  // the rows held now are those of a whole read
        table->WaitForRead();
    }
    const std::vector<qint64> newer = Rereads(*table, item, version);
    figures.rereadMaxMs = newer.back();

    // Ten new rows and one stamped version cost one query.
    Fill(server, key, CountRows(server) + 10, version);
    const int queries = table->RefreshCount();
    clock.restart();
    for (int tick = 0; tick < 4; ++tick) {
        table->CheckCacheVersion();
        if (table->Reading()) table->WaitForRead();
    }
    const qint64 tenRows = clock.elapsed();
    const TTrdTable::TReadTimes moved = table->LastReadTimes();
    // The opening goals are the ORDERS window's.
    const bool goals = QLatin1String(kind) == QLatin1String("ORDERS");
    auto goal = [goals](qint64 ms) { return goals ? QStringLiteral(" (goal %1 ms)").arg(ms) : QString(); };
    std::printf(
        "  %d rows; opening the window: first 100 rows' texts ready in %lld ms%s, every row held in %lld ms%s; "
        "longest main-thread stall %lld ms%s\n",
        table->GetRecordCount(), static_cast<long long>(figures.firstRowsMs), qPrintable(goal(kFirstRowsGoalMs)),
        static_cast<long long>(figures.allRowsMs), qPrintable(goal(kAllRowsGoalMs)),
        static_cast<long long>(figures.openStallMs), qPrintable(goal(kOpenStallGoalMs)));
    std::printf(
        "    of which the database's rows %lld ms, their values into the window's store %lld ms (reader's "
        "thread), the hand-over %lld ms (main thread)\n",
        static_cast<long long>(opened.fetchMs), static_cast<long long>(opened.convertMs),
        static_cast<long long>(opened.swapMs));
    if (wholeQuery)
        std::printf("  re-read and first 100 rows shown, whole query: median %lld ms, max %lld ms\n",
                    static_cast<long long>(whole[whole.size() / 2]), static_cast<long long>(whole.back()));
    std::printf(
        "  re-read and first 100 rows shown, newer rows only: median %lld ms, max %lld ms (goal %lld ms)\n"
        "  a version move adding 10 rows: %lld ms, %d quer%s (goal 1)\n"
        "  held: %.1f MB of values, %.1f MB resident growth at opening (goal 60 MB)\n",
        static_cast<long long>(newer[newer.size() / 2]), static_cast<long long>(newer.back()),
        static_cast<long long>(kRereadGoalMs), static_cast<long long>(tenRows), table->RefreshCount() - queries,
        table->RefreshCount() - queries == 1 ? "y" : "ies", static_cast<double>(table->Rows().MemoryBytes()) / 1e6,
        static_cast<double>(after - before) / 1024.0);
    std::printf(
        "    the version move: the database %lld ms, values %lld ms, the merge %lld ms (reader's thread), the "
        "hand-over %lld ms (main thread)\n",
        static_cast<long long>(moved.fetchMs), static_cast<long long>(moved.convertMs),
        static_cast<long long>(moved.mergeMs), static_cast<long long>(moved.swapMs));
    std::fflush(stdout);
    return figures;
}

bool RereadMet(const TTableFigures& f) { return f.rereadMaxMs >= 0 && f.rereadMaxMs < kRereadGoalMs; }

bool OpenMet(const TTableFigures& f) {
    return f.firstRowsMs >= 0 && f.firstRowsMs < kFirstRowsGoalMs && f.openStallMs < kOpenStallGoalMs &&
           f.allRowsMs < kAllRowsGoalMs;
}

// ALL_TRADES holds `rows` trades made up in the cache: four securities, two of 4 decimals and two of
// 2, at prices from 1.00 to 2000.99 whose stored units order them otherwise than their values, and
// quantities from 1 to 5000 in no order.
void FillTradesOfMixedScales(int rows, int& version) {
    const QString table = CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->Alias();
    CacheData->Reader()->Run([&] {
        TQueryItem* q = CacheData->Reader()->Queries().Add();
        TCacheConnection& db = q->Transaction();
        db.StartTransaction();
        q->SetSQL("DELETE FROM " + table);
        q->Execute();
        q->SetSQL("INSERT INTO " + table +
                  " (TRADENO, SECBOARD, SECCODE, BUYSELL, PRICE, QUANTITY, \"VALUE\", ACCRUEDINT, VER) "
                  "VALUES (:N, 'EQBR', :S, :B, :P, :Q, 1, 0, :V)");
        const char* securities[] = {"PLAG", "RVIF", "CHPT", "UA4000900011"};
        ++version;
        for (int n = 1; n <= rows; ++n) {
            const qint64 hundredths = 100 + (qint64(n) * 7919) % 200000;
            q->SetParam("N", 700000000 + n);
            q->SetParam("S", QString::fromLatin1(securities[n % 4]));
            q->SetParam("B", n % 2 ? QStringLiteral("S") : QStringLiteral("B"));
            q->SetParam("P", n % 2 ? hundredths : hundredths * 100);  // RVIF, UA... have 2 decimals
            q->SetParam("Q", 1 + (qint64(n) * 104729) % 5000);
            q->SetParam("V", version);
            q->Execute();
        }
        db.Commit();
        CacheData->Reader()->Queries().Remove(q);
    });
    CacheData->NoteCleared(table);
    CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->SetVersion(version);
}

struct TSortFigures {
    qint64 hourglassMs = -1, firstRowsMs = -1, allRowsMs = -1, stallMs = -1;
    bool ordered = true;
};

// The window re-sorted as a click on its header does it: the time until the hourglass shows (a read
// is running), until the first 100 rows are shown in the new order, and until every row is held.
TSortFigures MeasureSort(int rows) {
    TSortFigures figures;
    int version = 0;
    const QString table = CacheSnapshot->Tables().FindTable("ALL_TRADES", "")->Alias();
    CacheData->Reader()->Run([&] {
        TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
        ds->Transaction().StartTransaction();
        ds->SetSQL("SELECT MAX(VER) FROM " + table);
        ds->Open();
        if (ds->Next()) version = ds->Value(0).toInt();
        ds->Close();
        ds->Transaction().Commit();
        CacheData->Reader()->DataSets().Remove(ds);
    });
    FillTradesOfMixedScales(rows, version);
    auto window = OpenAndWait("ALLTRADES", 100, [](TTrdTable&) {});
    if (!window) return figures;
    TTrdTable& t = *window;
    // The version stamped by the fill is taken first: the sorts start from a quiet window.
    t.CheckCacheVersion();
    t.WaitForRead();
    std::printf("ALLTRADES: %d trades of PLAG, CHPT (4 decimals), RVIF, UA4000900011 (2 decimals)\n",
                t.GetRecordCount());
    // A plain column first, for comparison: the database sorts its stored numbers.
    for (const char* sort : {"QUANTITY", "PRICE", "PRICE desc"}) {
        const QString column = QString::fromLatin1(sort).section(QLatin1Char(' '), 0, 0);
        const TTrdField* field = t.Fields().FieldByName(column);
        const bool descending = QLatin1String(sort).endsWith(QLatin1String("desc"));
        TStallWatchdog watchdog(5, static_cast<int>(kSortStallGoalMs));
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 firstRows = -1, allRows = -1;
        bool ordered = true;
        t.OnRefreshed = [&] {
            if (firstRows < 0 && (t.GetRecordCount() >= 100 || t.RowsComplete())) {
                double last = 0;
                for (int r = 1; r <= std::min(100, t.GetRecordCount()); ++r) {
                    t.SetRecNo(r);
                    const QString shown = t.FieldDisplayText(field);
                    const double value = QString(shown).remove(QLatin1Char(' ')).toDouble();
                    if (r > 1 && (descending ? value > last : value < last)) {
                        if (ordered)
                            std::fprintf(stderr, "tables_bench: row %d shows %s after %g\n", r, qPrintable(shown),
                                         last);
                        ordered = false;
                    }
                    last = value;
                }
                ShowFirstRows(t, 100);
                firstRows = clock.elapsed();
            }
            if (t.RowsComplete() && !t.Reading()) {
                allRows = clock.elapsed();
                loop.quit();
            }
        };
        watchdog.Start();
        clock.start();
        t.SetSortText(QString::fromLatin1(sort));
        t.Refresh(false);  // as a click on the column's header
        const qint64 hourglass = t.Reading() ? clock.elapsed() : -1;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (allRows < 0) loop.exec();
        RunEventLoopFor(4 * watchdog.PeriodMs());
        watchdog.Stop();
        t.OnRefreshed = nullptr;
        const bool price = column == QLatin1String("PRICE");
        std::printf(
            "  sorted by %s: hourglass after %lld ms, first 100 rows shown in order after %lld ms%s%s, "
            "every row held after %lld ms; longest main-thread stall %lld ms\n",
            sort, static_cast<long long>(hourglass), static_cast<long long>(firstRows),
            price ? qPrintable(QStringLiteral(" (goal %1 ms)").arg(kSortedGoalMs)) : "", ordered ? "" : " NOT IN ORDER",
            static_cast<long long>(allRows), static_cast<long long>(watchdog.LongestStallMs()));
        std::fflush(stdout);
        if (!price) continue;
        // The figures are the slower direction's.
        figures.hourglassMs = std::max(figures.hourglassMs, hourglass);
        figures.firstRowsMs = std::max(figures.firstRowsMs, firstRows);
        figures.allRowsMs = std::max(figures.allRowsMs, allRows);
        figures.stallMs = std::max(figures.stallMs, watchdog.LongestStallMs());
        figures.ordered = figures.ordered && ordered && firstRows >= 0;
    }
    return figures;
}

bool SortMet(const TSortFigures& f) {
    return f.ordered && f.hourglassMs >= 0 && f.firstRowsMs >= 0 && f.firstRowsMs < kSortedGoalMs &&
           f.stallMs < kSortStallGoalMs;
}

}  // namespace

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    const TBenchArgs args(argc, argv);
    const TBenchResults results(args);
    const int orders = args.Int("--orders", 100000), trades = args.Int("--trades", 200000);
    const int sortRows = args.Int("--sort-rows", 50000);
    const bool wholeQuery = !args.Has("--no-whole-query");
    QTemporaryDir home;
    UseTemporaryHome(home.path());
    // The server holds the firm's orders; the log-on's loads bring them into the cache.
    ravo::sim::MarketFill fill;
    fill.orders = orders;
    auto server = StartBenchServer(args.OwnProcess(), fill);
    if (!server) return 1;
    QElapsedTimer load;
    load.start();
    if (BenchLogOn(server->Port(), "English") < 0) return 1;
    // The first refresh rounds bring the rows the big tables are made of.
    RunEventLoopFor(3000);
    if (!RunEventLoopUntil([&] { return CountRows("ORDERS") >= orders; }, 300000, 500)) {
        std::fprintf(stderr, "tables_bench: the cache did not get the server's %d orders\n", orders);
        return 1;
    }
    std::printf("tables_bench: simulator %s; log-on and the orders' load took %lld ms\n", server->Where(),
                static_cast<long long>(load.elapsed()));
    const TTableFigures o = Measure("ORDERS", "ORDERS", "ORDERNO", orders, wholeQuery);
    results.Add("orders_first100_ms", static_cast<double>(o.firstRowsMs));
    results.Add("orders_open_stall_ms", static_cast<double>(o.openStallMs));
    results.Add("orders_all_rows_ms", static_cast<double>(o.allRowsMs));
    results.Add("orders_reread_ms", static_cast<double>(o.rereadMaxMs));
    bool met = OpenMet(o) && RereadMet(o);
    if (trades > 0) met = RereadMet(Measure("ALLTRADES", "ALL_TRADES", "TRADENO", trades, wholeQuery)) && met;
    if (sortRows > 0) {
        const TSortFigures sorted = MeasureSort(sortRows);
        results.Add("sort_first100_ms", static_cast<double>(sorted.firstRowsMs));
        results.Add("sort_hourglass_ms", static_cast<double>(sorted.hourglassMs));
        results.Add("sort_stall_ms", static_cast<double>(sorted.stallMs));
        met = SortMet(sorted) && met;
    }
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    return met ? 0 : 2;
}
