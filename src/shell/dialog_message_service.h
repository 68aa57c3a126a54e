#pragma once

#include "core/message_service.h"

// Messages shown as dialogs.
class TDialogMessageService : public IMessageService {
public:
    TMessageAnswer ShowMessage(TMessageKind kind, const QString& text, const QString& caption) override;
};
