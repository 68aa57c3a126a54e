#pragma once

// The server's time: asked every fifth tick (and whenever none is known),
// advanced locally on the ticks between.

#include "core/dobject.h"
#include "net/monitored_client.h"

#include <QDateTime>

#include <memory>
#include <mutex>
#include <thread>

class QObject;
class TAlertMonitor;

class TSystimeClient : public TMonitoredClient {
public:
    explicit TSystimeClient(TAlertMonitor* monitor = nullptr);
    // GET "time"; a null date-time when there is none.
    QDateTime GetSysTime();
};

class TSysTime : public TDObject {
public:
    TSysTime();
    ~TSysTime() override;
    bool ActionExecute(TDAction* action) override;

    QDateTime Time() const;
    // Stores the time and tells the subscribers, on the main thread.
    void SetTime(const QDateTime& time);
    void DoOnTimerTick(int32_t tickCount);
    bool Stopped() const { return stopped_; }
    bool Requesting() const;

    // Where the worker asks; empty: the selected connection.
    QString RootURL;
    TAlertMonitor* Monitor = nullptr;

private:
    void StartRequest();
    void JoinWorker();
    void PublishChange();

    mutable std::mutex lock_;
    QDateTime time_;
    bool stopped_ = false;
    bool requesting_ = false;
    std::thread worker_;
    std::shared_ptr<TSystimeClient> client_;
    std::unique_ptr<QObject> context_;  // main-thread receiver of the change
};

extern TSysTime* SysTime;
