// The road of a table row under market activity: from a change on the server to its row in the
// cache with the version stamped. Logs on headless exactly as the terminal does.
//   build/bin/live_bench [--seconds N]   (default 60 s per rate)

#include "bench_logon.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "app/builder.h"
#include "core/guarded_application.h"
#include "core/json.h"
#include "core/log.h"
#include "core/version.h"
#include "data/trade_data.h"
#include "net/profile.h"
#include "net/user.h"
#include "ravosim/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct TPending {
    QString key;
    int64_t target;
    qint64 at;
};

double Percentile(std::vector<qint64> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return static_cast<double>(v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))]);
}

// Runs the market at a rate for a while and measures the refresh delay per table change.
void Measure(ravo::sim::Server& server, int64_t observer, double changesPerSecond, int seconds) {
    auto& ex = server.exchange();
    const uint64_t rowsBefore = ex.stats().changedRows;
    ex.setActivity(changesPerSecond);
    QElapsedTimer clock;
    clock.start();
    std::vector<TPending> pending;
    std::vector<qint64> delays;
    std::vector<int64_t> backlog;  // per second: versions the cache is behind, summed over tables
    qint64 nextSample = 0, nextSecond = 1000;
    const auto items = TradeData->TableList().Items();
    auto stamped = [](const TTableItemPtr& item) {
        const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(item->Name, item->Params);
        return t ? t->Version() : 0;
    };
    auto serverVersion = [&](const TTableItemPtr& item) {
        const TJson a = TJson::parse(ex.table(observer, item->Name.toStdString(), item->Params.toStdString(), INT32_MAX));
        return a.value("ver", int64_t(0));
    };
    while (clock.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.elapsed();
        if (now >= nextSample) {
            nextSample = now + 200;
            for (const auto& item : items) {
                const int64_t v = serverVersion(item);
                if (v > stamped(item)) pending.push_back({item->Key(), v, now});
            }
        }
        for (auto it = pending.begin(); it != pending.end();) {
            TTableItemPtr item = TradeData->TableList().FindKey(it->key);
            if (item && stamped(item) >= it->target) {
                delays.push_back(now - it->at);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (now >= nextSecond) {
            nextSecond += 1000;
            int64_t behind = 0;
            for (const auto& item : items) behind += std::max<int64_t>(0, serverVersion(item) - stamped(item));
            backlog.push_back(behind);
        }
    }
    ex.setActivity(0);
    const double rowsPerSecond = static_cast<double>(ex.stats().changedRows - rowsBefore) * 1000.0 / clock.elapsed();
    const size_t third = backlog.size() / 3;
    double early = 0, late = 0;
    for (size_t i = 0; i < third; ++i) {
        early += static_cast<double>(backlog[i]);
        late += static_cast<double>(backlog[backlog.size() - 1 - i]);
    }
    std::printf("  %6.0f changed rows/s on the server: delay median %5.0f ms, p99 %5.0f ms, max %5.0f ms; "
                "%zu still pending; backlog first third %.0f, last third %.0f (%s)\n",
                rowsPerSecond, Percentile(delays, 0.5), Percentile(delays, 0.99), Percentile(delays, 1.0), pending.size(),
                third ? early / third : 0.0, third ? late / third : 0.0,
                late <= early * 1.5 + 50 ? "keeps up" : "falls behind");
}

// The demo market with 10,000 more securities.
std::string BigScenario() {
    TJson sc = TJson::parse(ravo::sim::demoScenarioText());
    TJson proto = sc["securities"][0];
    for (int i = 0; i < 10000; ++i) {
        TJson s = proto;
        char code[16], isin[16];
        std::snprintf(code, sizeof code, "B%05d", i);
        std::snprintf(isin, sizeof isin, "UA99%08d", i);
        s["code"] = code;
        s["isin"] = isin;
        s["boards"] = TJson::array({"EQBR"});
        s.erase("regNumber");
        sc["securities"].push_back(s);
    }
    return sc.dump();
}

// Log-on to the end of the initial load with 10,000 securities and 50,000 trades of the firm.
int MeasureBigLogon() {
    ravo::sim::ServerOptions options;
    options.exchange.terminalVersion = ProgramVersion();
    options.scenarioText = BigScenario();
    ravo::sim::Server server(options);
    server.start();
    auto& ex = server.exchange();
    for (int i = 0; i < 25000; ++i) {
        ravo::sim::OrderEntry buy;
        buy.firm = "FIRM01";
        buy.user = "TRADER1";
        buy.account = "T010001";
        buy.board = "EQBR";
        buy.security = "BRST";
        buy.side = 'B';
        buy.price = 123450;
        buy.quantity = 2;
        ravo::sim::OrderEntry sell = buy;
        sell.firm = "FIRM02";
        sell.user = "TRADER2";
        sell.account = "T020001";
        sell.side = 'S';
        sell.quantity = 1;
        ex.enterOrder(buy);
        ex.enterOrder(sell);  // two trades per buy order
        ex.enterOrder(sell);
    }
    const qint64 ms = BenchLogOn(server);
    if (ms < 0) return 1;
    auto count = [](const char* name) {
        const TCacheTableItem* t = CacheSnapshot->Tables().FindTable(name, "");
        TDataSetItem* ds = CacheData->Reader()->DataSets().Add();
        ds->SetSQL(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t ? t->Alias() : QString("RDB$DATABASE")));
        ds->Open();
        const qlonglong n = ds->Next() ? ds->Value(0).toLongLong() : 0;
        ds->Close();
        CacheData->Reader()->DataSets().Remove(ds);
        return n;
    };
    std::printf("live_bench: log-on to the end of the initial load with %lld securities rows, %lld TRADES and "
                "%lld ALL_TRADES rows: %lld ms (goal 5000 ms)\n",
                count("SECURITIES"), count("TRADES"), count("ALL_TRADES"), static_cast<long long>(ms));
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--seconds") seconds = std::max(5, atoi(argv[i + 1]));
    QTemporaryDir home;
    home.setAutoRemove(!qEnvironmentVariableIsSet("LIVE_BENCH_LOG"));
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--big") return MeasureBigLogon();

    ravo::sim::ServerOptions options;
    options.exchange.terminalVersion = ProgramVersion();
    ravo::sim::Server server(options);
    server.start();

    const qint64 logonMs = BenchLogOn(server);
    if (logonMs < 0) return 1;
    // A second session of the same user sees the same tables as the terminal.
    const TJson observer = TJson::parse(server.exchange().login("TRADER1", "demo1", "English", "127.0.0.1"));
    const int64_t session = observer["sessionid"].get<int64_t>();
    server.exchange().selectBoards(session, "EQBR");

    std::printf("live_bench: TRADER1 on the demo market, %d s per rate\n", seconds);
    std::printf("  log-on to the end of the initial load: %lld ms\n", static_cast<long long>(logonMs));
    // How many rows one market change moves, to aim at the row rates.
    auto& ex = server.exchange();
    const uint64_t before = ex.stats().changedRows;
    ex.stepActivity(2000);
    const double rowsPerChange = std::max(0.1, static_cast<double>(ex.stats().changedRows - before) / 2000.0);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Measure(server, session, 1000 / rowsPerChange, seconds);
    Measure(server, session, 10000 / rowsPerChange, seconds);
    std::printf("  longest main-thread step of the cache writer: %lld ms (goal 50 ms)\n",
                static_cast<long long>(CacheData->Writer()->LongestStepMs()));
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    return 0;
}
