#pragma once

#include "core/message_service.h"

class QWidget;

// Messages shown as dialogs: the platform's message box until the translator exists, the
// program's own dialog afterwards.
class TDialogMessageService : public IMessageService {
public:
    ~TDialogMessageService() override;
    TMessageAnswer ShowMessage(TMessageRequest& request) override;
    void SetWaitCursor(bool wait) override;

private:
    bool waiting_ = false;
};

// The platform's message box in the style of the kind.
TMessageAnswer ShowPlatformBox(TMessageRequest& request, QWidget* parent);
// The program's dialog.
TMessageAnswer ShowMessageDialog(TMessageRequest& request, QWidget* parent);
