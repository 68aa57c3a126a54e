#include "core/message_service.h"

#include "core/log.h"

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
    return MessageService().ShowMessage(kind, text, caption);
}
