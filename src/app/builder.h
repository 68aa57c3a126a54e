#pragma once

// The composition root: creates the services in their phases and frees them in reverse.

#include "core/logon_ui.h"

#include <QString>

#include <functional>

class TBuilder {
public:
    void CreateStartServices();
    void FreeStartServices();
    // After a successful log-on and version check: timer, server time, user profile.
    void CreateLogonServices();
    // After the board selection: metadata, cache, reference data, periodic refresh.
    bool CreateDataServices();
    // When the work mode begins.
    void CreateWorkServices();
    // Everything the last three phases made; the per-user lock is released.
    void FreeLogonServices();
    void StopLogonServices();
    // After the message loop: the alert monitor's message, if it ended the run.
    void ShowAlert();

    // The log-on flow, the log-off and the exit (the facade runs them). A log-off or exit asked
    // for while a load or a writer's step runs happens after it.
    bool ExecuteLoginDlg();
    bool ExecuteLogout();
    bool ExecuteExit();
    // The server ended the session: the shell's OnSessionEnded takes it (the work ended, the user
    // logged off, the log-on offered again); without one the program ends.
    bool ExecuteSessionEnded();
    std::function<void(const QString& reason)> OnSessionEnded;

    // Tests only: called with the name of each log-on step before it runs; may throw.
    std::function<void(const QString& step)> StepHook;

    // Shows the main window, creating it first; set by the program entry.
    std::function<void()> ShowMainWindow;
    // The exit: every form cancelled, the sheets closed and the main window closed.
    std::function<void()> CloseMainWindow;
    // The waiting panel around long steps (an empty text: the loading text).
    std::function<void(const QString& text)> ShowWait;
    std::function<void()> HideWait;
    // Answers the log-on's questions; set by the shell, tests or the probe.
    ILogonUI* LogonUI = nullptr;
    // Options of the current log-on.
    TLogonAnswers Logon;

private:
    bool SelectBoards();
    // Runs the initial load and serves the event loop until it ends.
    bool WaitForInitialLoad();
    void Step(const QString& name);
    // Shows the waiting panel for as long as it lives.
    class TWaitPanel {
    public:
        TWaitPanel(TBuilder& builder, const QString& text);
        ~TWaitPanel();

    private:
        TBuilder& builder_;
    };
    void DoLogout();
    void DoExit();
};

TBuilder& Builder();
