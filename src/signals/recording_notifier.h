#pragma once

// A notifier that only keeps what it was told: for tests, the probe and the benchmark.

#include "signals/signal_notifier.h"

#include <vector>

class TRecordingNotifier : public ISignalNotifier {
public:
    bool AppActive() const override { return Active; }
    void Notice(const TSignalNotice& notice) override { Notices.push_back(notice); }
    void Quiet() override { ++Quiets; }

    bool Active = false;
    std::vector<TSignalNotice> Notices;
    int Quiets = 0;
};
