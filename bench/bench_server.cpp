/*
 * Starts the exchange simulator for a benchmark, either as a child program or inside this process,
 * behind one interface. `TSimProcess` launches the program on loopback port 0 and reads its first
 * output line as a URL to learn the port. It then proves the port with a probe connection. After
 * that it drives the market by writing one command line to the program's input and reading one
 * answer line back. The program's error output goes to a temporary log, which is kept only when
 * `LIVE_BENCH_LOG` is set. `StartBenchServer` turns the fill into options and returns null on any
 * failure, including exceptions.
 */
#include "bench_server.h"

#include "core/version.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

QString TSimProcess::ProgramPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ravo-exchange-sim");
}

bool TSimProcess::Start(const QStringList& options, int timeoutMs) {
    log_.setFileTemplate(QDir::tempPath() + QStringLiteral("/ravo-exchange-sim-XXXXXX.log"));
    log_.setAutoRemove(!qEnvironmentVariableIsSet("LIVE_BENCH_LOG"));
    if (!log_.open()) {
        std::fprintf(stderr, "the simulator's log file cannot be made\n");
        return false;
    }
    // Only error output goes to the log; standard output stays a pipe for the startup line and
    // command answers.
    process_.setStandardErrorFile(log_.fileName());
    // Port 0: the program takes a free port and says which as its first line.
    process_.start(
        ProgramPath(),
        QStringList{QStringLiteral("--control"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + options);
    if (!process_.waitForStarted(10000)) {
        std::fprintf(stderr, "%s does not start: %s\n", qPrintable(ProgramPath()), qPrintable(process_.errorString()));
        return false;
    }
    // An empty line, from a timeout or exit, or a line with no port gives a port of 0 or -1, and
    // the start fails.
    const QUrl root(ReadLine(timeoutMs));
    port_ = root.port();
    if (port_ <= 0) {
        std::fprintf(stderr, "the simulator did not start serving\n");
        ShowLogEnd();
        Stop();
        return false;
    }
    // It listens before it says so; a connection proves the port answers.
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
    if (!probe.waitForConnected(10000)) {
        std::fprintf(stderr, "the simulator's port %d does not answer\n", port_);
        Stop();
        return false;
    }
    // The probe is dropped without a graceful close; it was only needed to connect.
    probe.abort();
    if (qEnvironmentVariableIsSet("LIVE_BENCH_LOG")) std::printf("simulator log: %s\n", qPrintable(log_.fileName()));
    return true;
}

// Returns at once when nothing runs, so both a failed `Start` and the destructor can call it. It
// escalates from closing the input (15 s) to terminate (5 s) to kill (5 s).
void TSimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // The program ends when its input closes; signals only for one that does not.
    process_.closeWriteChannel();
    if (process_.waitForFinished(15000)) return;
    process_.terminate();
    if (process_.waitForFinished(5000)) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// Waits in slices of at most a second so an exited program is noticed. Returns an empty string on
// exit or deadline, and trims the newline from the line.
QString TSimProcess::ReadLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine()) {
        if (process_.state() != QProcess::Running || deadline.hasExpired()) return QString();
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

// One command gets exactly one answer line. An answer starting with "error" is reported on
// standard error but still returned.
QString TSimProcess::Command(const QString& line, int timeoutMs) {
    if (process_.state() != QProcess::Running) return QString();
    process_.write((line + QLatin1Char('\n')).toUtf8());
    const QString answer = ReadLine(timeoutMs);
    if (answer.isEmpty() || answer.startsWith(QLatin1String("error"))) {
        std::fprintf(stderr, "simulator command \"%s\": %s\n", qPrintable(line),
                     answer.isEmpty() ? "no answer" : qPrintable(answer));
    }
    return answer;
}

void TSimProcess::SetActivity(double changesPerSecond) {
    // Always three decimals: 1000 is sent as "activity 1000.000".
    Command(QStringLiteral("activity %1").arg(changesPerSecond, 0, 'f', 3));
}

void TSimProcess::Step(int changes) { Command(QStringLiteral("step %1").arg(changes)); }

uint64_t TSimProcess::ChangedRows() {
    // Parsed without exceptions. An empty or malformed answer yields a non-object, so the result
    // is 0, as it is when `changedRows` is missing.
    const auto stats = nlohmann::json::parse(Command(QStringLiteral("stats")).toStdString(), nullptr, false);
    return stats.is_object() ? stats.value("changedRows", uint64_t{0}) : 0;
}

void TSimProcess::ShowLogEnd() const {
    QFile f(log_.fileName());
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray text = f.readAll();
    // Only the log's last 2,000 bytes are shown.
    std::fprintf(stderr, "simulator log (%s), its end:\n%s\n", qPrintable(log_.fileName()),
                 text.right(2000).constData());
}

TInProcessSim::TInProcessSim(ravo::sim::ServerOptions options)
    : server_(std::make_unique<ravo::sim::Server>(std::move(options))) {
    // The server starts serving as soon as it is constructed.
    server_->start();
}

std::unique_ptr<TBenchServer> StartBenchServer(bool ownProcess, const ravo::sim::MarketFill& fill) {
    try {
        if (!ownProcess) {
            ravo::sim::ServerOptions options;
            options.exchange.terminalVersion = ProgramVersion();
            options.fill = fill;
            return std::make_unique<TInProcessSim>(std::move(options));
        }
        auto sim = std::make_unique<TSimProcess>();
        // Activity 0 keeps the market still. Fill options are passed only for positive counts and
        // a non-empty user, so a default fill adds none.
        QStringList options{QStringLiteral("--activity"), QStringLiteral("0"), QStringLiteral("--terminal-version"),
                            QString::fromLatin1(ProgramVersion())};
        if (fill.securities > 0) options << QStringLiteral("--fill-securities") << QString::number(fill.securities);
        if (fill.trades > 0) options << QStringLiteral("--fill-trades") << QString::number(fill.trades);
        if (fill.orders > 0) options << QStringLiteral("--fill-orders") << QString::number(fill.orders);
        if (!fill.user.empty()) options << QStringLiteral("--fill-user") << QString::fromStdString(fill.user);
        if (!sim->Start(options)) return nullptr;
        return sim;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the simulator could not be started: %s\n", e.what());
        return nullptr;
    }
}
