#pragma once

// The user-interface actions that services may ask for without knowing the shell.

#include "core/dobject.h"

#include <functional>

class TUIFacade : public TDObject {
public:
    enum : uint8_t {
        uiShowMainWindow = 0,
        uiNothing = 1,
        uiOptions = 2,
        uiUpdateQuestion = 3,
        uiUpdateProgress = 4,
        uiLogin = 5,
        uiLogout = 6,
        uiExit = 7,
        // The server ended the session (halt, lost session, no link): the session is over.
        uiSessionEnded = 8
    };

    TUIFacade();
    bool ActionExecute(TDAction* action) override;
    bool Execute(uint8_t actionCode);

    virtual bool DoExecuteLoginDlg();
    virtual bool ExecuteLogout();
    virtual bool ExecuteExit();
    // Without a shell that offers the log-on again, the program ends.
    virtual bool ExecuteSessionEnded();

    // The shell's handlers of the codes it serves (show the main window, the dialogs).
    std::function<bool(uint8_t)> ShellHandler;
};

extern TUIFacade* UIFacade;
