#include "core/message_service.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <QSet>

#include <atomic>
#include <mutex>

namespace {

// Without a user interface a message can only be logged.
class THeadlessMessageService : public IMessageService {
public:
    TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString&) override {
        Log(QStringLiteral("Message: ") + text, kind == TMessageKind::Error ? llError : llInfo);
        return kind == TMessageKind::Confirmation || kind == TMessageKind::QuestionCancel ? TMessageAnswer::No
                                                                                          : TMessageAnswer::Ok;
    }
};

THeadlessMessageService headless;
std::mutex pendingLock;
QSet<QString> pending;
std::atomic<IMessageService*> installed{nullptr};

}  // namespace

void SetMessageService(IMessageService* service) { installed.store(service); }

IMessageService& MessageService() {
    IMessageService* s = installed.load();
    return s ? *s : headless;
}

TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Windows belong to the main thread: the message waits for it, once however often a
        // burst of workers repeats it; nothing is answered.
        {
            std::lock_guard lock(pendingLock);
            if (pending.contains(text)) return TMessageAnswer::Ok;
            pending.insert(text);
        }
        QMetaObject::invokeMethod(
            app,
            [kind, text, caption] {
                {
                    std::lock_guard lock(pendingLock);
                    pending.remove(text);
                }
                MessageService().ShowMessage(kind, text, caption);
            },
            Qt::QueuedConnection);
        return TMessageAnswer::Ok;
    }
    return MessageService().ShowMessage(kind, text, caption);
}
