#pragma once

// Measures how long the thread it lives on (the main thread) fails to run its event loop: a
// precise timer ticks every few milliseconds, and each tick notes how late it fired against the
// time it was due. A tick that comes late by more than the bound counts as a stall.

#include <QElapsedTimer>
#include <QTimer>

class TStallWatchdog {
public:
    explicit TStallWatchdog(int periodMs = 5, int boundMs = 50);
    TStallWatchdog(const TStallWatchdog&) = delete;
    TStallWatchdog& operator=(const TStallWatchdog&) = delete;

    // Starts ticking from now; what was measured before stays until Reset().
    void Start();
    void Stop();
    // Forgets what was measured; a running watchdog goes on from now.
    void Reset();
    bool Running() const { return timer_.isActive(); }

    // The longest main-thread stall since Reset: how late the latest tick fired, in milliseconds.
    qint64 LongestStallMs() const { return longestNs_ / 1000000; }
    // Ticks later than the bound, and ticks in all.
    int StallsOverBound() const { return stalls_; }
    int Ticks() const { return ticks_; }
    int PeriodMs() const { return periodMs_; }
    int BoundMs() const { return boundMs_; }

private:
    void Tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 dueNs_ = 0;
    qint64 longestNs_ = 0;
    int stalls_ = 0;
    int ticks_ = 0;
    int periodMs_;
    int boundMs_;
};
