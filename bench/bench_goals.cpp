// The terminal's speed goals in one table. Runs cache_bench, live_bench (1,000 and 10,000 changed
// rows a second, then --big) and tables_bench (the ORDERS window, a sort by price) with the
// simulator in its own process, as a real server, and again in-process beside it; then prints each
// figure against its goal. Exits 2 when a goal is missed (judged on the own-process figures), 1 when a benchmark
// could not run.
//   build/bin/bench_goals [--seconds N] [--own-process-only]   (N: seconds per live rate, default 20)

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using TFigures = QMap<QString, double>;

struct TGoal {
    const char* what;
    const char* key;
    double limit;
    enum { Below, AtMost, AtLeast } kind;
    const char* goal;
    const char* unit;
    bool simulator;  // measured against the simulator (else one column only)
};

const std::vector<TGoal> kGoals = {
    {"longest main-thread stall during refresh at 10,000 changed rows/s", "stall_10k_ms", 50, TGoal::Below,
     "under 50 ms (aim 16 ms)", "ms", true},
    {"opening the ORDERS window over 100,000 rows: first 100 rows' texts ready", "orders_first100_ms", 300,
     TGoal::Below, "under 300 ms", "ms", true},
    {"  longest main-thread stall during the open", "orders_open_stall_ms", 50, TGoal::AtMost, "no stall over 50 ms",
     "ms", true},
    {"  every row held", "orders_all_rows_ms", 6000, TGoal::Below, "within 6 s", "ms", true},
    {"log-on to end of initial load, 10,000 securities and 50,000 TRADES / ALL_TRADES rows", "logon_big_ms", 5000,
     TGoal::Below, "under 5 s", "ms", true},
    {"server change to cached and stamped, p99 at 1,000 changed rows/s", "p99_1k_ms", 1200, TGoal::Below, "under 1.2 s",
     "ms", true},
    {"queued cache ingest against a raw prepared upsert", "queued_pct", 70, TGoal::AtLeast, "70 % or more", "%", false},
    {"re-read and first 100 rows after a version move (100,000 rows)", "orders_reread_ms", 150, TGoal::Below,
     "under 150 ms", "ms", true},
    {"sorting 50,000 trades by price: first 100 rows shown in order", "sort_first100_ms", 1000, TGoal::Below,
     "under 1 s", "ms", true},
    {"  the hourglass shown", "sort_hourglass_ms", 100, TGoal::Below, "under 0.1 s", "ms", true},
};

bool Met(const TGoal& g, double v) {
    switch (g.kind) {
    case TGoal::Below: return v < g.limit;
    case TGoal::AtMost: return v <= g.limit;
    case TGoal::AtLeast: return v >= g.limit;
    }
    return false;
}

QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

// Runs one benchmark beside this program, its output passed through; false when it could not run
// (exit code 2, a missed goal, is a run).
bool Run(const QString& name, const QStringList& args, const QString& results) {
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    std::printf("\n$ %s %s\n", qPrintable(name), qPrintable(args.join(QLatin1Char(' '))));
    std::fflush(stdout);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args + QStringList{QStringLiteral("--results"), results});
    if (!p.waitForStarted(10000) || !p.waitForFinished(30 * 60 * 1000)) {
        std::fprintf(stderr, "bench_goals: %s did not run: %s\n", qPrintable(name), qPrintable(p.errorString()));
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 2)) {
        std::fprintf(stderr, "bench_goals: %s failed (exit %d)\n", qPrintable(name), p.exitCode());
        return false;
    }
    return true;
}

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

QString Shown(const TFigures& figures, const TGoal& g) {
    if (!figures.contains(QLatin1String(g.key))) return QStringLiteral("-");
    return QStringLiteral("%1 %2").arg(figures[QLatin1String(g.key)], 0, 'f', 0).arg(QLatin1String(g.unit));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TBenchArgs args(argc, argv);
    const QString seconds = QString::number(std::max(5, args.Int("--seconds", 20)));
    const bool inProcess = !args.Has("--own-process-only");
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.txt")), in = dir.filePath(QStringLiteral("in.txt"));
    const QString loadBefore = LoadAverage();
    QElapsedTimer clock;
    clock.start();

    bool ran = Run(QStringLiteral("cache_bench"), {}, own);
    for (const auto& [results, extra] :
         std::vector<std::pair<QString, QStringList>>{{own, {}}, {in, {QStringLiteral("--in-process")}}}) {
        if (results == in && !inProcess) break;
        ran = Run(QStringLiteral("live_bench"), QStringList{QStringLiteral("--seconds"), seconds} + extra, results) &&
              ran;
        ran = Run(QStringLiteral("live_bench"), QStringList{QStringLiteral("--big")} + extra, results) && ran;
        ran = Run(QStringLiteral("tables_bench"),
                  QStringList{QStringLiteral("--trades"), QStringLiteral("0"), QStringLiteral("--no-whole-query")} +
                      extra,
                  results) &&
              ran;
    }
    const TFigures ownFigures = Read(own), inFigures = Read(in);

    std::printf("\nbench_goals: %s s per live rate, %.0f s in all; load average %s before, %s after\n\n",
                qPrintable(seconds), static_cast<double>(clock.elapsed()) / 1000.0, qPrintable(loadBefore),
                qPrintable(LoadAverage()));
    std::printf("| %-86s | %-12s | %-10s | %-23s | %-6s |\n", "", "own process", "in-process", "goal", "");
    std::printf("|%s|%s|%s|%s|%s|\n", QByteArray(88, '-').constData(), QByteArray(14, '-').constData(),
                QByteArray(12, '-').constData(), QByteArray(25, '-').constData(), QByteArray(8, '-').constData());
    bool met = true;
    for (const TGoal& g : kGoals) {
        const bool have = ownFigures.contains(QLatin1String(g.key));
        const bool ok = have && Met(g, ownFigures[QLatin1String(g.key)]);
        met = met && ok;
        std::printf("| %-86s | %12s | %10s | %-23s | %-6s |\n", g.what, qPrintable(Shown(ownFigures, g)),
                    g.simulator ? qPrintable(Shown(inFigures, g)) : "", g.goal,
                    !have ? "none"
                    : ok  ? "met"
                          : "missed");
    }
    std::fflush(stdout);
    if (!ran) return 1;
    return met ? 0 : 2;
}
