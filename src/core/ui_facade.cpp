/*
 * Turns TExecuteUIAction codes into interface steps. Log-on, log-off, exit and session end are
 * handled here, and other codes go to the shell's handler. Exceptions are logged, shown and
 * reported as false.
 */
#include "core/ui_facade.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/message_service.h"

#include <QCoreApplication>

TUIFacade* UIFacade = nullptr;

TUIFacade::TUIFacade() { AddAction<TExecuteUIAction>(); }

bool TUIFacade::ActionExecute(TDAction* action) {
    if (auto* ui = As<TExecuteUIAction>(action)) return Execute(ui->ActionCode);
    return false;
}

bool TUIFacade::Execute(uint8_t actionCode) {
    try {
        switch (actionCode) {
        case uiNothing: return false;
        case uiLogin: return DoExecuteLoginDlg();
        case uiLogout: return ExecuteLogout();
        case uiExit: return ExecuteExit();
        case uiSessionEnded: return ExecuteSessionEnded();
        // Codes without a case here go to ShellHandler, or give false when none is set.
        default: return ShellHandler ? ShellHandler(actionCode) : false;
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UIFacade.Execute error"), e);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

// The base class offers no log-on dialog and reports false, while log-off simply succeeds.
bool TUIFacade::DoExecuteLoginDlg() { return false; }

bool TUIFacade::ExecuteLogout() { return true; }

bool TUIFacade::ExecuteSessionEnded() { return ExecuteExit(); }

bool TUIFacade::ExecuteExit() {
    try {
        // The shell gets uiExit first. If it throws, the error is only logged, so the application
        // still quits.
        if (ShellHandler) ShellHandler(uiExit);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("UIFacade.ExecuteExit error"), e);
    }
    // quit is reached on every path, and exit always reports true.
    QCoreApplication::quit();
    return true;
}
