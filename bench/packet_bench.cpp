// The packet dialog and a packet run over 10,000 orders. The dialog (offscreen): a 10,000-line
// order file as the terminal writes it loaded through the dialog's own Load (read off the main
// thread, then appended), the time until the grid shows its first rows and all of them; then the
// dialog opened over a packet of 10,000 records; the main thread's longest stall during each.
// The run: 10,000 immediate-or-cancel orders (away from the book, so each is entered and its rest
// given up) entered by a packet run, against the same orders each signed and sent by the session's
// client in a plain loop on the main thread, and against the execute step in a loop (which also
// logs each answer, as the run does). Also the main thread's longest stall during the run, and how
// many lines go out and are answered after Stop.
//   build/bin/packet_bench [--lines N] [--bare N] [--dialog-only] [--in-process] [--results FILE]

#include "app/builder.h"
#include "bench_gui_application.h"
#include "bench_logon.h"
#include "bench_server.h"
#include "bench_support.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "meta/transaction.h"
#include "net/user.h"
#include "net/user_client.h"
#include "packets/packet.h"
#include "packets/packet_model.h"
#include "packets/packet_run.h"
#include "shell/packet_dialog.h"
#include "support/stall_watchdog.h"
#include "tables/param_set.h"
#include "trading/transaction_executor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

constexpr double kRateGoalPct = 70;
constexpr qint64 kStallGoalMs = 50;
constexpr qint64 kFirstRowsGoalMs = 300;
constexpr qint64 kAllRowsGoalMs = 2000;

void Put(TBaseParamSet& set, const char* name, const QString& value) {
    TMemField* field = set.FindField(QString::fromLatin1(name));
    if (field->DataType() == mftChar)
        field->SetAsChar(value.at(0));
    else
        field->SetAsString(value);
}

// An order for one lot of PLAG at 1.0000, far below the book: entered, nothing traded, its rest
// given up at once.
void FillOrder(TBaseParamSet& set) {
    auto put = [&](const char* name, const QString& value) { Put(set, name, value); };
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

// Orders as a trader prepares them: the demo market's shares and bonds on their boards, both
// sides, two accounts (one with its client), prices in each security's decimals, references.
// With `answered`, every fifth line entered and every seventh refused with the server's answer.
void FillVariedPacket(TPacket& packet, int lines, bool answered) {
    struct TSecurity {
        const char* Code;
        const char* Board;
        qint64 Price;  // in units of the security's decimals
    };
    const TSecurity securities[] = {{"BRST", "EQBR", 123450}, {"KRPE", "EQBR", 461000},       {"PLAG", "EQBR", 32000},
                                    {"TVTL", "EQBR", 8750},   {"SLBK", "EQBR", 12100},        {"CHPT", "EQBR", 1875000},
                                    {"RVIF", "EQBR", 104550}, {"UA4000900011", "BNDS", 98540}};
    TBaseParamSet& records = packet.Records();
    records.Clear();
    for (int i = 0; i < lines; ++i) {
        const TSecurity& security = securities[i % std::size(securities)];
        const bool client = i % 3 == 0;
        const std::pair<const char*, QString> texts[] = {
            {"SECCODE", QString::fromLatin1(security.Code)},
            {"SECBOARD", QString::fromLatin1(security.Board)},
            {"ACCOUNT", client ? QStringLiteral("T010002") : QStringLiteral("T010001")},
            {"CLIENTCODE", client ? QStringLiteral("C0100001") : QString()},
            {"BUYSELL", i % 2 ? QStringLiteral("S") : QStringLiteral("B")},
            {"MKTLIMIT", QStringLiteral("L")},
            {"BROKERREF", QStringLiteral("REF-%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
            {"SPLITFLAG", QStringLiteral("S")},
            {"IMMCANCEL", i % 4 ? QStringLiteral("N") : QStringLiteral("Y")},
            {"PRICEYIELDENTERTYPE", QStringLiteral("P")},
        };
        records.Append();
        for (const auto& [name, text] : texts)
            if (!text.isEmpty()) Put(records, name, text);
        records.SetAsInt64(QStringLiteral("PRICE"), security.Price + (i % 50) * 10);
        records.SetAsInt64(QStringLiteral("QUANTITY"), 1 + (i * 37) % 5000);
        int status = psNotEntered;
        if (answered && i % 5 == 0) status = psEntered;
        if (answered && i % 7 == 0) {
            status = psFailed;
            records.SetAsString(QStringLiteral("TEXT"), QStringLiteral("(412) Not enough money."));
        }
        records.SetAsInteger(QStringLiteral("TRANSTATUS"), status);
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

struct TRunFigures {
    double BareRate = 0, StepRate = 0, RunRate = 0, Pct = 0, StepPct = 0;
    qint64 StallMs = -1, LinesStallMs = -1, StopMs = -1;
    int AfterStop = -1;
    int SentAfterStop = -1;
};

TRunFigures MeasureRun(int lines, int bare) {
    TRunFigures f;
    auto model = std::make_unique<TPacketModel>();
    model->Init();
    TPacket& orders = *model->PacketOfKind(1);
    f.BareRate = BareRate(orders, bare, false);
    RunEventLoopFor(1000);
    f.StepRate = BareRate(orders, bare, true);
    RunEventLoopFor(1000);

    FillPacket(orders, lines);
    TStallWatchdog watchdog(5, static_cast<int>(kStallGoalMs));
    QElapsedTimer clock;
    {
        TPacketRun run(orders);
        watchdog.Start();
        clock.start();
        run.Start();
        // The stalls of the lines apart from those of the run's end (the files written).
        RunEventLoopUntil(
            [&] {
                if (run.Running() && orders.Progress.Processed < lines) f.LinesStallMs = watchdog.LongestStallMs();
                return !run.Running();
            },
            30 * 60 * 1000, 5);
        const qint64 ms = std::max<qint64>(1, clock.elapsed());
        watchdog.Stop();
        f.StallMs = watchdog.LongestStallMs();
        f.RunRate = orders.Progress.Succeeded * 1000.0 / static_cast<double>(ms);
        if (orders.Progress.Succeeded < lines)
            std::fprintf(stderr, "packet_bench: %d of %d lines entered\n", orders.Progress.Succeeded, lines);
    }
    f.Pct = f.BareRate > 0 ? f.RunRate * 100.0 / f.BareRate : 0;
    f.StepPct = f.StepRate > 0 ? f.RunRate * 100.0 / f.StepRate : 0;

    // Stop in the middle of a run: the line in flight is answered, no other goes.
    FillPacket(orders, 1000);
    {
        TPacketRun run(orders);
        run.Start();
        RunEventLoopUntil([&] { return orders.Progress.Succeeded >= 100; }, 60000, 1);
        const int answered = orders.Progress.Succeeded;
        clock.restart();
        run.Stop();
        RunEventLoopUntil([&] { return !run.Running(); }, 60000, 1);
        f.StopMs = clock.elapsed();
        f.AfterStop = orders.Progress.Succeeded + orders.Progress.Failed - answered;
        f.SentAfterStop = run.GoneOutAfterStop();
    }
    orders.Records().Clear();
    model.reset();  // "packet.json" left empty
    return f;
}

// When a grid was first painted holding rows, and holding all of them: the clock's time once that
// paint is over (the paint is made here, inside the filter, and then timed).
class TShownRows : public QObject {
public:
    TShownRows(QTableView& grid, const QElapsedTimer& clock, int all) : grid_(grid), clock_(clock), all_(all) {
        grid.viewport()->installEventFilter(this);
    }
    qint64 FirstMs() const { return firstMs_; }
    qint64 AllMs() const { return allMs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_ || !clock_.isValid() || allMs_ >= 0) return false;
        const int rows = grid_.model() ? grid_.model()->rowCount() : 0;
        if (rows == 0) return false;
        painting_ = true;
        QCoreApplication::sendEvent(watched, event);
        painting_ = false;
        if (firstMs_ < 0) firstMs_ = clock_.elapsed();
        if (rows >= all_) allMs_ = clock_.elapsed();
        return true;
    }

private:
    QTableView& grid_;
    const QElapsedTimer& clock_;
    int all_;
    bool painting_ = false;
    qint64 firstMs_ = -1, allMs_ = -1;
};

struct TDialogFigures {
    qint64 LoadFirstMs = -1, LoadAllMs = -1, LoadReturnedMs = -1, LoadStallMs = -1;
    qint64 OpenMs = -1, OpenStallMs = -1, OpenModelMs = -1, CloseMs = -1;
    int Loaded = 0;
};

std::unique_ptr<TdlgPacket> OpenDialog() {
    auto dialog = std::make_unique<TdlgPacket>([](const QString&) { return true; });
    dialog->show();
    return dialog;
}

// The file of `lines` orders as the terminal writes it, the dialog loading it; then the dialog
// opened over them.
TDialogFigures MeasureDialog(int lines, const QString& folder) {
    TDialogFigures f;
    const QString file = folder + QStringLiteral("/orders.csv");
    {
        TPacketModel writer(folder + QStringLiteral("/writer.json"));
        writer.SaveWhenDestroyed = false;
        writer.Init();
        TPacket& orders = *writer.PacketOfKind(1);
        FillVariedPacket(orders, lines, false);
        if (!orders.SaveToFile(file)) return f;
    }

    {
        std::unique_ptr<TdlgPacket> dialog = OpenDialog();
        RunEventLoopFor(500);
        TStallWatchdog watchdog(5, static_cast<int>(kStallGoalMs));
        QElapsedTimer clock;
        TShownRows shown(*dialog->Grid(1), clock, lines);
        watchdog.Start();
        clock.start();
        dialog->Load(file);
        f.LoadReturnedMs = clock.elapsed();
        RunEventLoopUntil([&] { return shown.AllMs() >= 0; }, 60000, 1);
        watchdog.Stop();
        f.LoadFirstMs = shown.FirstMs();
        f.LoadAllMs = shown.AllMs();
        f.LoadStallMs = watchdog.LongestStallMs();
        f.Loaded = dialog->Model().PacketOfKind(1)->RecordCount();
        dialog->Model().PacketOfKind(1)->Records().Clear();
    }

    // "packet.json" with the lines, some of them answered, and the dialog opened over it.
    {
        TPacketModel model;
        model.Init();
        FillVariedPacket(*model.PacketOfKind(1), lines, true);
    }
    // Of the open: the packets read from "packet.json" alone.
    {
        QElapsedTimer model;
        model.start();
        TPacketModel packets;
        packets.SaveWhenDestroyed = false;
        packets.Init();
        f.OpenModelMs = model.elapsed();
    }
    RunEventLoopFor(500);
    TStallWatchdog watchdog(5, static_cast<int>(kStallGoalMs));
    QElapsedTimer clock;
    watchdog.Start();
    RunEventLoopFor(50);
    clock.start();
    std::unique_ptr<TdlgPacket> dialog = OpenDialog();
    TShownRows shown(*dialog->Grid(1), clock, lines);
    RunEventLoopUntil([&] { return shown.AllMs() >= 0; }, 60000, 1);
    f.OpenMs = shown.AllMs();
    f.OpenStallMs = watchdog.LongestStallMs();
    // Closed, it writes "packet.json" again.
    clock.restart();
    dialog.reset();
    f.CloseMs = clock.elapsed();
    watchdog.Stop();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    TBenchGuiApplication app(argc, argv);
    const TBenchArgs args(argc, argv);
    const TBenchResults results(args);
    const int lines = std::max(100, args.Int("--lines", 10000));
    const int bare = std::max(100, args.Int("--bare", 2000));
    const bool runToo = !args.Has("--dialog-only");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir home;
    UseTemporaryHome(home.path());
    auto server = StartBenchServer(args.OwnProcess());
    if (!server || BenchLogOn(server->Port(), QStringLiteral("English")) < 0) return 1;
    std::printf("packet_bench: TRADER1 on the demo market, simulator %s\n", server->Where());
    RunEventLoopFor(2000);

    const TRunFigures run = runToo ? MeasureRun(lines, bare) : TRunFigures{};
    const TDialogFigures dialog = MeasureDialog(lines, home.path());
    if (dialog.Loaded != lines) std::fprintf(stderr, "packet_bench: %d of %d lines loaded\n", dialog.Loaded, lines);

    if (runToo) {
        std::printf(
            "  bare loop: %.0f orders/s (%d orders); packet run: %.0f lines/s (%d lines), %.0f %% (goal %.0f %%)\n"
            "  the execute step in a loop (each answer logged): %.0f orders/s; the run is %.0f %% of it\n"
            "  longest main-thread stall during the run: %lld ms (goal under %lld ms); before its end: %lld ms\n"
            "  Stop: %d line(s) sent after it (goal 0), %d answered after it (the one on its way, and one whose\n"
            "  answer was in but not yet shown), the run over in %lld ms\n",
            run.BareRate, bare, run.RunRate, lines, run.Pct, kRateGoalPct, run.StepRate, run.StepPct,
            static_cast<long long>(run.StallMs), static_cast<long long>(kStallGoalMs),
            static_cast<long long>(run.LinesStallMs), run.SentAfterStop, run.AfterStop,
            static_cast<long long>(run.StopMs));
        results.Add("packet_run_pct", run.Pct);
        results.Add("packet_step_pct", run.StepPct);
        results.Add("packet_run_stall_ms", static_cast<double>(run.StallMs));
        results.Add("packet_stop_lines", run.SentAfterStop);
    }
    std::printf(
        "  a %d-line order file loaded in the dialog: first rows shown after %lld ms (goal %lld ms), all after %lld "
        "ms (goal %lld ms; Load returned after %lld ms); longest main-thread stall %lld ms (goal under %lld ms)\n"
        "  the dialog opened over %d records: shown after %lld ms (the packets read from packet.json alone: %lld "
        "ms), longest main-thread stall %lld ms (goal under %lld ms); closed (the packets saved) in %lld ms (goal "
        "under %lld ms)\n",
        lines, static_cast<long long>(dialog.LoadFirstMs), static_cast<long long>(kFirstRowsGoalMs),
        static_cast<long long>(dialog.LoadAllMs), static_cast<long long>(kAllRowsGoalMs),
        static_cast<long long>(dialog.LoadReturnedMs), static_cast<long long>(dialog.LoadStallMs),
        static_cast<long long>(kStallGoalMs), lines, static_cast<long long>(dialog.OpenMs),
        static_cast<long long>(dialog.OpenModelMs), static_cast<long long>(dialog.OpenStallMs),
        static_cast<long long>(kStallGoalMs), static_cast<long long>(dialog.CloseMs),
        static_cast<long long>(kStallGoalMs));
    // A figure that was not measured is left out, not handed on as a time.
    const auto add = [&](const char* key, qint64 ms, bool measured = true) {
        if (measured && ms >= 0) results.Add(key, static_cast<double>(ms));
    };
    add("packet_load_first_ms", dialog.LoadFirstMs, dialog.Loaded == lines);
    add("packet_load_all_ms", dialog.LoadAllMs, dialog.Loaded == lines);
    add("packet_load_stall_ms", dialog.LoadStallMs, dialog.Loaded == lines);
    add("packet_open_ms", dialog.OpenMs);
    add("packet_open_stall_ms", dialog.OpenStallMs, dialog.OpenMs >= 0);
    add("packet_close_ms", dialog.CloseMs, dialog.OpenMs >= 0);
    Builder().ExecuteLogout();
    Builder().FreeStartServices();

    const bool runMet = !runToo || (run.Pct >= kRateGoalPct && run.StallMs < kStallGoalMs && run.SentAfterStop == 0 &&
                                    run.AfterStop >= 0 && run.AfterStop <= 2);
    const bool dialogMet = dialog.Loaded == lines && dialog.LoadFirstMs >= 0 && dialog.LoadFirstMs < kFirstRowsGoalMs &&
                           dialog.LoadAllMs >= 0 && dialog.LoadAllMs < kAllRowsGoalMs &&
                           dialog.LoadStallMs < kStallGoalMs && dialog.OpenMs >= 0 &&
                           dialog.OpenStallMs < kStallGoalMs && dialog.CloseMs < kStallGoalMs;
    return runMet && dialogMet ? 0 : 2;
}
