// The terminal's speed goals in one table. Runs cache_bench, live_bench (1,000 and 10,000 changed
// rows a second, then --big and --sheet), tables_bench (the ORDERS window, a sort by price),
// bench_grid (painting), bench_window (the main window under a busy market) and packet_bench (the
// packet dialog over a 10,000-line file, and a packet run of 10,000 orders) with the simulator in
// its own process, as a real server, and again in-process beside it; then prints each figure
// against its goal. Exits 2 when a goal is missed (judged on the own-process figures), 1 when a
// benchmark could not run.
//   build/bin/bench_goals [--seconds N] [--own-process-only]   (N: seconds per live rate, default 20)

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using TFigures = QMap<QString, double>;

// One row of the printed table. `key` names a figure in the benchmarks' results files, `limit` is
// tested by `Met` according to `kind`, `goal` is only the text shown in the goal column, and
// `unit` is appended by `Shown`.
struct TGoal {
    const char* what;
    const char* key;
    double limit;
    enum { Below, AtMost, AtLeast, None } kind;  // None: shown beside another, no goal of its own
    const char* goal;
    const char* unit;
    bool simulator;  // measured against the simulator (else one column only)
};

// The speed goals first, then the figures that keep them honest (they held before and must not slip).
const std::vector<TGoal> kGoals = {
    {"log-on to end of initial load, 10,000 securities, 50,000 TRADES and 50,000 ALL_TRADES rows", "logon_big_ms", 3000,
     TGoal::Below, "under 3 s", "ms", true},
    {"  the same rows at the raw write limit (cache_bench's plain insert)", "logon_raw_limit_ms", 0, TGoal::None, "-",
     "ms", false},
    {"  log-on against the raw write limit", "logon_raw_ratio", 1.3, TGoal::AtMost, "1.3 x or less", "x", false},
    {"boards chosen to every window of a saved sheet complete (SECS, ORDERS, ALLTRADES, a book), big market",
     "sheet_complete_ms", 4000, TGoal::Below, "under 4 s", "ms", true},
    {"ORDERS window over 100,000 rows: longest main-thread stall during the open", "orders_open_stall_ms", 16,
     TGoal::Below, "under 16 ms", "ms", true},
    {"ORDERS window over 100,000 rows: every row held", "orders_all_rows_ms", 1000, TGoal::Below, "under 1 s", "ms",
     true},
    {"paint one screen of a 100,000-row grid (1900 x 1000): median", "grid_screen_ms", 4, TGoal::Below, "under 4 ms",
     "ms", true},
    {"  the longest paint", "grid_screen_max_ms", 8, TGoal::Below, "under 8 ms", "ms", true},
    {"sort 50,000 ALL_TRADES rows by price, first screen shown", "sort_first100_ms", 500, TGoal::Below, "under 500 ms",
     "ms", true},
    {"  longest main-thread stall during the sort", "sort_stall_ms", 16, TGoal::Below, "under 16 ms", "ms", true},
    {"longest main-thread stall at 10,000 changed rows/s, main window with four windows of a sheet",
     "window_stall_10k_ms", 16, TGoal::Below, "under 16 ms", "ms", true},
    {"longest main-thread stall at 10,000 changed rows/s, no windows", "stall_10k_ms", 50, TGoal::Below,
     "under 50 ms (aim 16 ms)", "ms", true},
    {"ORDERS window over 100,000 rows: first 100 rows' texts ready", "orders_first100_ms", 300, TGoal::Below,
     "under 300 ms", "ms", true},
    {"server change to cached and stamped, p99 at 1,000 changed rows/s", "p99_1k_ms", 1200, TGoal::Below, "under 1.2 s",
     "ms", true},
    {"queued cache ingest against a raw prepared upsert", "queued_pct", 70, TGoal::AtLeast, "70 % or more", "%", false},
    {"re-read and first 100 rows after a version move (100,000 rows)", "orders_reread_ms", 150, TGoal::Below,
     "under 150 ms", "ms", true},
    {"sort by price: the hourglass shown", "sort_hourglass_ms", 100, TGoal::Below, "under 0.1 s", "ms", true},
    {"packet run of 10,000 immediate-or-cancel orders against a bare signed exec loop", "packet_run_pct", 70,
     TGoal::AtLeast, "70 % or more", "%", true},
    {"  the same run against the execute step in a loop (each answer logged)", "packet_step_pct", 0, TGoal::None, "-",
     "%", true},
    {"  longest main-thread stall during the run", "packet_run_stall_ms", 50, TGoal::Below, "under 50 ms", "ms", true},
    {"  lines sent after Stop", "packet_stop_lines", 0, TGoal::AtMost, "none", "lines", true},
    {"10,000-line order file loaded in the packet dialog: first rows shown", "packet_load_first_ms", 300, TGoal::Below,
     "under 300 ms", "ms", true},
    {"  every row shown", "packet_load_all_ms", 2000, TGoal::Below, "under 2 s", "ms", true},
    {"  longest main-thread stall during the load", "packet_load_stall_ms", 50, TGoal::Below, "under 50 ms", "ms",
     true},
    {"packet dialog opened over 10,000 records: shown", "packet_open_ms", 0, TGoal::None, "-", "ms", true},
    {"  longest main-thread stall during the open", "packet_open_stall_ms", 50, TGoal::Below, "under 50 ms", "ms",
     true},
    {"  closed: the main thread held while its packets are saved", "packet_close_ms", 50, TGoal::Below, "under 50 ms",
     "ms", true},
};

// `Below` is strict and `AtMost` and `AtLeast` are inclusive. For example, `packet_stop_lines`
// with limit 0 and `AtMost` passes at 0 and fails at 1. `None` rows always pass, so they never
// decide the exit code. The final `return false` is reached only for a kind outside the enum.
bool Met(const TGoal& g, double v) {
    switch (g.kind) {
    case TGoal::Below: return v < g.limit;
    case TGoal::AtMost: return v <= g.limit;
    case TGoal::AtLeast: return v >= g.limit;
    case TGoal::None: return true;
    }
    return false;
}

// Returns the first three space-separated fields of `/proc/loadavg`, or "?" when the file cannot
// be opened. It is printed before and after all runs, beside the figures.
QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

// Runs one benchmark beside this program, its output passed through; false when it could not run
// (exit code 2, a missed goal, is a run).
bool Run(const QString& name, const QStringList& args, const QString& results) {
    // The benchmark program is looked for in the same directory as this executable.
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    // Flushed before the child starts, because the child writes straight to the same output;
    // otherwise the echoed command could appear after the child's own lines.
    std::printf("\n$ %s %s\n", qPrintable(name), qPrintable(args.join(QLatin1Char(' '))));
    std::fflush(stdout);
    QProcess p;
    // The child's output and errors go straight to this program's channels and are never read
    // here.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args + QStringList{QStringLiteral("--results"), results});
    // The child gets 10 s to start and 30 minutes to finish. Either timeout counts as not run; the
    // child is then killed and waited on for up to 5 s.
    if (!p.waitForStarted(10000) || !p.waitForFinished(30 * 60 * 1000)) {
        std::fprintf(stderr, "bench_goals: %s did not run: %s\n", qPrintable(name), qPrintable(p.errorString()));
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    // A crash, or any exit code other than 0 and 2, is a failure. Exit code 2 is a completed run
    // that missed a goal.
    if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 2)) {
        std::fprintf(stderr, "bench_goals: %s failed (exit %d)\n", qPrintable(name), p.exitCode());
        return false;
    }
    return true;
}

// Each line must be exactly "key value" split on single spaces; blank lines and any other shape
// are skipped. A value that does not parse becomes 0. A repeated key keeps its last value. A
// missing file gives an empty map, so every cell shows "-".
TFigures Read(const QString& file) {
    TFigures out;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2) out[QString::fromLatin1(parts[0])] = parts[1].toDouble();
        }
    return out;
}

// Absent figures show "-". Only the "x" unit keeps decimals: 1.234 becomes "1.23 x", and 2999.6 ms
// becomes "3000 ms".
QString Shown(const TFigures& figures, const TGoal& g) {
    if (!figures.contains(QLatin1String(g.key))) return QStringLiteral("-");
    const double v = figures[QLatin1String(g.key)];
    // A ratio needs its decimals; times and shares are whole.
    const bool ratio = std::strcmp(g.unit, "x") == 0;
    return QStringLiteral("%1 %2").arg(v, 0, 'f', ratio ? 2 : 0).arg(QLatin1String(g.unit));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TBenchArgs args(argc, argv);
    // At least 5 seconds per live rate, so `--seconds 2` runs as 5.
    const QString seconds = QString::number(std::max(5, args.Int("--seconds", 20)));
    const bool inProcess = !args.Has("--own-process-only");
    // The temporary directory and both results files are deleted when `dir` goes out of scope at
    // exit.
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.txt")), in = dir.filePath(QStringLiteral("in.txt"));
    const QString loadBefore = LoadAverage();
    QElapsedTimer clock;
    clock.start();

    bool ran = Run(QStringLiteral("cache_bench"), {}, own);
    // First pass: the simulator in its own process, with no extra arguments. Second pass:
    // `--in-process` is added to every benchmark, and figures go to `in.txt`.
    for (const auto& [results, extra] :
         std::vector<std::pair<QString, QStringList>>{{own, {}}, {in, {QStringLiteral("--in-process")}}}) {
        if (results == in && !inProcess) break;
        // `Run` is written before `&& ran` so every benchmark still runs after an earlier one
        // failed. `ran && Run(...)` would short-circuit and skip the rest.
        ran = Run(QStringLiteral("live_bench"), QStringList{QStringLiteral("--seconds"), seconds} + extra, results) &&
              ran;
        ran = Run(QStringLiteral("live_bench"), QStringList{QStringLiteral("--big")} + extra, results) && ran;
        ran = Run(QStringLiteral("live_bench"), QStringList{QStringLiteral("--sheet")} + extra, results) && ran;
        ran = Run(QStringLiteral("bench_grid"), extra, results) && ran;
        ran = Run(QStringLiteral("bench_window"), QStringList{QStringLiteral("--seconds"), seconds} + extra, results) &&
              ran;
        ran = Run(QStringLiteral("packet_bench"), extra, results) && ran;
        ran = Run(QStringLiteral("tables_bench"),
                  QStringList{QStringLiteral("--trades"), QStringLiteral("0"), QStringLiteral("--no-whole-query")} +
                      extra,
                  results) &&
              ran;
    }
    // With `--own-process-only`, `in.txt` is never written, `inFigures` stays empty, and the
    // in-process column shows "-".
    TFigures ownFigures = Read(own), inFigures = Read(in);
    // The log-on's rows written at cache_bench's plain-insert rate: the most any write path could do.
    for (TFigures* f : {&ownFigures, &inFigures}) {
        // The raw rate always comes from the own-process figures. Example: 50,000 rows/s and
        // 110,000 log-on rows give a limit of 2,200 ms; a 2,600 ms log-on then gives a ratio of
        // 1.18, which meets the 1.3 goal.
        const double raw = ownFigures.value(QStringLiteral("raw_insert_rows_s"));
        const double rows = f->value(QStringLiteral("logon_big_rows"));
        // Skipped when the rate or row count is zero or missing, or when there is no log-on time.
        // This avoids dividing by zero. The ratio then shows "-" and, being an `AtMost` goal,
        // counts as missed.
        if (raw <= 0 || rows <= 0 || !f->contains(QStringLiteral("logon_big_ms"))) continue;
        (*f)[QStringLiteral("logon_raw_limit_ms")] = rows * 1000.0 / raw;
        (*f)[QStringLiteral("logon_raw_ratio")] = (*f)[QStringLiteral("logon_big_ms")] / (rows * 1000.0 / raw);
    }

    std::printf("\nbench_goals: %s s per live rate, %.0f s in all; load average %s before, %s after\n\n",
                qPrintable(seconds), static_cast<double>(clock.elapsed()) / 1000.0, qPrintable(loadBefore),
                qPrintable(LoadAverage()));
    // The first column is as wide as the longest description. The other widths are fixed to fit
    // their headers. Each separator segment is its column width plus 2 for the spaces around the
    // cell.
    int width = 0;
    for (const TGoal& g : kGoals) width = std::max(width, static_cast<int>(std::strlen(g.what)));
    std::printf("| %-*s | %-12s | %-10s | %-23s | %-6s |\n", width, "", "own process", "in-process", "goal", "");
    std::printf("|%s|%s|%s|%s|%s|\n", QByteArray(width + 2, '-').constData(), QByteArray(14, '-').constData(),
                QByteArray(12, '-').constData(), QByteArray(25, '-').constData(), QByteArray(8, '-').constData());
    // Goals are judged only on the own-process figures. A missing figure fails its goal; `None`
    // rows are printed but never change `met`.
    bool met = true;
    for (const TGoal& g : kGoals) {
        const bool have = ownFigures.contains(QLatin1String(g.key));
        const bool ok = have && Met(g, ownFigures[QLatin1String(g.key)]);
        if (g.kind != TGoal::None) met = met && ok;
        // Rows with `simulator` false leave the in-process cell empty. The status is empty for
        // `None`, "none" when the figure is absent, and otherwise "met" or "missed".
        std::printf("| %-*s | %12s | %10s | %-23s | %-6s |\n", width, g.what, qPrintable(Shown(ownFigures, g)),
                    g.simulator ? qPrintable(Shown(inFigures, g)) : "", g.goal,
                    g.kind == TGoal::None ? ""
                    : !have               ? "none"
                    : ok                  ? "met"
                                          : "missed");
    }
    std::fflush(stdout);
    // A benchmark that could not run gives exit 1 even when every goal was met.
    if (!ran) return 1;
    return met ? 0 : 2;
}
