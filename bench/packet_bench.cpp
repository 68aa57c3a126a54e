// A packet run against a bare loop: 10,000 immediate-or-cancel orders (away from the book, so each
// is entered and its rest given up) entered by a packet run, against the same orders each signed
// and sent by the session's client in a plain loop on the main thread, and against the execute
// step in a loop (which also logs each answer, as the run does). Also the main thread's longest
// stall during the run, and how many lines are answered after Stop.
//   build/bin/packet_bench [--lines N] [--bare N] [--in-process] [--results FILE]

#include "app/builder.h"
#include "bench_logon.h"
#include "bench_server.h"
#include "bench_support.h"
#include "core/guarded_application.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "meta/transaction.h"
#include "net/user.h"
#include "net/user_client.h"
#include "packets/packet.h"
#include "packets/packet_model.h"
#include "packets/packet_run.h"
#include "support/stall_watchdog.h"
#include "tables/param_set.h"
#include "trading/transaction_executor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr double kRateGoalPct = 70;
constexpr qint64 kStallGoalMs = 50;

// An order for one lot of PLAG at 1.0000, far below the book: entered, nothing traded, its rest
// given up at once.
void FillOrder(TBaseParamSet& set) {
    auto put = [&](const char* name, const QString& value) {
        TMemField* field = set.FindField(QString::fromLatin1(name));
        if (field->DataType() == mftChar)
            field->SetAsChar(value.at(0));
        else
            field->SetAsString(value);
    };
    put("SECBOARD", "EQBR");
    put("SECCODE", "PLAG");
    put("ACCOUNT", "T010001");
    put("BUYSELL", "B");
    put("MKTLIMIT", "L");
    put("SPLITFLAG", "S");
    put("IMMCANCEL", "N");
    set.SetAsInt64(QStringLiteral("PRICE"), 10000);
    set.SetAsInt64(QStringLiteral("QUANTITY"), 1);
}

void FillPacket(TPacket& packet, int lines) {
    TBaseParamSet& records = packet.Records();
    records.Clear();
    for (int i = 0; i < lines; ++i) {
        records.Append();
        FillOrder(records);
        records.SetAsInteger(QStringLiteral("TRANSTATUS"), psNotEntered);
        records.SetAsString(QStringLiteral("GUID"), TBaseParamSet::NewGuid());
    }
}

// Orders a second by the session's own client, each built, signed and sent on the main thread;
// with `logged`, through the whole execute step (its answer read and logged) as a dialog sends.
double BareRate(TPacket& packet, int orders, bool logged) {
    std::unique_ptr<TBaseParamSet> set = packet.NewParamSet();
    FillOrder(*set);
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < orders; ++i) {
        std::unique_ptr<TTransaction> transaction = MetaData->CreateTransaction(set->TranName());
        set->FillTransaction(*transaction);
        if (logged) {
            if (TTransactionExecutor::Execute(*transaction) && transaction->ResultCode == 0) ++answered;
            continue;
        }
        TTransactionRec rec;
        QDateTime sent;
        if (!TTransactionExecutor::Prepare(*transaction, rec, sent)) break;
        if (UserClient->ExecuteTransaction(User->SessionId(), rec) && rec.Code == 0) ++answered;
    }
    const qint64 ms = std::max<qint64>(1, clock.elapsed());
    if (answered < orders) std::fprintf(stderr, "packet_bench: %d of %d bare orders entered\n", answered, orders);
    return answered * 1000.0 / static_cast<double>(ms);
}

}  // namespace

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    const TBenchArgs args(argc, argv);
    const TBenchResults results(args);
    const int lines = std::max(100, args.Int("--lines", 10000));
    const int bare = std::max(100, args.Int("--bare", 2000));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir home;
    UseTemporaryHome(home.path());
    auto server = StartBenchServer(args.OwnProcess());
    if (!server || BenchLogOn(server->Port()) < 0) return 1;
    std::printf("packet_bench: TRADER1 on the demo market, simulator %s\n", server->Where());
    RunEventLoopFor(2000);

    auto model = std::make_unique<TPacketModel>();
    model->Init();
    TPacket& orders = *model->PacketOfKind(1);
    const double bareRate = BareRate(orders, bare, false);
    RunEventLoopFor(1000);
    const double stepRate = BareRate(orders, bare, true);
    RunEventLoopFor(1000);

    FillPacket(orders, lines);
    TStallWatchdog watchdog(5, static_cast<int>(kStallGoalMs));
    QElapsedTimer clock;
    double runRate = 0;
    qint64 linesStallMs = 0;
    {
        TPacketRun run(orders);
        watchdog.Start();
        clock.start();
        run.Start();
        // The stalls of the lines apart from those of the run's end (the files written).
        RunEventLoopUntil(
            [&] {
                if (run.Running() && orders.Progress.Processed < lines) linesStallMs = watchdog.LongestStallMs();
                return !run.Running();
            },
            30 * 60 * 1000, 5);
        const qint64 ms = std::max<qint64>(1, clock.elapsed());
        watchdog.Stop();
        runRate = orders.Progress.Succeeded * 1000.0 / static_cast<double>(ms);
        if (orders.Progress.Succeeded < lines)
            std::fprintf(stderr, "packet_bench: %d of %d lines entered\n", orders.Progress.Succeeded, lines);
    }
    const double pct = bareRate > 0 ? runRate * 100.0 / bareRate : 0;
    const double stepPct = stepRate > 0 ? runRate * 100.0 / stepRate : 0;

    // Stop in the middle of a run: the line in flight is answered, no other goes.
    FillPacket(orders, 1000);
    int afterStop = -1;
    qint64 stopMs = -1;
    {
        TPacketRun run(orders);
        run.Start();
        RunEventLoopUntil([&] { return orders.Progress.Succeeded >= 100; }, 60000, 1);
        const int answered = orders.Progress.Succeeded;
        clock.restart();
        run.Stop();
        RunEventLoopUntil([&] { return !run.Running(); }, 60000, 1);
        stopMs = clock.elapsed();
        afterStop = orders.Progress.Succeeded + orders.Progress.Failed - answered;
    }

    std::printf(
        "  bare loop: %.0f orders/s (%d orders); packet run: %.0f lines/s (%d lines), %.0f %% (goal %.0f %%)\n"
        "  the execute step in a loop (each answer logged): %.0f orders/s; the run is %.0f %% of it\n"
        "  longest main-thread stall during the run: %lld ms (goal under %lld ms); before its end: %lld ms\n"
        "  Stop: %d line(s) answered after it, the run over in %lld ms\n",
        bareRate, bare, runRate, lines, pct, kRateGoalPct, stepRate, stepPct,
        static_cast<long long>(watchdog.LongestStallMs()), static_cast<long long>(kStallGoalMs),
        static_cast<long long>(linesStallMs), afterStop, static_cast<long long>(stopMs));
    results.Add("packet_run_pct", pct);
    results.Add("packet_step_pct", stepPct);
    results.Add("packet_run_stall_ms", static_cast<double>(watchdog.LongestStallMs()));
    results.Add("packet_stop_lines", afterStop);
    orders.Records().Clear();
    model.reset();
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    return pct >= kRateGoalPct && watchdog.LongestStallMs() < kStallGoalMs && afterStop >= 0 && afterStop <= 1 ? 0 : 2;
}
