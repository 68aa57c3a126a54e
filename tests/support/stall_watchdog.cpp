#include "support/stall_watchdog.h"

#include <algorithm>

TStallWatchdog::TStallWatchdog(int periodMs, int boundMs) : periodMs_(std::max(1, periodMs)), boundMs_(boundMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(periodMs_);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Tick(); });
    clock_.start();
}

void TStallWatchdog::Start() {
    if (timer_.isActive()) return;
    dueNs_ = clock_.nsecsElapsed() + periodMs_ * 1000000LL;
    timer_.start();
}

void TStallWatchdog::Stop() { timer_.stop(); }

void TStallWatchdog::Reset() {
    longestNs_ = 0;
    stalls_ = 0;
    ticks_ = 0;
    dueNs_ = clock_.nsecsElapsed() + periodMs_ * 1000000LL;
}

void TStallWatchdog::Tick() {
    // A blocked loop fires a missed tick once and counts the next period from then, so each
    // tick is due one period after the one before it actually fired.
    const qint64 now = clock_.nsecsElapsed();
    const qint64 late = std::max<qint64>(0, now - dueNs_);
    longestNs_ = std::max(longestNs_, late);
    if (late > boundMs_ * 1000000LL) ++stalls_;
    ++ticks_;
    dueNs_ = now + periodMs_ * 1000000LL;
}
