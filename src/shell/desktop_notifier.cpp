/*
 * Shows signal news on the desktop through the freedesktop notification service over D-Bus, and
 * adds a bell and a taskbar alert. The constructor subscribes to the service's ActionInvoked and
 * NotificationClosed signals and asks for its capabilities without blocking; Notice sends a
 * notification only after that answer succeeds. Each Notify passes the current id_, so a new
 * notification replaces the one shown, and the reply stores the new id. Quiet bumps quiets_ and
 * closes what is shown. A Notify reply that arrives after a Quiet is closed at once instead of
 * being kept.
 */
#include "shell/desktop_notifier.h"

#include "core/log.h"
#include "core/translator.h"
#include "shell/product_title.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <QWidget>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

TDesktopNotifier::TDesktopNotifier(QWidget* window, QDBusConnection bus, QObject* parent)
    : QObject(parent), window_(window), bus_(std::move(bus)) {
    Beep = [] { QApplication::beep(); };
    Alert = [this] {
        // window_ is a QPointer, so it reads null once the window is destroyed; a duration of 0
        // keeps the alert until the window is activated.
        if (window_) QApplication::alert(window_, 0);
    };
    // Without a connection no capabilities are asked, ready_ stays false, and Notice only beeps
    // and alerts.
    if (!bus_.isConnected()) return;
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(OnClosed(uint, uint)));
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        w->deleteLater();
        // Capabilities are never asked again, so notifications stay off for this object's life
        // after an error.
        if (reply.isError()) {
            Log(QStringLiteral("Desktop notifications are not available: %1").arg(reply.error().message()));
            return;
        }
        ready_ = true;
        sound_ = reply.value().contains(QStringLiteral("sound"));
    });
}

TDesktopNotifier::~TDesktopNotifier() = default;

bool TDesktopNotifier::AppActive() const { return QApplication::activeWindow() != nullptr; }

void TDesktopNotifier::Notice(const TSignalNotice& notice) {
    // Sound and attention are handled first, whether or not a notification goes out.
    const bool sent = notice.Desktop && ready_;
    // For example, with Sound and Desktop set and the service ready but without sound support,
    // Beep rings and the notification carries no sound hint.
    if (notice.Sound && !(sent && sound_) && Beep) Beep();
    if (notice.Attention && Alert) Alert();
    if (!sent) return;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    if (notice.Sound && sound_) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // Actions come in key and label pairs; OnActionInvoked reacts only to the "default" key.
    const QStringList actions{
        QStringLiteral("default"),
        GetText(QStringLiteral("BaseMain"), QStringLiteral("SignalsNotice.Show"), QStringLiteral("Show"))};
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments follow the Notify call's order: application name, the id to replace (0 for a
    // fresh one), an empty icon, summary, body, actions, hints, and -1 so the server chooses the
    // timeout.
    call << ProductTitle() << id_ << QString() << notice.Summary << notice.Lines.join(QLatin1Char('\n')) << actions
         << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // quiets_ is captured by value when sending, so the reply can tell whether a Quiet happened in
    // between.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, quiets = quiets_](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError()) return;
        // Everything was read while the service was still answering: the news is old already.
        if (quiets != quiets_) {
            // A replacing Notify answers with the id it replaced, which Quiet may already have
            // closed; closed_ avoids closing it twice.
            if (reply.value() != closed_) Close(reply.value());
        } else {
            id_ = reply.value();
        }
    });
}

void TDesktopNotifier::Quiet() {
    // The count rises even when nothing is shown, so a Notify still in flight is closed when it
    // answers.
    ++quiets_;
    if (!ready_ || id_ == 0) return;
    Close(id_);
    id_ = 0;
}

void TDesktopNotifier::Close(uint id) {
    // Recorded so that a late Notify reply with this same id is not closed again.
    closed_ = id;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    bus_.asyncCall(call);
}

void TDesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    // Only the current notification's "default" action raises the window; stale ids and other
    // actions are ignored.
    if (id != id_ || action != QLatin1String("default") || !window_) return;
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

void TDesktopNotifier::OnClosed(uint id, uint) {
    // The service closed the current one (by the user, by expiry or by Close); forgetting it keeps
    // Quiet from closing it again.
    if (id == id_) id_ = 0;
}
