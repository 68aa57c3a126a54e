/*
 * Drives the real main window through its own log-on and board-selection dialogs, queueing each
 * modal answer before the action that opens the dialog. SetUp clears any queued answers and points
 * the builder's log-on UI at this fixture's dialogs member. Wire routes the window's log-on and
 * log-off, and the builder's wait and session-end callbacks, into that window. TearDown clears
 * those callbacks and the step hook before the base teardown, because their lambdas hold a
 * reference to a window that tests create as a local. AnswerLogOn must be called before Connect is
 * triggered.
 */
#pragma once

// A main window logged on through its own dialogs, as a user does it.

#include "app/builder.h"
#include "logon_fixture.h"
#include "shell/dialog_logon_ui.h"
#include "shell/main_window.h"
#include "support/modal_answer.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

class TSessionTest : public TLogonTest {
protected:
    void SetUp() override {
        TLogonTest::SetUp();
        DropModalAnswers();
        // The builder's log-on dialogs go through this member, which lives as long as the test
        // object does.
        Builder().LogonUI = &dialogs;
    }
    // Answers the log-on dialog with the login and password, then (when asked for) the board
    // selection with every board.
    // The user the dialog offered goes to `offered` when given.
    static void AnswerLogOn(const char* password, const char* login = "trader1", bool boards = true,
                            QString* offered = nullptr) {
        // The board answer is queued from inside the log-on answer, so it only exists once the
        // log-on dialog is up. Each answer is tagged with the dialog class name passed as the last
        // argument.
        AnswerNextModal(
            [password, login, boards, offered](QWidget* logon) {
                auto* user = logon->findChild<QComboBox*>(QStringLiteral("cbUser"));
                auto* edit = logon->findChild<QLineEdit*>(QStringLiteral("edPassword"));
                ASSERT_TRUE(user && edit);
                // The offered user is read before the combo is cleared; afterwards only the typed
                // login would be left.
                if (offered) *offered = user->currentText();
                // The combo's edit is emptied so the typed login replaces the offered user instead
                // of being appended to it.
                user->lineEdit()->clear();
                QTest::keyClicks(user->lineEdit(), QString::fromLatin1(login));
                QTest::keyClicks(edit, QString::fromLatin1(password));
                if (boards)
                    AnswerNextModal(
                        [](QWidget* dialog) {
                            auto* markets = dialog->findChild<QListWidget*>(QStringLiteral("lbMarkets"));
                            ASSERT_NE(markets, nullptr);
                            markets->setFocus();
                            // Ctrl+A on the focused list selects every board before Ok is clicked.
                            QTest::keyClick(markets, Qt::Key_A, Qt::ControlModifier);
                            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Ok"));
                            ASSERT_NE(ok, nullptr);
                            ok->click();
                        },
                        "TdlgSelectBoards");
                // Return in the password field submits the dialog. The board answer is already
                // queued by this point, so it is waiting when the board selection opens.
                QTest::keyClick(edit, Qt::Key_Return);
            },
            "TdlgLogon");
    }
    // The window logged on through its dialogs as the user, every board taken.
    void LogOnWindow(TfrmMain& window, const char* login = "trader1") {
        AnswerLogOn("demo1", login);
        window.Action("Connect")->trigger();
        // The failure output carries every text the message recorder caught, so a refused log-on
        // shows its reason.
        ASSERT_TRUE(window.Working()) << login << ": " << messages.Texts().join("\n").toStdString();
    }
    static void Wire(TfrmMain& window) {
        window.LogOn = [] { return Builder().ExecuteLoginDlg(); };
        window.LogOff = [] { Builder().ExecuteLogout(); };
        Builder().ShowWait = [&window](const QString& text) { window.ShowWait(text); };
        Builder().HideWait = [&window] { window.HideWait(); };
        Builder().OnSessionEnded = [&window](const QString& reason) { window.SessionEnded(reason); };
    }
    void TearDown() override {
        Builder().ShowWait = nullptr;
        Builder().HideWait = nullptr;
        Builder().OnSessionEnded = nullptr;
        Builder().StepHook = nullptr;
        TLogonTest::TearDown();
    }
    // Counts the entries under /proc/self/task, one per thread of this process; that directory
    // exists only on Linux.
    static int Threads() {
        return static_cast<int>(
            QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).count());
    }
    TDialogLogonUI dialogs;
};
