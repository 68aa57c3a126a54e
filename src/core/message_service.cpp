/*
 * Sends every message and question to the one installed IMessageService, or to a headless one that
 * only logs when none is installed. The helpers build a TMessageRequest and pass it to
 * ShowRequest. On the main thread, ShowRequest calls the service directly. From a worker, it
 * queues a copy to the main thread, and the mutex-guarded pending set keeps a burst of identical
 * texts to one dialog.
 */
#include "core/message_service.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

bool IsQuestion(const TMessageRequest& request) {
    return request.Kind == TMessageKind::Confirmation || request.Kind == TMessageKind::QuestionCancel;
}

// Without a user interface a message can only be logged; a question is answered No
// (Cancel when it offers ignoring).
class THeadlessMessageService : public IMessageService {
public:
    // Example: AskYesIgnore gets Cancel, Confirm gets No and so false, AskYesNoCancel gets No, and
    // an error or warning is logged and gets Ok.
    TMessageAnswer ShowMessage(TMessageRequest& request) override {
        Log(QStringLiteral("Message: ") + request.Text, request.Kind == TMessageKind::Error ? llError : llInfo);
        if (!request.IgnoreCaption.isEmpty()) return TMessageAnswer::Cancel;
        return IsQuestion(request) ? TMessageAnswer::No : TMessageAnswer::Ok;
    }
};

THeadlessMessageService headless;
std::mutex pendingLock;
QSet<QString> pending;
std::atomic<IMessageService*> installed{nullptr};

// Without a QCoreApplication every caller counts as the main thread, so messages go straight to
// the service.
bool OnWorkerThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread();
}

}  // namespace

void SetMessageService(IMessageService* service) { installed.store(service); }

IMessageService& MessageService() {
    IMessageService* s = installed.load();
    return s ? *s : headless;
}

TMessageAnswer ShowRequest(TMessageRequest& request) {
    if (OnWorkerThread()) {
        {
            std::lock_guard lock(pendingLock);
            // A text that is already waiting answers Ok at once and is not queued again, even if
            // its kind or caption differ.
            if (pending.contains(request.Text)) return TMessageAnswer::Ok;
            pending.insert(request.Text);
        }
        // The lambda captures its own copy of the request, so the check box state the service
        // leaves in it never reaches the caller.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [request]() mutable {
                {
                    std::lock_guard lock(pendingLock);
                    // Removed before showing, so the same text sent again while the dialog is open
                    // is queued once more.
                    pending.remove(request.Text);
                }
                MessageService().ShowMessage(request);
            },
            Qt::QueuedConnection);
        return TMessageAnswer::Ok;
    }
    return MessageService().ShowMessage(request);
}

TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption) {
    TMessageRequest request;
    request.Kind = kind;
    request.Text = text;
    request.Caption = caption;
    return ShowRequest(request);
}

TMessageAnswer MsgBox(const QString& text, TMessageKind kind) { return ShowMessage(kind, text); }

void ShowErrorFmt(const QString& format, std::initializer_list<QVariant> args) { ShowError(Format(format, args)); }

void ShowExceptionMsg(const QString& text, const std::exception* error) {
    if (error) ShowError(text + QStringLiteral(": ") + ExceptionMessage(*error));
}

bool Confirm(const QString& text) { return MsgBox(text, TMessageKind::Confirmation) == TMessageAnswer::Yes; }

bool ConfirmFmt(const QString& format, std::initializer_list<QVariant> args) { return Confirm(Format(format, args)); }

bool ConfirmWithCheck(const QString& text, const QString& checkText, bool& checked) {
    TMessageRequest request;
    request.Kind = TMessageKind::Confirmation;
    request.Text = text;
    request.CheckText = checkText;
    request.Checked = checked;
    // From a worker the answer is Ok, not Yes, so this returns false and leaves checked unchanged.
    if (ShowRequest(request) != TMessageAnswer::Yes) return false;
    checked = request.Checked;
    return true;
}

TMessageAnswer AskYesNoCancel(const QString& text) { return MsgBox(text, TMessageKind::QuestionCancel); }

TMessageAnswer AskYesIgnore(const QString& text, const QString& ignoreCaption) {
    TMessageRequest request;
    request.Kind = TMessageKind::Confirmation;
    request.Text = text;
    request.IgnoreCaption = ignoreCaption;
    return ShowRequest(request);
}

// The cursor changes without a turn of the event loop: a timer or a queued call never runs inside
// whatever set it.
void SetWaitCursor() {
    if (OnWorkerThread()) return;
    MessageService().SetWaitCursor(true);
}

void ResetCursor() {
    if (OnWorkerThread()) return;
    MessageService().SetWaitCursor(false);
}
