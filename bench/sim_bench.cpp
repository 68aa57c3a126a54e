// The exchange simulator under load: the activity generator and matching engine run at a high
// rate while ten simulated terminals log on, load their tables and poll "refresh" and "table"
// over loopback HTTP, as the terminal does. Reports changed rows per second, answers per second
// and the median and 99th-percentile answer times. Run by hand: build/bin/bench_sim.
#include "ravosim/server.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// libcurl write callback: each chunk of the answer body is appended to the std::string given
// through CURLOPT_WRITEDATA, and the full byte count is returned, since returning fewer bytes
// makes libcurl stop the transfer with a write error.
size_t collect(char* p, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(p, size * n);
    return size * n;
}

// One terminal's connection: a libcurl handle with the terminal's headers, reused between requests.
class Connection {
public:
    // The header list is built once here and handed to every request; the empty "Expect:" header
    // stops libcurl from sending "Expect: 100-continue" on larger POST bodies and waiting for the
    // server's go-ahead.
    explicit Connection(std::string root) : root_(std::move(root)), curl_(curl_easy_init()) {
        headers_ = curl_slist_append(headers_, "Accept: application/json");
        headers_ = curl_slist_append(headers_, "Accept-Encoding: gzip");
        headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        headers_ = curl_slist_append(headers_, "Content-Encoding: application/json");
        headers_ = curl_slist_append(headers_, "Expect:");
    }
    // The header list is freed only here, together with the handle, because libcurl reads it again
    // on each perform.
    ~Connection() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(curl_);
    }
    // The answer body, or empty on a transport failure; the time it took goes to `ms`.
    std::string post(const std::string& resource, const std::string& body, double& ms) {
        std::string out, url = root_ + "/cs/" + resource;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &out);
        // Several terminal threads use libcurl at once, and signal-based timeouts do not mix with
        // threads, so signals are turned off.
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        // A request that hangs is ended after 15 s and counted by the caller as a failure, rather
        // than blocking its terminal thread.
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 15000L);
        auto t0 = Clock::now();
        CURLcode rc = curl_easy_perform(curl_);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Any transport error gives an empty body, which json::parse without exceptions turns into
        // a discarded value, so callers see it as neither object nor array.
        return rc == CURLE_OK ? out : std::string();
    }

private:
    std::string root_;
    CURL* curl_;
    curl_slist* headers_ = nullptr;
};

// Shared by all ten terminal threads; every member is read or written only under mu.
struct Totals {
    std::mutex mu;
    std::vector<double> times;  // every answer during the measured period, ms
    uint64_t tables = 0, refreshes = 0, failures = 0;
};

// One simulated terminal: the log-on loads, then a refresh poll every `interval`, fetching each
// table the poll names from the version it holds.
void terminal(const std::string& root, const std::string& user, std::chrono::milliseconds interval,
              const std::atomic<bool>& measuring, const std::atomic<bool>& stop, Totals& totals) {
    // Each thread owns its own Connection, so a libcurl handle is never used by two threads.
    Connection c(root);
    double ms = 0;
    json login =
        json::parse(c.post("login", json{{"userid", user}, {"password", "demo1"}, {"language", "English"}}.dump(), ms),
                    nullptr, false);
    // A failed log-on is counted even outside the measured window, and that terminal then does
    // nothing more.
    if (!login.is_object() || !login.contains("sessionid")) {
        std::lock_guard<std::mutex> g(totals.mu);
        totals.failures++;
        return;
    }
    int64_t sid = login["sessionid"];
    const std::string b12(12, ' ');
    // Each (table name, params) pair maps to the version last received for it, starting from 0.
    std::map<std::pair<std::string, std::string>, int64_t> held = {{{"TRADETIME", ""}, 0},
                                                                   {{"INDEXES", ""}, 0},
                                                                   {{"BCMESSAGES", ""}, 0},
                                                                   {{"USERS", ""}, 0},
                                                                   {{"FIRMS", ""}, 0},
                                                                   {{"USTRADES", ""}, 0},
                                                                   {{"ALL_TRADES", ""}, 0},
                                                                   {{"TRADES", ""}, 0},
                                                                   {{"TRADES", "WITHDRAW"}, 0},
                                                                   {{"REPORTS", "SENDED"}, 0},
                                                                   {{"REPORTS", "RECEIVED"}, 0},
                                                                   {{"NEGDEALS", "SENDED"}, 0},
                                                                   {{"NEGDEALS", "RECEIVED"}, 0},
                                                                   {{"ORDERS", ""}, 0},
                                                                   {{"QUOTES", b12}, 0},
                                                                   {{"POSITIONS", b12}, 0},
                                                                   {{"FIRM_HOLDING_TOTAL", b12 + b12}, 0},
                                                                   {{"SECURITIES", ""}, 0},
                                                                   {{"EXT_ORDERBOOK", "EQBRBRST          N"}, 0},
                                                                   {{"EXT_ORDERBOOK", "EQBRKRPE          N"}, 0},
                                                                   {{"QUOTEBOOK", "EQQTKRPE        "}, 0}};
    // Posts the held version and keeps the version in the answer for the next poll; held[] inserts
    // a pair it does not yet have, so a table named by a refresh but not listed here joins later
    // polls.
    auto fetch = [&](const std::string& name, const std::string& params) {
        double t = 0;
        std::string body = c.post(
            "table", json{{"sessionid", sid}, {"name", name}, {"params", params}, {"ver", held[{name, params}]}}.dump(),
            t);
        json a = json::parse(body, nullptr, false);
        bool ok = a.is_object() && a.contains("ver");
        if (ok) held[{name, params}] = a["ver"].get<int64_t>();
        // Answers are recorded only while measuring is set; an answer without "ver" counts as a
        // failure.
        if (measuring) {
            std::lock_guard<std::mutex> g(totals.mu);
            totals.times.push_back(t);
            totals.tables++;
            totals.failures += !ok;
        }
    };
    // Iterates a copy of held, so the loop walks the starting set of tables while fetch writes
    // versions into held.
    for (const auto& [key, ver] : std::map(held)) {
        // "open" is posted for every table except TRADES with empty params, which is only fetched;
        // TRADES with "WITHDRAW" is opened.
        if (key.first != "TRADES" || !key.second.empty())
            c.post("open", json{{"sessionid", sid}, {"name", key.first}, {"params", key.second}}.dump(), ms);
        fetch(key.first, key.second);
    }
    while (!stop) {
        // The deadline is taken before the request, so polls start one interval apart; a poll
        // slower than the interval makes sleep_until return at once.
        auto next = Clock::now() + interval;
        json tables = json::array();
        // Every held table is listed with its version; the answer is expected to be an array of
        // the keys that changed.
        for (const auto& [key, ver] : held)
            tables.push_back({{"name", key.first}, {"params", key.second}, {"ver", ver}});
        double t = 0;
        json changed =
            json::parse(c.post("refresh", json{{"sessionid", sid}, {"tables", tables}}.dump(), t), nullptr, false);
        if (measuring) {
            std::lock_guard<std::mutex> g(totals.mu);
            totals.times.push_back(t);
            totals.refreshes++;
            totals.failures += !changed.is_array();
        }
        if (changed.is_array())
            for (const auto& k : changed) {
                // A key is split at its first '|': "ORDERS|" gives ORDERS with empty params,
                // "EXT_ORDERBOOK|EQBRBRST          N" gives the book name and that parameter.
                std::string key = k.get<std::string>();
                auto bar = key.find('|');
                fetch(key.substr(0, bar), key.substr(bar + 1));
            }
        std::this_thread::sleep_until(next);
    }
}

// Nearest-rank by index floor(p·n), clamped to the last element: with 200 times, p 0.99 picks
// index 198 and p 0.5 index 100; an empty vector gives 0. nth_element reorders the caller's vector
// in place.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
    return v[i];
}

// Arguments: market changes per second, terminal poll interval in ms.
void BM_MarketWithTenTerminals(benchmark::State& state) {
    const double activity = static_cast<double>(state.range(0));
    const auto interval = std::chrono::milliseconds(state.range(1));
    const auto measured = std::chrono::seconds(6);
    for (auto _ : state) {
        // Port 0 lets the system choose a free port, read back through rootUrl; activity starts at
        // 0 so log-ons and first loads meet a quiet market, and the fixed seed keeps runs
        // comparable.
        ravo::sim::ServerOptions o;
        o.port = 0;
        o.exchange.activity = 0;
        o.exchange.seed = 11;
        ravo::sim::Server server(o);
        server.start();
        std::atomic<bool> measuring{false}, stop{false};
        Totals totals;
        const char* users[] = {"TRADER1", "MANAGER1", "TRADER2", "ADMIN1", "MAKLER1"};
        std::vector<std::thread> terminals;
        // Ten threads over five users, so each user is logged on twice.
        for (int i = 0; i < 10; ++i)
            terminals.emplace_back(terminal, server.rootUrl(), users[i % 5], interval, std::cref(measuring),
                                   std::cref(stop), std::ref(totals));
        std::this_thread::sleep_for(std::chrono::seconds(2));  // log-ons and first loads
        server.exchange().setActivity(activity);
        // The generator gets half a second at the new rate before the first statistics snapshot.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto before = server.exchange().stats();
        auto t0 = Clock::now();
        measuring = true;
        std::this_thread::sleep_for(measured);
        measuring = false;
        auto after = server.exchange().stats();
        // The window's real length, slightly over six seconds, is used both for every rate and as
        // the iteration time.
        double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        stop = true;
        for (auto& t : terminals) t.join();
        server.stop();
        // With UseManualTime this window is what gets reported, not the whole iteration with
        // server start, warm-up and thread joins.
        state.SetIterationTime(seconds);

        double rows = static_cast<double>(after.changedRows - before.changedRows) / seconds;
        double actions = static_cast<double>(after.actions - before.actions) / seconds;
        state.counters["changed_rows_per_s"] = rows;
        state.counters["market_changes_per_s"] = actions;
        // For example, 2,850 market changes a second against an activity of 3000 gives 0.95.
        state.counters["kept_rate"] = actions / activity;  // 1.0: the generator did not fall behind
        state.counters["trades_per_s"] = static_cast<double>(after.trades - before.trades) / seconds;
        state.counters["table_answers_per_s"] = static_cast<double>(totals.tables) / seconds;
        state.counters["refresh_answers_per_s"] = static_cast<double>(totals.refreshes) / seconds;
        state.counters["answer_ms_p50"] = percentile(totals.times, 0.50);
        state.counters["answer_ms_p99"] = percentile(totals.times, 0.99);
        state.counters["failed_answers"] = static_cast<double>(totals.failures);
        state.counters["meets_10k_rows"] = rows >= 10000 ? 1 : 0;
    }
}
// Each argument pair is market changes per second and poll interval in ms; one iteration each,
// since every iteration starts its own server and ten threads.
BENCHMARK(BM_MarketWithTenTerminals)
    ->Args({3000, 1000})  // terminals at their real pace: one poll a second
    ->Args({3000, 250})   // four times faster
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The engine alone, without HTTP: market changes and the rows they move, per second.
void BM_EngineAlone(benchmark::State& state) {
    // The server is never started here; only its exchange is stepped directly, so no HTTP or
    // terminal work is timed.
    ravo::sim::ServerOptions o;
    o.port = 0;
    ravo::sim::Server server(o);
    auto before = server.exchange().stats();
    for (auto _ : state) server.exchange().stepActivity(100);
    auto after = server.exchange().stats();
    // kIsRate divides the count by the benchmark's total time, which turns it into a per-second
    // figure.
    state.counters["market_changes_per_s"] =
        benchmark::Counter(static_cast<double>(after.actions - before.actions), benchmark::Counter::kIsRate);
    state.counters["changed_rows_per_s"] =
        benchmark::Counter(static_cast<double>(after.changedRows - before.changedRows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs both registered benchmarks.
BENCHMARK_MAIN();
