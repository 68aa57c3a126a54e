#pragma once

#include "core/message_service.h"

#include "support/qt_print.h"

#include <QStringList>

#include <vector>

// Records the messages a service shows, and answers questions as told.
class TMessageRecorder : public IMessageService {
public:
    TMessageRecorder() { SetMessageService(this); }
    ~TMessageRecorder() override { SetMessageService(nullptr); }

    TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption) override;

    struct Entry {
        TMessageKind Kind;
        QString Text;
    };
    std::vector<Entry> Messages;
    TMessageAnswer Answer = TMessageAnswer::Yes;
    QStringList Texts() const;
};
