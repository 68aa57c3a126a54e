/*
 * Helpers the benchmarks share: nested event loops that run for a fixed time or until a polled
 * condition holds, a scan of the command line for flags and option values, and appending figures
 * to a results file.
 */
#include "bench_support.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The condition is tested once before any loop starts; after that only the poll timer can set
// held, so a timeout returns false.
bool RunEventLoopUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer poll, limit;
    bool held = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            held = true;
            loop.quit();
        }
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(pollMs);
    limit.setSingleShot(true);
    limit.start(timeoutMs);
    loop.exec();
    return held;
}

TBenchArgs::TBenchArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) args_ << QString::fromLocal8Bit(argv[i]);
}

QString TBenchArgs::Value(const char* option, const QString& fallback) const {
    const int at = args_.indexOf(QLatin1String(option));
    // Only the first occurrence counts; an option given last, with no value after it, yields the
    // fallback.
    return at >= 0 && at + 1 < args_.size() ? args_[at + 1] : fallback;
}

int TBenchArgs::Int(const char* option, int fallback) const {
    bool ok = false;
    const int n = Value(option).toInt(&ok);
    return ok ? n : fallback;
}

void TBenchResults::Add(const char* key, double value) const {
    // Without --results nothing is written.
    if (file_.isEmpty()) return;
    QFile f(file_);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(QByteArray(key) + ' ' + QByteArray::number(value, 'f', 1) + '\n');
}

void UseTemporaryHome(const QString& folder) {
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (folder + QStringLiteral("/cache")).toLocal8Bit());
}
