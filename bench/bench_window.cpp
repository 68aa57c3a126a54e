// The terminal's main window at work under a busy market: a sheet with four windows (SECS, ORDERS,
// ALLTRADES and a book) over the live data while about 10,000 rows a second change on the server;
// the longest main-thread stall meanwhile, as the stall watchdog sees it. Rendered offscreen;
// logs on headless to the simulator in its own process.
//   build/bin/bench_window [--seconds N] [--in-process] [--results FILE]   (default 20 s)

#include "app/builder.h"
#include "bench_gui_application.h"
#include "bench_logon.h"
#include "bench_server.h"
#include "bench_support.h"
#include "shell/main_window.h"
#include "support/stall_watchdog.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_window.h"
#include "views/pager/mdi_wnd_item.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The stall bound in ms: it goes to the watchdog, and the whole run passes only if the longest
// stall stays under it.
constexpr qint64 kStallGoalMs = 16;
// Target for changed rows per second on the server; main turns it into a change rate using the
// measured rows per change.
constexpr double kRowsPerSecond = 10000;

// Returns null when the broker makes no ORDERBOOK parameter set; the board goes into SECBOARD and
// BOARDID only where the set has that field, while SECCODE is always set.
std::unique_ptr<TBaseParamSet> BookOf(const QString& board, const QString& security) {
    auto set = TrdTablesBroker->MakeTableParamSet(QStringLiteral("ORDERBOOK"));
    if (!set) return nullptr;
    for (const char* field : {"SECBOARD", "BOARDID"})
        if (set->FindField(QString::fromLatin1(field))) set->SetAsString(QString::fromLatin1(field), board);
    set->SetAsString(QStringLiteral("SECCODE"), security);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    TBenchGuiApplication app(argc, argv);
    const TBenchArgs args(argc, argv);
    const TBenchResults results(args);
    // At least 5 seconds whatever --seconds says; a missing or non-numeric value gives 20.
    const int seconds = std::max(5, args.Int("--seconds", 20));
    QTemporaryDir home;
    UseTemporaryHome(home.path());
    auto server = StartBenchServer(args.OwnProcess());
    if (!server) return 1;
    if (BenchLogOn(server->Port(), "English") < 0) return 1;

    int result = 0;
    {
        TfrmMain frame;
        frame.resize(1600, 1000);
        frame.show();
        frame.BeginWork();
        // The shown frame gets 300 ms of event processing before the pager's size is read for the
        // window layout below.
        RunEventLoopFor(300);
        TSheets& sheets = frame.Sheets();
        TRavoMdiPager* pager = sheets.Pager();
        const int w = pager->width(), h = pager->height();
        // SECS spans the top 55% of the pager, and the bottom row splits into ORDERS, ALLTRADES
        // and a 320-pixel book; e.g. a 1600 by 900 pager gives upper 495, ORDERS 800 wide and
        // ALLTRADES 480.
        const int half = w / 2, upper = h * 11 / 20;
        struct TWindow {
            const char* code;
            QRect bounds;
        };
        const TWindow windows[] = {
            {"SECS", QRect(0, 0, w, upper)},
            {"ORDERS", QRect(0, upper, half, h - upper)},
            {"ALLTRADES", QRect(half, upper, w - half - 320, h - upper)},
            {"ORDERBOOK", QRect(w - 320, upper, 320, h - upper)},
        };
        std::vector<TTableWindow*> opened;
        for (const TWindow& win : windows) {
            // Only the book gets a parameter set; the other windows open with none.
            auto params = QLatin1String(win.code) == QLatin1String("ORDERBOOK") ? BookOf("EQBR", "PLAG") : nullptr;
            TTableWindow* t = sheets.OpenWindow(QString::fromLatin1(win.code), params.get());
            if (!t) {
                std::fprintf(stderr, "bench_window: the %s window did not open\n", win.code);
                return 1;
            }
            // Windows without an item in the pager keep their own placement.
            if (t->WndItem) t->WndItem->Window()->SetBounds(win.bounds);
            opened.push_back(t);
        }
        // Waits for each table's read, then 2 s more, so the measured run starts on loaded
        // windows.
        for (TTableWindow* t : opened) t->Table()->WaitForRead();
        RunEventLoopFor(2000);

        // How many rows one market change moves, to aim at the row rate.
        const uint64_t before = server->ChangedRows();
        server->Step(2000);
        // Average rows per market change over the 2000 steps, floored at 0.1 so the activity set
        // below stays finite; e.g. 6000 rows gives 3, and an activity of about 3333.
        const double rowsPerChange = std::max(0.1, static_cast<double>(server->ChangedRows() - before) / 2000.0);
        RunEventLoopFor(3000);

        TStallWatchdog watchdog(5, static_cast<int>(kStallGoalMs));
        const uint64_t rowsBefore = server->ChangedRows();
        QElapsedTimer clock;
        server->SetActivity(kRowsPerSecond / rowsPerChange);
        clock.start();
        watchdog.Start();
        // The watchdog covers only this stretch, while the server changes at the aimed rate.
        RunEventLoopFor(seconds * 1000);
        watchdog.Stop();
        server->SetActivity(0);
        // The rate actually reached, from the server's row count over the wall time of the run:
        // 200,000 rows in 20,000 ms is 10,000 rows/s.
        const double rows =
            static_cast<double>(server->ChangedRows() - rowsBefore) * 1000.0 / static_cast<double>(clock.elapsed());
        std::printf(
            "bench_window (simulator %s): the main window with SECS, ORDERS, ALLTRADES and a book, %d s at %.0f "
            "changed rows/s on the server\n"
            "  longest main-thread stall %lld ms (goal under %lld ms), %d stalls over %lld ms\n",
            server->Where(), seconds, rows, static_cast<long long>(watchdog.LongestStallMs()),
            static_cast<long long>(kStallGoalMs), watchdog.StallsOverBound(), static_cast<long long>(kStallGoalMs));
        for (TTableWindow* t : opened)
            std::printf("  %-10s %6d rows\n", qPrintable(t->Table()->GetServerTableName()),
                        t->Table()->GetRecordCount());
        results.Add("window_stall_10k_ms", static_cast<double>(watchdog.LongestStallMs()));
        results.Add("window_rows_s", rows);
        // Exit code 2 marks a missed stall goal; 1 is kept for setup failures.
        result = watchdog.LongestStallMs() < kStallGoalMs ? 0 : 2;
        // Work ends while the frame still exists; logout and freeing the start services follow
        // only after the frame is destroyed at the end of this scope.
        frame.EndWork();
    }
    Builder().ExecuteLogout();
    Builder().FreeStartServices();
    return result;
}
