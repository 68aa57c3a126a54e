#pragma once

// The exchange simulator a benchmark logs on to. By default it runs in its own process, as a
// real server does: build/bin/ravo-exchange-sim beside the benchmark, on a free loopback port,
// its market driven over the program's control channel and its log in a temporary file. With
// --in-process it runs inside the benchmark (ravo::sim::Server), sharing the process and the
// cores' time with the terminal, as the benchmarks measured before.

#include "ravosim/server.h"

#include <QProcess>
#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <memory>

class TBenchServer {
public:
    virtual ~TBenchServer() = default;
    virtual int Port() const = 0;
    // Market changes per second from now on (0: a still market).
    virtual void SetActivity(double changesPerSecond) = 0;
    // That many market changes now.
    virtual void Step(int changes) = 0;
    // Rows that got a new version in any table since the start; 0 when it cannot be told.
    virtual uint64_t ChangedRows() = 0;
    // "own process" or "in-process", for the reports.
    virtual const char* Where() const = 0;
};

// The simulator program in its own process, ended with the benchmark: at Stop() or destruction,
// and by itself when the benchmark dies (its standard input closes).
class TSimProcess final : public TBenchServer {
public:
    TSimProcess() = default;
    ~TSimProcess() override { Stop(); }
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    // Starts the program with the options (--control and a free loopback port are added) and
    // waits until it serves; false, with the log's end on standard error, when it did not.
    bool Start(const QStringList& options, int timeoutMs = 300000);
    void Stop();
    // The program's answer line to a control command; empty when none came.
    QString Command(const QString& line, int timeoutMs = 60000);
    QString LogFileName() const { return log_.fileName(); }
    static QString ProgramPath();

    int Port() const override { return port_; }
    void SetActivity(double changesPerSecond) override;
    void Step(int changes) override;
    uint64_t ChangedRows() override;
    const char* Where() const override { return "own process"; }

private:
    QString ReadLine(int timeoutMs);
    void ShowLogEnd() const;

    QProcess process_;
    QTemporaryFile log_;
    int port_ = 0;
};

// The simulator inside the benchmark.
class TInProcessSim final : public TBenchServer {
public:
    explicit TInProcessSim(ravo::sim::ServerOptions options);
    int Port() const override { return server_->port(); }
    void SetActivity(double changesPerSecond) override { server_->exchange().setActivity(changesPerSecond); }
    void Step(int changes) override { server_->exchange().stepActivity(changes); }
    uint64_t ChangedRows() override { return server_->exchange().stats().changedRows; }
    const char* Where() const override { return "in-process"; }

private:
    std::unique_ptr<ravo::sim::Server> server_;
};

// The demo market with the fill, a still market; null (and why on standard error) when the
// simulator could not be started.
std::unique_ptr<TBenchServer> StartBenchServer(bool ownProcess, const ravo::sim::MarketFill& fill = {});
