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

    TMessageAnswer ShowMessage(TMessageRequest& request) override;
    void SetWaitCursor(bool wait) override { WaitCursor = wait; }

    struct Entry {
        TMessageKind Kind;
        QString Text;
        QString CheckText;
        bool Checked = false;  // as the caller preset it
        QString IgnoreCaption;
    };
    std::vector<Entry> Messages;
    // The answer to questions (a message without a question answers Ok).
    TMessageAnswer Answer = TMessageAnswer::Yes;
    // The state the check box is left in.
    bool CheckAnswer = false;
    bool WaitCursor = false;
    QStringList Texts() const;
};
