#pragma once

// How the terminal tells the desktop that signals have news: a sound, the taskbar's urgency
// hint, and while the terminal is not the active application one desktop notification, each new
// one replacing the last. The notification service is asked over the session bus without ever
// waiting on it; without a bus (or a service) the toolbar and the menu carry the news alone.

#include "signals/signal_notifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QDBusPendingCallWatcher;
class QWidget;

class TDesktopNotifier : public QObject, public ISignalNotifier {
    Q_OBJECT
public:
    // `window` is raised when the user takes the notification's "default" action.
    explicit TDesktopNotifier(QWidget* window, QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
    ~TDesktopNotifier() override;

    bool AppActive() const override;
    void Notice(const TSignalNotice& notice) override;
    void Quiet() override;

    // The service answered its capabilities (before that, no notification is sent).
    bool ServiceReady() const { return ready_; }
    // The id of the notification shown now; 0 when none.
    uint NotificationId() const { return id_; }
    // Rings the bell when the service does not play the sound; tests replace it.
    std::function<void()> Beep;
    // Asks for the window's attention on the taskbar; tests replace it.
    std::function<void()> Alert;

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void Close(uint id);

    QPointer<QWidget> window_;
    QDBusConnection bus_;
    bool ready_ = false;
    bool sound_ = false;  // the service plays the sound named in the hints
    uint id_ = 0;
    uint closed_ = 0;  // the last notification closed
    int quiets_ = 0;   // Quiet calls so far: a notification answered after one is closed at once
};
