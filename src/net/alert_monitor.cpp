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
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Check(); });
    timer_->start();
}

void TAlertMonitor::Stop() {
    if (!timer_) return;
    timer_->stop();
    timer_.release()->deleteLater();
}

void TAlertMonitor::RegisterFailure(uint8_t kind) {
    std::lock_guard lock(lock_);
    if (kind_ == akHalted && count_ > Threshold) return;  // a halt stays until the monitor has seen it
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

void TAlertMonitor::RegisterHalt(uint8_t kind) {
    std::lock_guard lock(lock_);
    count_ = 65535;
    kind_ = kind;
}

int32_t TAlertMonitor::FailureCount() const {
    std::lock_guard lock(lock_);
    return count_;
}

void TAlertMonitor::Check() {
    int32_t count;
    uint8_t kind;
    {
        std::lock_guard lock(lock_);
        count = count_;
        kind = kind_;
    }
    if (count <= Threshold || fired_) return;
    fired_ = true;
    Stop();
    if (kind == akUnavailable) {
        alertText_ = Format(GetText(QStringLiteral("Consts"), QStringLiteral("ServerUnavailText"),
                                    QStringLiteral("Server unavailable at %s")),
                            {HostName ? HostName() : QString()});
    } else if (kind == akHalted) {
        alertText_ = GetText(QStringLiteral("Consts"), QStringLiteral("ServerUnavailFoot"),
                             QStringLiteral("Perhaps, trading session has ended or network problems caused "
                                            "connection with the server to break."));
    } else {
        alertText_.clear();
    }
    Log(QStringLiteral("AlertMonitor: ") + (alertText_.isEmpty() ? QStringLiteral("the link failed.") : alertText_),
        llError);
    if (UIFacade) UIFacade->Execute(TUIFacade::uiExit);
}

void TAlertMonitor::ShowAlert() {
    if (fired_ && !alertText_.isEmpty()) ShowMessage(TMessageKind::Error, alertText_, QStringLiteral("RAVO Quillet"));
}
