#pragma once

// Watches the link to the server: more than ten background failures in a row, a halt ordered by
// the server or a session the server no longer knows end the session, once, with an explanation.

#include "core/dobject.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QTimer;

class TAlertMonitor : public TDObject {
public:
    enum TAlertKind : uint8_t { akNone = 0, akUnavailable = 1, akHalted = 2, akSessionLost = 3 };
    static constexpr int32_t Threshold = 10;

    TAlertMonitor();
    ~TAlertMonitor() override;

    void Start();
    void Stop();
    bool Started() const { return timer_ != nullptr; }

    // Safe from any thread.
    void RegisterFailure(uint8_t kind = akUnavailable);
    void RegisterSuccess();
    // The server's own words, when it gave some, lead the explanation.
    void RegisterHalt(uint8_t kind = akHalted, const QString& reason = QString());
    // Armed again for the next session.
    void Reset();

    // One look at the count (the timer's step, once a second).
    void Check();
    bool Fired() const { return fired_; }
    QString AlertText() const { return alertText_; }
    // After the message loop: shows the text when the monitor fired.
    void ShowAlert();

    int32_t FailureCount() const;
    // The host named in the "unavailable" text.
    std::function<QString()> HostName;

private:
    mutable std::mutex lock_;
    int32_t count_ = 0;
    uint8_t kind_ = akNone;
    QString reason_;
    bool fired_ = false;
    QString alertText_;
    std::unique_ptr<QTimer> timer_;
};

extern TAlertMonitor* AlertMonitor;
