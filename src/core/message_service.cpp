#include "core/message_service.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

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
std::atomic<IMessageService*> installed{nullptr};

}  // namespace

void SetMessageService(IMessageService* service) {
    installed.store(service);
}

IMessageService& MessageService() {
    IMessageService* s = installed.load();
    return s ? *s : headless;
}

TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Windows belong to the main thread: the message waits for it; nothing is answered.
        QMetaObject::invokeMethod(
            app, [kind, text, caption] { MessageService().ShowMessage(kind, text, caption); }, Qt::QueuedConnection);
        return TMessageAnswer::Ok;
    }
    return MessageService().ShowMessage(kind, text, caption);
}
