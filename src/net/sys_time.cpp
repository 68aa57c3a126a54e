/*
 * Keeps a server clock. Timer ticks advance the stored time one second at a time, and every fifth
 * tick, or a tick with no time known, starts a background thread that asks the server through a
 * fresh TSystimeClient. One mutex guards what that thread shares: the time, the requesting and
 * stopped flags, and the current client. Each change is published as TOnSysTimeChange on the main
 * thread, and the destructor aborts the running client and joins the thread.
 */
#include "net/sys_time.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/fifo.h"
#include "core/json.h"
#include "core/log.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/user_client.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

TSysTime* SysTime = nullptr;

// ---- client ----

TSystimeClient::TSystimeClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("SysTimeClient");
}

QDateTime TSystimeClient::GetSysTime() {
    try {
        QByteArray response;
        // The date and time arrive in JSON keys 1 and 2, joined with a space for
        // ParseServerDateTime. A failed GET, a non-object answer or any exception gives a null
        // QDateTime.
        if (!Get(QStringLiteral("time"), response)) return QDateTime();
        Answered();
        if (response.isEmpty()) throw Exception(QStringLiteral("Empty response on systime request."));
        const TJson json = TJson::parse(response.constBegin(), response.constEnd(), nullptr, false);
        if (json.is_discarded() || !json.is_object()) return QDateTime();
        return ParseServerDateTime(JsonString(json, "1") + QLatin1Char(' ') + JsonString(json, "2"));
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("SystimeClient.GetSysTime error"), e, LogSource);
        return QDateTime();
    }
}

// ---- TSysTime ----

TSysTime::TSysTime() {
    AddAction<TOnTimerTick>();
    AddAction<TOnUserDisconnecting>();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        context_ = std::make_unique<QObject>();
        // Queued calls to the receiver run on the application's thread. Without an application it
        // stays null, and changes are published directly.
        if (context_->thread() != app->thread()) context_->moveToThread(app->thread());
    }
}

TSysTime::~TSysTime() {
    {
        std::lock_guard lock(lock_);
        stopped_ = true;
        if (client_) client_->Abort();
    }
    // Joined outside the lock because the worker takes the same mutex before it finishes.
    JoinWorker();
}

void TSysTime::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

bool TSysTime::ActionExecute(TDAction* action) {
    try {
        if (auto* tick = As<TOnTimerTick>(action)) {
            // Only timer 1 drives the clock; ticks from other timers are consumed without effect.
            if (tick->TimerId == 1 && !stopped_) DoOnTimerTick(tick->TickCount);
            return true;
        }
        if (As<TOnUserDisconnecting>(action)) {
            stopped_ = true;
            return true;
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SysTime.ActionExecute error"), e);
    }
    return false;
}

QDateTime TSysTime::Time() const {
    std::lock_guard lock(lock_);
    return time_;
}

bool TSysTime::Requesting() const {
    std::lock_guard lock(lock_);
    return requesting_;
}

void TSysTime::SetTime(const QDateTime& time) {
    if (!time.isValid()) return;
    {
        std::lock_guard lock(lock_);
        time_ = time;
    }
    PublishChange();
}

void TSysTime::PublishChange() {
    if (!context_ || IsMainThread()) {
        Publish<TOnSysTimeChange>();
        return;
    }
    QMetaObject::invokeMethod(
        context_.get(), [this] { Publish<TOnSysTimeChange>(); }, Qt::QueuedConnection);
}

void TSysTime::DoOnTimerTick(int32_t tickCount) {
    try {
        const QDateTime known = Time();
        // Example: with a time known, ticks 6 to 9 each add a second and tick 10 asks the server.
        // Tick 0, or any tick with no time yet, also asks.
        if (known.isValid() && tickCount % 5 != 0) {
            SetTime(known.addSecs(1));
            return;
        }
        StartRequest();
    } catch (const std::exception& e) {
        LogError(QStringLiteral("SysTime.DoOnTimerTick error"), e);
    }
}

void TSysTime::StartRequest() {
    std::lock_guard lock(lock_);
    if (requesting_ || stopped_) return;     // one request at a time
    // requesting_ false means the previous worker has left its locked section, so this join waits
    // only for its short tail.
    if (worker_.joinable()) worker_.join();  // the last one has finished
    QString root = RootURL;
    if (root.isEmpty() && Profile) root = Profile->RootURL();
    auto client = std::make_shared<TSystimeClient>(Monitor ? Monitor : AlertMonitor);
    client->RootURL = root;
    client_ = client;
    requesting_ = true;
    // The worker holds its own shared_ptr to the client, which keeps the client alive after
    // client_ is replaced.
    worker_ = std::thread([this, client] {
        QDateTime time;
        try {
            time = client->GetSysTime();
        } catch (const std::exception& e) {
            ::LogError(QStringLiteral("SysTimeThread.Execute error"), e);
        }
        bool publish = false;
        {
            std::lock_guard lock(lock_);
            requesting_ = false;
            // The answer is kept only when nothing stopped or aborted the request in the meantime
            // and it parsed into a valid time.
            if (!stopped_ && !client->Aborted() && time.isValid()) {
                time_ = time;
                publish = true;
            }
        }
        if (publish) PublishChange();
    });
}
