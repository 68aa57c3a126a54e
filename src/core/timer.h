#pragma once

// The one-second tick that drives the periodic work of a session.

#include "core/dobject.h"

#include <memory>

class QTimer;

class TTimer : public TDObject {
public:
    TTimer();
    ~TTimer() override;
    bool ActionExecute(TDAction* action) override;

    bool Enabled() const { return enabled_; }
    // On: ticks every second; off: stops and counts from zero again.
    void SetEnabled(bool value);
    int32_t TickCount() const { return tickCount_; }
    // One tick: publishes the tick to every subscriber.
    void Tick();

private:
    std::unique_ptr<QTimer> timer_;
    int32_t tickCount_ = 0;
    bool enabled_ = false;
};

extern TTimer* Timer;
