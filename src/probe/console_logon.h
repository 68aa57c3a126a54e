#pragma once

// The log-on answered from the command line: a probe has no windows.

#include "core/logon_ui.h"
#include "core/message_service.h"

class TConsoleLogonUI : public ILogonUI {
public:
    QString Login;
    QString Password;
    QStringList Boards;         // empty: every board the board selection offers
    bool TakeOverLock = false;  // the user's lock held by another host is taken over
    bool AskLogon(TLogonAnswers& answers) override;
    bool AskBoards(TSelectBoardsModel& model) override;
};

// Messages go to the standard error stream.
class TConsoleMessageService : public IMessageService {
public:
    TMessageAnswer ShowMessage(TMessageRequest& request) override;
    int Errors = 0;
};
