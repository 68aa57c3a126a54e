/*
 * Counts link failures reported from any thread under a mutex and, on a one-second timer, ends the
 * session once the count passes Threshold. RegisterFailure adds one, RegisterSuccess clears the
 * count, and RegisterHalt jumps past Threshold at once. Check then builds the alert text, logs it
 * and asks the UI to end the session, and Reset rearms the monitor for the next session.
 */
#include "net/alert_monitor.h"

#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "core/ui_facade.h"

#include <QTimer>

TAlertMonitor* AlertMonitor = nullptr;

TAlertMonitor::TAlertMonitor() = default;

TAlertMonitor::~TAlertMonitor() { Stop(); }

void TAlertMonitor::Start() {
    if (timer_) return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(1000);
    // The timer is the connection's context object, so deleting the timer also drops the
    // connection.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Check(); });
    timer_->start();
}

void TAlertMonitor::Stop() {
    if (!timer_) return;
    timer_->stop();
    // Stop is reached from Check inside the timer's own timeout signal, so the timer is deleted
    // later rather than while it is still emitting.
    timer_.release()->deleteLater();
}

void TAlertMonitor::RegisterFailure(uint8_t kind) {
    std::lock_guard lock(lock_);
    if (kind_ == akHalted && count_ > Threshold) return;  // a halt stays until the monitor has seen it
    // Eleven failures in a row give 11, past Threshold, so the next Check fires.
    ++count_;
    kind_ = kind;
}

void TAlertMonitor::RegisterSuccess() {
    std::lock_guard lock(lock_);
    if (kind_ == akHalted && count_ > Threshold) return;
    if (count_ != 0) {
        count_ = 0;
        kind_ = akNone;
    }
}

void TAlertMonitor::RegisterHalt(uint8_t kind, const QString& reason) {
    std::lock_guard lock(lock_);
    if (count_ > Threshold && (kind_ == akHalted || kind_ == akSessionLost)) return;  // the first one tells
    // Far past Threshold, so the next Check fires whatever the count was before.
    count_ = 65535;
    kind_ = kind;
    reason_ = reason.trimmed();
}

void TAlertMonitor::Reset() {
    {
        std::lock_guard lock(lock_);
        count_ = 0;
        kind_ = akNone;
        reason_.clear();
    }
    fired_ = false;
    alertText_.clear();
    Start();
}

int32_t TAlertMonitor::FailureCount() const {
    std::lock_guard lock(lock_);
    return count_;
}

void TAlertMonitor::Check() {
    int32_t count;
    uint8_t kind;
    QString reason;
    {
        std::lock_guard lock(lock_);
        count = count_;
        kind = kind_;
        reason = reason_;
    }
    // The values are copied under the lock; fired_ keeps this to one alert until Reset.
    if (count <= Threshold || fired_) return;
    fired_ = true;
    Stop();
    QString foot;
    if (kind == akUnavailable) {
        foot = Format(GetText(QStringLiteral("Consts"), QStringLiteral("ServerUnavailText"),
                              QStringLiteral("Server unavailable at %s")),
                      {HostName ? HostName() : QString()});
    } else if (kind == akHalted) {
        foot = GetText(QStringLiteral("Consts"), QStringLiteral("ServerUnavailFoot"),
                       QStringLiteral("Perhaps, trading session has ended or network problems caused "
                                      "connection with the server to break."));
    } else if (kind == akSessionLost) {
        foot = GetText(QStringLiteral("Consts"), QStringLiteral("SessionLostFoot"),
                       QStringLiteral("The trading server no longer knows this session: it was closed, or the "
                                      "server was restarted."));
    }
    // The reason comes first and the foot goes on the next line; if both are empty the text stays
    // empty and ShowAlert shows nothing.
    alertText_ = reason.isEmpty() ? foot : foot.isEmpty() ? reason : reason + QLatin1Char('\n') + foot;
    Log(QStringLiteral("AlertMonitor: ") + (alertText_.isEmpty() ? QStringLiteral("the link failed.") : alertText_),
        llError);
    if (UIFacade) UIFacade->Execute(TUIFacade::uiSessionEnded);
}

void TAlertMonitor::ShowAlert() {
    if (fired_ && !alertText_.isEmpty()) ShowMessage(TMessageKind::Error, alertText_, QStringLiteral("RAVO Quillet"));
}
