// A whole session as a user has it: the main window's log-on through the log-on dialog and the
// board selection, tables opened from the menus, a log-off that keeps the layout, and the next
// log-on that brings it back.

#include "app/builder.h"
#include "core/app_folders.h"
#include "logon_fixture.h"
#include "modal_answer.h"
#include "net/profile.h"
#include "net/user.h"
#include "shell/dialog_logon_ui.h"
#include "shell/main_window.h"
#include "tables/trd_table.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class Session : public TLogonTest {
protected:
    void SetUp() override {
        TLogonTest::SetUp();
        Builder().LogonUI = &dialogs;
    }
    // Answers the log-on dialog with the password, then the board selection with every board.
    static void AnswerLogOn(const char* password) {
        AnswerNextModal(
            [password](QWidget* logon) {
                auto* user = logon->findChild<QComboBox*>(QStringLiteral("cbUser"));
                auto* edit = logon->findChild<QLineEdit*>(QStringLiteral("edPassword"));
                ASSERT_TRUE(user && edit);
                user->lineEdit()->clear();
                QTest::keyClicks(user->lineEdit(), QStringLiteral("trader1"));
                QTest::keyClicks(edit, QString::fromLatin1(password));
                AnswerNextModal(
                    [](QWidget* boards) {
                        auto* markets = boards->findChild<QListWidget*>(QStringLiteral("lbMarkets"));
                        ASSERT_NE(markets, nullptr);
                        markets->setFocus();
                        QTest::keyClick(markets, Qt::Key_A, Qt::ControlModifier);
                        auto* ok = boards->findChild<QPushButton*>(QStringLiteral("Ok"));
                        ASSERT_NE(ok, nullptr);
                        ok->click();
                    },
                    "TdlgSelectBoards");
                QTest::keyClick(edit, Qt::Key_Return);
            },
            "TdlgLogon");
    }
    TDialogLogonUI dialogs;
};

}  // namespace

TEST_F(Session, LogOnThroughTheDialogsWorkAndTheLayoutComesBack) {
    QString layout;
    {
        TfrmMain window;
        window.LogOn = [] { return Builder().ExecuteLoginDlg(); };
        window.LogOff = [] { Builder().ExecuteLogout(); };
        window.show();
        AnswerLogOn("demo1");
        window.Action("Connect")->trigger();
        ASSERT_TRUE(User->IsLogged()) << messages.Texts().join("\n").toStdString();
        ASSERT_TRUE(window.Working());
        EXPECT_EQ(User->Login(), "TRADER1");
        EXPECT_FALSE(User->SelectedBoards().isEmpty());
        EXPECT_TRUE(window.Action("OrdersActions")->isVisible());
        layout = AppFolders->FileName(TAppFolders::fUserRoaming, "layout.json");

        window.Action("Secs")->trigger();
        window.Action("Orders")->trigger();
        ASSERT_EQ(window.SheetList().At(0)->Windows().Count(), 2);
        Settle(1500);
        EXPECT_GT(window.SheetList().At(0)->Windows().At(0)->Table()->GetRecordCount(), 0);

        window.Action("Disconnect")->trigger();
        EXPECT_FALSE(User->IsLogged());
        EXPECT_FALSE(window.Working());
        EXPECT_TRUE(window.Action("Connect")->isEnabled());
        ASSERT_TRUE(QFile::exists(layout));

        AnswerLogOn("demo1");
        window.Action("Connect")->trigger();
        ASSERT_TRUE(window.Working());
        ASSERT_EQ(window.SheetList().Count(), 1);
        ASSERT_EQ(window.SheetList().At(0)->Windows().Count(), 2);
        EXPECT_EQ(window.SheetList().At(0)->Windows().At(1)->Code(), "ORDERS");
        EXPECT_TRUE(window.windowTitle().startsWith("TRADER1 - ")) << window.windowTitle().toStdString();
        EXPECT_TRUE(window.windowTitle().endsWith(" - RAVO Quillet"));

        // Quitting asks first; No keeps the window and the session, Yes with the box ticked stops
        // the question for next time.
        ASSERT_TRUE(Profile->ConfirmQuit());
        messages.Answer = TMessageAnswer::No;
        messages.CheckAnswer = true;
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(User->IsLogged());
        EXPECT_TRUE(Profile->ConfirmQuit());
        messages.Answer = TMessageAnswer::Yes;
        EXPECT_TRUE(window.close());
        EXPECT_FALSE(User->IsLogged());
        EXPECT_FALSE(Profile->ConfirmQuit());
    }
}

TEST_F(Session, AWrongPasswordKeepsTheUserOut) {
    TfrmMain window;
    window.LogOn = [] { return Builder().ExecuteLoginDlg(); };
    window.show();
    AnswerNextModal([](QWidget* logon) {
        auto* user = logon->findChild<QComboBox*>(QStringLiteral("cbUser"));
        auto* edit = logon->findChild<QLineEdit*>(QStringLiteral("edPassword"));
        ASSERT_TRUE(user && edit);
        QTest::keyClicks(user->lineEdit(), QStringLiteral("TRADER1"));
        QTest::keyClicks(edit, QStringLiteral("wrong"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    window.Action("Connect")->trigger();
    EXPECT_FALSE(User->IsLogged());
    EXPECT_FALSE(window.Working());
    EXPECT_TRUE(window.Action("Connect")->isEnabled());
}
