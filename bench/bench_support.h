#pragma once

// Small pieces the benchmarks share: running the main thread's event loop for a while or until
// a condition holds, the options every benchmark takes, and the figures they hand bench_goals.

#include <QString>
#include <QStringList>

#include <functional>

// The terminal's folders in that temporary folder ("data" and "cache"), never the user's.
void UseTemporaryHome(const QString& folder);

// Runs the main thread's event loop for that long.
void RunEventLoopFor(int ms);
// Runs the main thread's event loop until the condition holds (checked every `pollMs`) or the
// time runs out; whether it holds.
bool RunEventLoopUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 50);

// The command line: flags and "--name value" options.
class TBenchArgs {
public:
    TBenchArgs(int argc, char** argv);
    bool Has(const char* flag) const { return args_.contains(QLatin1String(flag)); }
    QString Value(const char* option, const QString& fallback = QString()) const;
    int Int(const char* option, int fallback) const;
    // --in-process: the simulator inside the benchmark; by default in its own process.
    bool OwnProcess() const { return !Has("--in-process"); }

private:
    QStringList args_;
};

// Figures for bench_goals: "key value" lines appended to the file that --results names.
class TBenchResults {
public:
    explicit TBenchResults(const TBenchArgs& args) : file_(args.Value("--results")) {}
    void Add(const char* key, double value) const;

private:
    QString file_;
};
