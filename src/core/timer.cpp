/*
 * Runs a one-second QTimer while enabled and publishes each tick, with a running count, to all
 * subscribers. A user disconnecting switches it off, which also resets the count.
 */
#include "core/timer.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/message_service.h"

#include <QTimer>

TTimer* Timer = nullptr;

// Registering this action lets ActionExecute stop the ticks when the user disconnects.
TTimer::TTimer() { AddAction<TOnUserDisconnecting>(); }

TTimer::~TTimer() { SetEnabled(false); }

bool TTimer::ActionExecute(TDAction* action) {
    if (As<TOnUserDisconnecting>(action)) {
        SetEnabled(false);
        return true;
    }
    return false;
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    if (value) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(1000);
        // The timer itself is the connection's context, so the connection ends when the timer is
        // deleted.
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick(); });
        timer_->start();
    } else {
        if (timer_) {
            timer_->stop();
            timer_.release()->deleteLater();  // may be inside its own timeout
        }
        // Because of this reset, the next enable starts again at tick 1.
        tickCount_ = 0;
    }
}

void TTimer::Tick() {
    try {
        ++tickCount_;
        const int32_t count = tickCount_;
        PublishToAll<TOnTimerTick>([count](TOnTimerTick& e) {
            e.TimerId = 1;
            e.TickCount = count;
        });
    } catch (const std::exception& e) {
        // A failing subscriber is logged and shown, so the exception never leaves the timer's
        // slot.
        LogError(QStringLiteral("Timer.WMTimer error"), e);
        ShowError(ExceptionMessage(e));
    }
}
