// The road of a table row under market activity: from a change on the server to its row in the
// cache with the version stamped, and how long the main thread stalls meanwhile. Logs on
// headless exactly as the terminal does, to the simulator in its own process.
//   build/bin/live_bench [--seconds N] [--in-process] [--results FILE]   (default 60 s per rate)
//   build/bin/live_bench --big [--in-process] [--results FILE]
//   build/bin/live_bench --sheet [--in-process] [--results FILE]

#include "app/builder.h"
#include "bench_logon.h"
#include "bench_server.h"
#include "bench_support.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/guarded_application.h"
#include "core/json.h"
#include "core/log.h"
#include "core/version.h"
#include "data/table_list.h"
#include "data/trade_data.h"
#include "net/profile.h"
#include "net/user.h"
#include "support/stall_watchdog.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Goals in ms: the longest main-thread stall at 10,000 rows/s, the p99 delay at 1,000 rows/s, the
// big log-on, and the saved sheet's completion.
constexpr qint64 kStallGoalMs = 50, kP99GoalMs = 1200, kBigLogonGoalMs = 3000, kSheetGoalMs = 4000;

// libcurl write callback: appends size * n bytes to the std::string set as CURLOPT_WRITEDATA and
// returns that count, since a smaller one makes libcurl abort the transfer.
size_t Collect(char* p, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(p, size * n);
    return size * n;
}

// A second session of the terminal's user, on a thread of its own so that the main thread's
// time is the terminal's: every 200 ms it asks the server for the version of each table the
// terminal keeps.
class TVersionProbe {
public:
    // A version that one request returned for the table at index table; at is the clock reading at
    // the start of its round, shared by every sample of that round.
    struct TSample {
        size_t table;
        int64_t version;
        qint64 at;  // ms on the measurement's clock
    };

    // Logs on and selects the board at construction, on the caller's thread; after that the one
    // curl handle is used only by the thread Run starts.
    TVersionProbe(int port, std::vector<std::pair<std::string, std::string>> tables)
        : root_("http://127.0.0.1:" + std::to_string(port) + "/tradeengine/cs/"), tables_(std::move(tables)),
          curl_(curl_easy_init()) {
        headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        // An empty Expect: header keeps libcurl from sending Expect: 100-continue on posts.
        headers_ = curl_slist_append(headers_, "Expect:");
        const TJson login =
            TJson::parse(Post("login", TJson{{"userid", "TRADER1"}, {"password", "demo1"}, {"language", "English"}}),
                         nullptr, false);
        // An unreadable or failed reply leaves session_ at 0, which LoggedOn reports, and then no
        // board is selected.
        session_ = login.is_object() ? login.value("sessionid", int64_t(0)) : 0;
        if (session_) Post("boards", TJson{{"sessionid", session_}, {"boards", "EQBR"}});
    }
    ~TVersionProbe() {
        // The thread is joined before the curl handle and header list it uses are freed.
        Halt();
        curl_slist_free_all(headers_);
        curl_easy_cleanup(curl_);
    }
    bool LoggedOn() const { return session_ != 0; }
    size_t TableCount() const { return tables_.size(); }

    void Run(QElapsedTimer clock) {
        // Joins any earlier thread first; clock is copied in, so elapsed times run from the
        // caller's start.
        Halt();
        stop_ = false;
        thread_ = std::thread([this, clock] {
            std::unique_lock<std::mutex> lock(mu_);
            while (!stop_) {
                // The lock is released for the HTTP round so that Take and Halt are not held up by
                // requests.
                lock.unlock();
                const qint64 at = clock.elapsed();
                std::vector<TSample> round;
                for (size_t i = 0; i < tables_.size(); ++i) {
                    // Every request sends ver INT32_MAX; only replies that are objects with a ver
                    // field become samples.
                    const TJson a = TJson::parse(Post("table", TJson{{"sessionid", session_},
                                                                     {"name", tables_[i].first},
                                                                     {"params", tables_[i].second},
                                                                     {"ver", INT32_MAX}}),
                                                 nullptr, false);
                    if (a.is_object() && a.contains("ver")) round.push_back({i, a["ver"].get<int64_t>(), at});
                }
                lock.lock();
                samples_.insert(samples_.end(), round.begin(), round.end());
                // Waits out the rest of 200 ms from the round's start, e.g. a round from 1000 to
                // 1130 ms waits 70 ms, and none if the round ran over; Halt's notify ends the wait
                // early.
                wake_.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(0, at + 200 - clock.elapsed())),
                               [this] { return stop_; });
            }
        });
    }
    // Sets stop_ under the lock so the waiting thread sees it, wakes that thread and joins it;
    // with no thread it only sets stop_.
    void Halt() {
        {
            std::lock_guard<std::mutex> g(mu_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    std::vector<TSample> Take() {
        std::lock_guard<std::mutex> g(mu_);
        // Hands over every sample gathered so far and leaves the buffer empty, so each sample is
        // taken once.
        return std::exchange(samples_, {});
    }

private:
    std::string Post(const char* resource, const TJson& body) {
        std::string out, url = root_ + resource, text = body.dump();
        // Every option is set again on each call; the body text stays alive through
        // curl_easy_perform, which reads it through that pointer.
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, text.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(text.size()));
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &out);
        // NOSIGNAL keeps libcurl from using signals, and each request gives up after 10 s.
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 10000L);
        // Any failure yields an empty string, which parses as no object.
        return curl_easy_perform(curl_) == CURLE_OK ? out : std::string();
    }

    std::string root_;
    std::vector<std::pair<std::string, std::string>> tables_;
    CURL* curl_;
    curl_slist* headers_ = nullptr;
    int64_t session_ = 0;
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable wake_;
    // True while no thread runs; Run clears it before starting one.
    bool stop_ = true;
    std::vector<TSample> samples_;
};

double Percentile(std::vector<qint64> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Index floor(p * size), capped at the last: for 200 delays p 0.99 takes index 198, p 0.5 the
    // 101st smallest, and p 1.0 the largest.
    return static_cast<double>(v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))]);
}

struct TRateFigures {
    // early and late are the mean per-second backlog over the first and last thirds of the run.
    double rowsPerSecond = 0, median = 0, p99 = 0, max = 0, early = 0, late = 0;
    size_t pending = 0;
    qint64 longestStallMs = 0;
    int stalls = 0;
};

// Runs the market at a rate for a while: the refresh delay of each table change the probe saw,
// and the main thread's stalls meanwhile. The main thread runs its event loop as the terminal's.
TRateFigures Measure(TBenchServer& server, TVersionProbe& probe, const std::vector<TTableItemPtr>& items,
                     double changesPerSecond, int seconds, TStallWatchdog& watchdog) {
    const uint64_t rowsBefore = server.ChangedRows();
    server.SetActivity(changesPerSecond);
    QElapsedTimer clock;
    clock.start();
    // The probe, the watchdog's run and the delays below all count from this clock, started once
    // the activity is set.
    probe.Run(clock);
    watchdog.Reset();
    watchdog.Start();

    struct TPending {
        size_t table;
        int64_t target;
        qint64 at;
    };
    std::vector<TPending> pending;
    std::vector<qint64> delays;
    // Highest version the probe has seen per table.
    std::vector<int64_t> latest(items.size(), 0);
    std::vector<int64_t> backlog;  // per second: versions the cache is behind, summed over tables
    qint64 nextSecond = 1000;
    // The cache's stamped version of item i's table; a table not in the snapshot counts as version
    // 0.
    auto stamped = [&items](size_t i) {
        const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(items[i]->Name, items[i]->Params);
        return t ? t->Version() : 0;
    };
    QEventLoop loop;
    QTimer check;
    // Every 10 ms, each probed version above the cache's becomes a pending target, and a target
    // counts as reached once the cache's version is at least that high; the delay runs from the
    // start of the probe round that saw the version to the tick that finds it stamped.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        for (const auto& s : probe.Take()) {
            latest[s.table] = std::max(latest[s.table], s.version);
            if (s.version > stamped(s.table)) pending.push_back({s.table, s.version, s.at});
        }
        for (auto it = pending.begin(); it != pending.end();) {
            if (stamped(it->table) >= it->target) {
                delays.push_back(now - it->at);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        // Once a second, sums over the tables how far the cache's version lags the probe's latest,
        // never below 0 per table.
        if (now >= nextSecond) {
            nextSecond += 1000;
            int64_t behind = 0;
            for (size_t i = 0; i < items.size(); ++i) behind += std::max<int64_t>(0, latest[i] - stamped(i));
            backlog.push_back(behind);
        }
    });
    check.start(10);
    // The run lasts seconds * 1000 ms; then the check, the watchdog, the probe and the activity
    // stop in that order.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    check.stop();
    watchdog.Stop();
    probe.Halt();
    server.SetActivity(0);

    TRateFigures f;
    // Rows changed on the server per second of the run, by the same clock.
    f.rowsPerSecond =
        static_cast<double>(server.ChangedRows() - rowsBefore) * 1000.0 / static_cast<double>(clock.elapsed());
    f.median = Percentile(delays, 0.5);
    f.p99 = Percentile(delays, 0.99);
    f.max = Percentile(delays, 1.0);
    f.pending = pending.size();
    // With fewer than 3 seconds of backlog, third is 0 and both averages stay 0; with 30 samples,
    // early averages the first 10 and late the last 10.
    const size_t third = backlog.size() / 3;
    for (size_t i = 0; i < third; ++i) {
        f.early += static_cast<double>(backlog[i]);
        f.late += static_cast<double>(backlog[backlog.size() - 1 - i]);
    }
    if (third) {
        f.early /= static_cast<double>(third);
        f.late /= static_cast<double>(third);
    }
    f.longestStallMs = watchdog.LongestStallMs();
    f.stalls = watchdog.StallsOverBound();
    std::printf(
        "  %6.0f changed rows/s on the server: delay median %5.0f ms, p99 %5.0f ms, max %5.0f ms; "
        "%zu still pending; backlog first third %.0f, last third %.0f (%s)\n"
        "          longest main-thread stall %lld ms, %d over %d ms\n",
        f.rowsPerSecond, f.median, f.p99, f.max, f.pending, f.early, f.late,
        f.late <= f.early * 1.5 + 50 ? "keeps up" : "falls behind", static_cast<long long>(f.longestStallMs), f.stalls,
        watchdog.BoundMs());
    // Flushed so each rate's line shows before the next run starts.
    std::fflush(stdout);
    return f;
}

// Log-on to the end of the initial load with 10,000 securities and 50,000 trades of the firm.
int MeasureBigLogon(const TBenchArgs& args, const TBenchResults& results) {
    ravo::sim::MarketFill fill;
    fill.securities = 10000;
    fill.trades = 50000;  // of TRADER1's firm
    // A market of 10,000 securities and 50,000 trades for this run alone, in its own process
    // unless --in-process.
    auto server = StartBenchServer(args.OwnProcess(), fill);
    if (!server) return 1;
    // Milliseconds of the log-on; a negative value means it failed.
    const qint64 ms = BenchLogOn(server->Port());
    if (ms < 0) return 1;
    // Counts rows with COUNT(*) on the reader's thread in the table's cache alias; a table missing
    // from the snapshot is counted in RDB$DATABASE instead.
    auto count = [](const char* name) {
        const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, "");
        qlonglong n = 0;
        CacheData->Reader()->Run([&] {
            TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
            ds->SetSQL(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t ? t->Alias() : QString("RDB$DATABASE")));
            ds->Open();
            n = ds->Next() ? ds->Value(0).toLongLong() : 0;
            ds->Close();
            CacheData->Reader()->DataSets().Remove(ds);
        });
        return n;
    };
    std::printf(
        "live_bench (simulator %s): log-on to the end of the initial load with %lld securities rows, %lld TRADES and "
        "%lld ALL_TRADES rows: %lld ms (goal %lld ms)\n",
        server->Where(), count("SECURITIES"), count("TRADES"), count("ALL_TRADES"), static_cast<long long>(ms),
        static_cast<long long>(kBigLogonGoalMs));
    std::printf(
        "  where the time went, per table loaded (ms): fetch, parse, statements, write, commit; "
        "waited for the writer\n");
    qint64 tables = 0;
    // Every table's total is summed, but only tables of 1000 rows or more get a line.
    for (const TTableLoadTimes& t : TradeData->TableList().LoadTimes()) {
        tables += t.TotalMs;
        if (t.Rows < 1000) continue;
        std::printf("    %-12s %-12s %6d rows %6lld ms: %5lld %5lld %5lld %5lld %5lld; %5lld\n", qPrintable(t.Name),
                    qPrintable(t.Params), t.Rows, static_cast<long long>(t.TotalMs), static_cast<long long>(t.FetchMs),
                    static_cast<long long>(t.ParseMs), static_cast<long long>(t.MakeMs),
                    static_cast<long long>(t.WriteMs), static_cast<long long>(t.CommitMs),
                    static_cast<long long>(t.WaitMs));
    }
    std::printf("    every table's own time together %lld ms (SECURITIES is written beside the others)\n",
                static_cast<long long>(tables));
    results.Add("logon_big_ms", static_cast<double>(ms));
    // Rows of the three tables after the load, counted again.
    results.Add("logon_big_rows", static_cast<double>(count("SECURITIES") + count("TRADES") + count("ALL_TRADES")));
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    // 0 when the log-on beats its goal and 2 when not; 1 was returned for a failed setup.
    return ms < kBigLogonGoalMs ? 0 : 2;
}

// From the boards chosen to every window of a saved sheet holding the server's rows, on the big
// market: SECS, ORDERS, ALLTRADES and PLAG's order book, made as a sheet restores its windows right
// after the log-on.
int MeasureSheet(const TBenchArgs& args, const TBenchResults& results) {
    ravo::sim::MarketFill fill;
    fill.securities = 10000;
    fill.trades = 50000;
    // orders also sets how many rows the ORDERS window must reach to count as complete.
    fill.orders = 45000;
    auto server = StartBenchServer(args.OwnProcess(), fill);
    if (!server) return 1;
    if (BenchLogOn(server->Port()) < 0) return 1;
    // Time from the boards being chosen to the end of the log-on.
    const qint64 logon = TBenchLogonUI::BoardsChosen().elapsed();
    struct TWindow {
        const char* kind;
        qint64 rows;  // at least, once complete
        std::unique_ptr<TTrdTable> table;
        // Stays -1 until the window is first seen complete, then holds the ms since the boards
        // were chosen.
        qint64 completeMs = -1;
    };
    std::vector<TWindow> windows;
    windows.push_back({"SECS", fill.securities, TrdTablesBroker->MakeTable("SECS", nullptr)});
    windows.push_back({"ORDERS", fill.orders, TrdTablesBroker->MakeTable("ORDERS", nullptr)});
    windows.push_back({"ALLTRADES", fill.trades, TrdTablesBroker->MakeTable("ALLTRADES", nullptr)});
    // Without a parameter set from the broker, the book's table is made with null params.
    std::unique_ptr<TBaseParamSet> book = TrdTablesBroker->MakeTableParamSet("ORDERBOOK");
    if (book) {
        book->SetAsString("SECBOARD", "EQBR");
        book->SetAsString("SECCODE", "PLAG");
    }
    windows.push_back({"ORDERBOOK", 1, TrdTablesBroker->MakeTable("ORDERBOOK", std::move(book))});
    TStallWatchdog watchdog(5, 16);
    watchdog.Start();
    // Polled every 5 ms for up to 120 s; a window is stamped once, when it is not reading, its
    // rows are complete and it holds at least its row count, and the wait ends when all are
    // stamped, so all is false on a timeout.
    const bool all = RunEventLoopUntil(
        [&] {
            bool done = true;
            for (TWindow& w : windows) {
                if (w.completeMs < 0 && w.table && !w.table->Reading() && w.table->RowsComplete() &&
                    w.table->GetRecordCount() >= w.rows)
                    w.completeMs = TBenchLogonUI::BoardsChosen().elapsed();
                done = done && w.completeMs >= 0;
            }
            return done;
        },
        120000, 5);
    watchdog.Stop();
    qint64 sheet = 0;
    std::printf("live_bench (simulator %s): a saved sheet on the big market, from the boards chosen: log-on %lld ms\n",
                server->Where(), static_cast<long long>(logon));
    for (const TWindow& w : windows) {
        std::printf("  %-10s %7d rows, complete after %lld ms\n", w.kind, w.table ? w.table->GetRecordCount() : 0,
                    static_cast<long long>(w.completeMs));
        // The sheet's time is the latest window's; an unfinished window's -1 never raises it.
        sheet = std::max(sheet, w.completeMs);
    }
    std::printf("  every window complete after %lld ms (goal %lld ms); longest main-thread stall %lld ms\n",
                static_cast<long long>(all ? sheet : -1), static_cast<long long>(kSheetGoalMs),
                static_cast<long long>(watchdog.LongestStallMs()));
    if (all) results.Add("sheet_complete_ms", static_cast<double>(sheet));
    // The tables are destroyed before logout.
    windows.clear();
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    return all && sheet < kSheetGoalMs ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    const TBenchArgs args(argc, argv);
    const TBenchResults results(args);
    // At least 5 s per rate; a missing or non-numeric --seconds gives 60.
    const int seconds = std::max(5, args.Int("--seconds", 60));
    // Runs before any curl handle exists, since the probe makes one.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir home;
    // Setting LIVE_BENCH_LOG keeps the temporary folder after exit.
    home.setAutoRemove(!qEnvironmentVariableIsSet("LIVE_BENCH_LOG"));
    UseTemporaryHome(home.path());
    // --big and --sheet each run alone and return; --big wins if both are given.
    if (args.Has("--big")) return MeasureBigLogon(args, results);
    if (args.Has("--sheet")) return MeasureSheet(args, results);

    auto server = StartBenchServer(args.OwnProcess());
    if (!server) return 1;
    const qint64 logonMs = BenchLogOn(server->Port());
    if (logonMs < 0) return 1;
    // Every table the terminal keeps after the log-on; the probe asks the server about each one by
    // name and params.
    const std::vector<TTableItemPtr> items = TradeData->TableList().Items();
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& item : items) keys.emplace_back(item->Name.toStdString(), item->Params.toStdString());
    TVersionProbe probe(server->Port(), keys);
    if (!probe.LoggedOn()) {
        std::fprintf(stderr, "live_bench: the probe's log-on failed\n");
        return 1;
    }

    std::printf("live_bench: TRADER1 on the demo market, simulator %s, %d s per rate, %zu tables\n", server->Where(),
                seconds, items.size());
    std::printf("  log-on to the end of the initial load: %lld ms\n", static_cast<long long>(logonMs));
    // How many rows one market change moves, to aim at the row rates.
    const uint64_t before = server->ChangedRows();
    server->Step(2000);
    // Rows per market change over 2000 steps, at least 0.1; e.g. 4000 rows gives 2, so 1000 / 2 =
    // 500 changes per second aims at 1,000 rows/s.
    const double rowsPerChange = std::max(0.1, static_cast<double>(server->ChangedRows() - before) / 2000.0);
    // 3 s of event processing after the steps, before the first measured run.
    RunEventLoopFor(3000);
    // One watchdog serves both rates; Measure resets it before each.
    TStallWatchdog watchdog(5, static_cast<int>(kStallGoalMs));
    const TRateFigures low = Measure(*server, probe, items, 1000 / rowsPerChange, seconds, watchdog);
    const TRateFigures high = Measure(*server, probe, items, 10000 / rowsPerChange, seconds, watchdog);
    std::printf(
        "  p99 at 1,000 rows/s: %.0f ms (goal %lld ms); longest stall at 10,000 rows/s: %lld ms (goal %lld ms)\n"
        "  longest batch of the cache writer (its own thread): %lld ms\n",
        low.p99, static_cast<long long>(kP99GoalMs), static_cast<long long>(high.longestStallMs),
        static_cast<long long>(kStallGoalMs), static_cast<long long>(CacheData->Writer()->LongestStepMs()));
    results.Add("p99_1k_ms", low.p99);
    results.Add("stall_1k_ms", static_cast<double>(low.longestStallMs));
    results.Add("p99_10k_ms", high.p99);
    results.Add("stall_10k_ms", static_cast<double>(high.longestStallMs));
    results.Add("rows_10k", high.rowsPerSecond);
    results.Add("rows_1k", low.rowsPerSecond);
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    // Passes only if the low rate's p99 and the high rate's longest stall both beat their goals.
    return low.p99 < static_cast<double>(kP99GoalMs) && high.longestStallMs < kStallGoalMs ? 0 : 2;
}
