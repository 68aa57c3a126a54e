// The terminal's entry.

#include "app/builder.h"
#include "core/exception.h"
#include "core/guarded_application.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/quit_signals.h"
#include "core/version.h"
#include "packets/packet_model.h"
#include "shell/dialog_logon_ui.h"
#include "shell/dialog_message_service.h"
#include "shell/main_window.h"
#include "shell/network_dialog.h"
#include "shell/setup_dialog.h"
#include "shell/splash_form.h"
#include "tables/trd_table.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Parses the command line, sets up the application and its dialog-based services, and wires the
// builder's callbacks to a main window that is created only on the first ShowMainWindow. Quit
// signals go to the window while it is shown, and otherwise end the event loop. After the start
// services are created, the event loop runs. Afterwards the splash is hidden, the window is
// destroyed, pending packet saves are awaited, the start services are freed and the alert is
// shown, and the message service is cleared last.
int main(int argc, char* argv[]) {
    int quitAfterMs = -1;  // smoke runs: leave the event loop after this long
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", ProgramVersion());
            return 0;
        }
        // "--version" returns before any application object exists. "--quit-after" is read only
        // when a value follows it. atoi gives 0 for a non-number, which still counts as a smoke
        // run because 0 >= 0.
        if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) quitAfterMs = std::atoi(argv[++i]);
    }

    TGuardedApplication<QApplication> app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RAVO Quillet"));
    QApplication::setApplicationDisplayName(QStringLiteral("RAVO Quillet"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ravoquillet.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("ravoquillet"));
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion()));

    TDialogMessageService dialogs;
    SetMessageService(&dialogs);
    TTrdTable::PutOnClipboard = [](const QString& text) { QApplication::clipboard()->setText(text); };

    std::unique_ptr<TfrmMain> mainWindow;
    TQuitSignals quitSignals;
    // A shown window handles the signal itself so it can close its forms. With no window, or a
    // hidden one, the loop ends with code 0.
    QObject::connect(&quitSignals, &TQuitSignals::Requested, &app, [&mainWindow] {
        if (mainWindow && mainWindow->isVisible())
            mainWindow->QuitOnSignal();
        else
            QCoreApplication::exit(0);
    });
    // The callbacks capture mainWindow by reference and it lives until the reset after the loop.
    // Those that only use the window check it first, so a late call does nothing.
    Builder().ShowMainWindow = [&mainWindow, quitAfterMs] {
        if (!mainWindow) {
            mainWindow = std::make_unique<TfrmMain>();
            mainWindow->LogOn = [] {
                const bool logged = Builder().ExecuteLoginDlg();
                // The database library took the quit signals at its first use.
                TQuitSignals::Install();
                return logged;
            };
            mainWindow->LogOff = [] { Builder().ExecuteLogout(); };
            // Any smoke run starts without the automatic log-on.
            mainWindow->AutoLogonAtStart = quitAfterMs < 0;
            mainWindow->EnableUrgentMessages();
            mainWindow->Terminate = [] { QCoreApplication::exit(0); };
        }
        mainWindow->show();
    };

    Builder().CloseMainWindow = [&mainWindow] {
        if (mainWindow) mainWindow->CloseAll();
    };
    // With no window to offer the log-on again, an ended session becomes a full exit.
    Builder().OnSessionEnded = [&mainWindow](const QString& reason) {
        if (mainWindow)
            mainWindow->SessionEnded(reason);
        else
            Builder().ExecuteExit();
    };
    Builder().ShowWait = [&mainWindow](const QString& text) {
        if (mainWindow) mainWindow->ShowWait(text);
    };
    Builder().HideWait = [&mainWindow] {
        if (mainWindow) mainWindow->HideWait();
    };
    // The log-on asks its questions with dialogs; the options dialog edits connections with its own.
    TDialogLogonUI logonUI;
    logonUI.OnSetup = [] { ExecuteSetupDlg(); };
    Builder().LogonUI = &logonUI;
    SetNetworkEditor([](TNetworks& networks, QString& identifier) { return ExecuteNetworkDlg(networks, identifier); });
    ShowSplash();
    int code = 0;
    try {
        Builder().CreateStartServices();
        // Smoke runs leave the loop without closing the windows, so nothing asks.
        if (quitAfterMs >= 0) QTimer::singleShot(quitAfterMs, &app, [] { QCoreApplication::exit(0); });
        code = app.exec();
    } catch (const std::exception& e) {
        HideSplash();
        ShowError(ExceptionMessage(e));
        code = 1;
    }
    HideSplash();
    mainWindow.reset();
    // The packet dialog's last save, written by a worker, is in its file before the services go.
    TPacketModel::WaitForSavesOfGone();
    try {
        // An error while freeing is shown but leaves the exit code as the event loop set it.
        Builder().FreeStartServices();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
    Builder().ShowAlert();
    // dialogs is a local about to go out of scope, so the global pointer to it is cleared before
    // main returns.
    SetMessageService(nullptr);
    return code;
}
