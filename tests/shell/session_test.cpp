// A whole session as a user has it: the main window's log-on through the log-on dialog and the
// board selection, tables opened from the menus, a log-off that keeps the layout, and the next
// log-on that brings it back.

#include "app/builder.h"
#include "core/app_folders.h"
#include "core/log.h"
#include "core/quit_signals.h"
#include "core/translator.h"
#include "core/user_mutex.h"
#include "logon_fixture.h"
#include "net/profile.h"
#include "net/user.h"
#include "session_fixture.h"
#include "shell/dialog_logon_ui.h"
#include "shell/main_actions.h"
#include "shell/main_model.h"
#include "shell/main_window.h"
#include "support/modal_answer.h"
#include "table_fixture.h"
#include "tables/trd_table.h"
#include "trading/confirmation_model.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

#include <csignal>

namespace {

// All behaviour comes from TSessionTest; this only gives the tests a fixture name.
class Session : public TSessionTest {};

}  // namespace

TEST_F(Session, LogOnThroughTheDialogsWorkAndTheLayoutComesBack) {
    QString layout, profile, log;
    int threadsBefore = 0;
    {
        TfrmMain window;
        Wire(window);
        window.show();
        // Closing between the session and the work mode is refused: the tables are not in yet.
        bool refusedDuringLoad = false;
        // The hook is called at each log-on step. At TradeData the model is already logged in but
        // not yet working, so a close there must be refused, and the result is kept for the check
        // after Connect returns.
        Builder().StepHook = [&](const QString& step) {
            if (step != "TradeData") return;
            EXPECT_EQ(window.Model().State(), TMainModel::msLoggedIn);
            refusedDuringLoad = !window.close();
        };
        AnswerLogOn("demo1");
        window.Action("Connect")->trigger();
        // Cleared as soon as Connect returns, so the second log-on later in the test does not try
        // to close the window in the middle of loading.
        Builder().StepHook = nullptr;
        ASSERT_TRUE(User->IsLogged()) << messages.Texts().join("\n").toStdString();
        ASSERT_TRUE(window.Working());
        EXPECT_TRUE(refusedDuringLoad);
        // The refusal to close must be silent: a question box would have shown up in the recorder.
        EXPECT_TRUE(messages.Texts().isEmpty()) << "the refusal asks nothing";
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.Model().State(), TMainModel::msWorking);
        EXPECT_FALSE(window.Waiting());
        EXPECT_EQ(User->Login(), "TRADER1");
        EXPECT_FALSE(User->SelectedBoards().isEmpty());
        EXPECT_TRUE(window.Action("OrdersActions")->isVisible());
        // The file paths are kept so they can be checked after log-off and after the window is
        // destroyed.
        layout = AppFolders->FileName(TAppFolders::fUserRoaming, "layout.json");
        profile = AppFolders->FileName(TAppFolders::fUserRoaming, "profile.json");
        log = LogFileName();

        // The three tables open in this order, as window indexes 0, 1 and 2; the At(1) and At(2)
        // lookups below rely on that order.
        window.Action("Secs")->trigger();
        window.Action("Orders")->trigger();
        window.Action("AllTrades")->trigger();
        ASSERT_EQ(window.SheetList().At(0)->Windows().Count(), 3);
        // A book opens from the selected order's security.
        TTableWindow* orders = window.SheetList().At(0)->Windows().At(1);
        Settle();
        ASSERT_GT(orders->Table()->GetRecordCount(), 0);
        // The orders window is activated and the first grid row made current, so the Orderbook
        // action has a selected order to open from.
        window.Sheets().ActivateWindow(orders, true);
        TRavoGridView* grid = TSheets::GridOf(orders);
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        Run(100);
        ASSERT_TRUE(window.Action("Orderbook")->isEnabled());
        window.Action("Orderbook")->trigger();
        // The book becomes the fourth window on the sheet, at index 3.
        ASSERT_EQ(window.SheetList().At(0)->Windows().Count(), 4);
        EXPECT_EQ(window.SheetList().At(0)->Windows().At(3)->Code(), "ORDERBOOK");
        // Market activity reaches the all-trades window.
        TTrdTable* trades = window.SheetList().At(0)->Windows().At(2)->Table();
        const int tradesBefore = trades->GetRecordCount();
        // Exchange activity runs for three seconds and is then stopped. Settle is called before
        // counting, so trades still on their way are counted too.
        server->exchange().setActivity(400);
        Run(3000);
        server->exchange().setActivity(0);
        Settle();
        EXPECT_GT(trades->GetRecordCount(), tradesBefore);

        // The status line: green, the server's time, its date as the hint.
        auto* time = window.findChild<QLabel*>("SysTimePanel");
        ASSERT_NE(time, nullptr);
        // While working, the time panel has the green background, shows HH:MM:SS and has the date
        // DD.MM.YYYY as its tooltip.
        EXPECT_EQ(time->palette().color(QPalette::Window), QColor::fromRgb(TMainModel::GreenColour));
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(time->text()).hasMatch())
            << time->text().toStdString();
        EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(time->toolTip()).hasMatch());
        EXPECT_FALSE(window.findChild<QProgressBar*>("ProgressBar")->isVisible());

        // Sheets switch with their keys and come back.
        window.Action("NewSheet")->trigger();
        ASSERT_EQ(window.SheetList().Count(), 2);
        EXPECT_EQ(window.SheetList().Active(), window.SheetList().At(1));
        window.Action("FirstSheet")->trigger();
        EXPECT_EQ(window.SheetList().Active(), window.SheetList().At(0));
        EXPECT_TRUE(window.Action("BackSheet")->isEnabled());
        window.Action("BackSheet")->trigger();
        EXPECT_EQ(window.SheetList().Active(), window.SheetList().At(1));

        // After log-off the time panel turns red-orange, only Connect is enabled, and the layout
        // file must already exist on disk.
        window.Action("Disconnect")->trigger();
        EXPECT_FALSE(User->IsLogged());
        EXPECT_FALSE(window.Working());
        EXPECT_FALSE(window.Waiting());
        EXPECT_EQ(window.Model().State(), TMainModel::msLoggedOut);
        EXPECT_EQ(time->palette().color(QPalette::Window), QColor::fromRgb(TMainModel::RedOrangeColour));
        EXPECT_TRUE(window.Action("Connect")->isEnabled());
        EXPECT_FALSE(window.Action("Disconnect")->isEnabled());
        ASSERT_TRUE(QFile::exists(layout));
        // The database engine keeps what it started at the first session; nothing else stays.
        threadsBefore = Threads();
        // The chosen boards stay in the user's profile.
        QFile file(profile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray profileText = file.readAll();
        // The profile must contain the board code EQBR, one of the boards selected with Ctrl+A.
        EXPECT_TRUE(profileText.contains("EQBR")) << profileText.constData();

        // The second log-on must rebuild the saved layout: two sheets, and the four windows of the
        // first sheet in their old order.
        AnswerLogOn("demo1");
        window.Action("Connect")->trigger();
        ASSERT_TRUE(window.Working());
        ASSERT_EQ(window.SheetList().Count(), 2);
        ASSERT_EQ(window.SheetList().At(0)->Windows().Count(), 4);
        EXPECT_EQ(window.SheetList().At(0)->Windows().At(1)->Code(), "ORDERS");
        EXPECT_EQ(window.SheetList().At(0)->Windows().At(3)->Code(), "ORDERBOOK");
        // The title starts with the upper-cased login and ends with the product name.
        EXPECT_TRUE(window.windowTitle().startsWith("TRADER1 - ")) << window.windowTitle().toStdString();
        EXPECT_TRUE(window.windowTitle().endsWith(" - RAVO Quillet"));

        // Quitting asks first; No keeps the window and the session, Yes with the box ticked stops
        // the question for next time.
        ASSERT_TRUE(Profile->ConfirmQuit());
        // The check box is ticked for both answers. With No the close is refused and ConfirmQuit
        // stays on; with Yes the close logs off and ConfirmQuit is turned off.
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
    // Nothing of the session keeps running, and its log holds no error.
    QElapsedTimer wait;
    wait.start();
    while (Threads() > threadsBefore && wait.elapsed() < 5000) Run(50);
    EXPECT_LE(Threads(), threadsBefore) << "threads left behind after the second session";
    // The log is closed while its file is read and opened again afterwards; the test requires no
    // ERROR entry and the work-mode start line.
    CloseLog();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    OpenLog();
    EXPECT_FALSE(text.contains("\tERROR\t")) << text.toStdString();
    EXPECT_TRUE(text.contains("Starting Work Mode."));
}

// The desktop's log-out or Ctrl+C: logged off and closed, the layout kept, nothing asked.
TEST_F(Session, AQuitSignalLogsOffAndClosesWithoutAsking) {
    TfrmMain window;
    Wire(window);
    window.show();
    LogOnWindow(window);
    TQuitSignals quit;
    // TQuitSignals turns the raised SIGTERM into Requested, which is connected to the window's
    // QuitOnSignal slot.
    QObject::connect(&quit, &TQuitSignals::Requested, &window, &TfrmMain::QuitOnSignal);
    // ConfirmQuit is on and the answer is No, so any question would keep the window open; the
    // window closing shows that nothing was asked.
    ASSERT_TRUE(Profile->ConfirmQuit());
    messages.Answer = TMessageAnswer::No;
    const QString layout = AppFolders->FileName(TAppFolders::fUserRoaming, "layout.json");
    // The layout file is removed first, so finding it afterwards shows that the quit saved it.
    QFile::remove(layout);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    QElapsedTimer wait;
    wait.start();
    while (window.isVisible() && wait.elapsed() < 10000) Run(20);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(User->IsLogged());
    EXPECT_TRUE(QFile::exists(layout));
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("\n").toStdString();
}

TEST_F(Session, AWrongPasswordKeepsTheUserOut) {
    TfrmMain window;
    // Only LogOn is wired here. The single answer carries no dialog name, and with a wrong
    // password no board selection follows.
    window.LogOn = [] { return Builder().ExecuteLoginDlg(); };
    window.show();
    AnswerNextModal([](QWidget* logon) {
        auto* user = logon->findChild<QComboBox*>(QStringLiteral("cbUser"));
        auto* edit = logon->findChild<QLineEdit*>(QStringLiteral("edPassword"));
        ASSERT_TRUE(user && edit);
        // Unlike AnswerLogOn, the combo's edit is not cleared before the login is typed.
        QTest::keyClicks(user->lineEdit(), QStringLiteral("TRADER1"));
        QTest::keyClicks(edit, QStringLiteral("wrong"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    window.Action("Connect")->trigger();
    EXPECT_FALSE(User->IsLogged());
    EXPECT_FALSE(window.Working());
    EXPECT_TRUE(window.Action("Connect")->isEnabled());
}

TEST_F(Session, AnInvestorHasNoTradingActionAndAUserWithoutARoleIsRefused) {
    TfrmMain window;
    Wire(window);
    window.show();
    AnswerLogOn("demo1", "investor1");
    window.Action("Connect")->trigger();
    ASSERT_TRUE(window.Working()) << messages.Texts().join("\n").toStdString();
    // Action categories that count as trading. Every action in them must be hidden or disabled for
    // an investor, except ChangePwd.
    const QStringList trading = {"Action",           "Action.Orders",  "Actions.Quotes",
                                 "Actions.Negdeals", "Action.Reports", "Action.Transfer"};
    for (QAction* a : window.Actions().List()) {
        // Changing one's own password is not trading.
        if (trading.contains(a->property("category").toString()) && a->objectName() != "ChangePwd") {
            EXPECT_FALSE(a->isVisible() && a->isEnabled()) << a->objectName().toStdString();
        }
    }
    // The toolbar holders of trading actions must be hidden as well.
    for (const char* holder : {"TraderActions", "OrdersActions", "QuotesActions", "NegdealsActions"})
        EXPECT_FALSE(window.Action(holder)->isVisible()) << holder;
    window.Action("Disconnect")->trigger();
    ASSERT_FALSE(User->IsLogged());

    // The recorder is emptied so the count below holds only the refusal of norole1.
    messages.Messages.clear();
    // No board answer is queued for the user without a role.
    AnswerLogOn("demo1", "norole1", false);
    window.Action("Connect")->trigger();
    EXPECT_FALSE(User->IsLogged());
    EXPECT_FALSE(window.Working());
    EXPECT_EQ(window.Model().State(), TMainModel::msLoggedOut);
    // Exactly one message is allowed: the refusal itself.
    EXPECT_EQ(messages.Texts().size(), 1) << messages.Texts().join("\n").toStdString();
    EXPECT_TRUE(window.Action("Connect")->isEnabled());
}

TEST_F(Session, ASecondTerminalOfTheSameUserIsRefused) {
    // Another terminal of TRADER1 on this machine holds the user's lock.
    TMutex other;
    // The lock name joins the product name with the upper-case login. Holding it makes the
    // window's log-on find TRADER1 already working.
    ASSERT_TRUE(other.Acquire("RAVO Quillet.TRADER1"));
    TfrmMain window;
    Wire(window);
    window.show();
    // No board answer is queued for this log-on, which is refused.
    AnswerLogOn("demo1", "trader1", false);
    window.Action("Connect")->trigger();
    EXPECT_FALSE(User->IsLogged());
    EXPECT_EQ(messages.Texts(), QStringList{"User already working"});
    // Once the lock is released, the same user logs on normally.
    other.Release();
    AnswerLogOn("demo1");
    window.Action("Connect")->trigger();
    EXPECT_TRUE(window.Working());
}

TEST_F(Session, ASecondInstanceAsksAndFullScreenComesBackMaximised) {
    TMutex first;
    // Holding the product-wide lock makes StartupCheck find another instance and ask: an answer of
    // No returns false, and Yes returns true.
    ASSERT_TRUE(first.Acquire("RAVO Quillet"));
    TfrmMain window;
    window.showMaximized();
    messages.Answer = TMessageAnswer::No;
    EXPECT_FALSE(window.StartupCheck());
    // The question in the active language, with the product named.
    const QString question = GetText("Consts", "DupAppInstanceQuery", "Are you sure to start another instance of %s?");
    EXPECT_EQ(messages.Texts(), QStringList{QString(question).replace("%s", "RAVO Quillet")});
    messages.Messages.clear();
    messages.Answer = TMessageAnswer::Yes;
    EXPECT_TRUE(window.StartupCheck());
    first.Release();
    messages.Messages.clear();
    // With the lock released, StartupCheck asks nothing and returns true.
    EXPECT_TRUE(window.StartupCheck());
    EXPECT_TRUE(messages.Texts().isEmpty()) << "the only terminal asks nothing";

    QAction* full = window.Action("FullScreen");
    EXPECT_EQ(full->shortcut(), QKeySequence(Qt::Key_F11));
    full->trigger();
    auto* bar = window.findChild<QToolBar*>("FullScreenToolbar");
    ASSERT_NE(bar, nullptr);
    // The small toolbar comes once the screen is taken.
    EXPECT_TRUE(WaitUntil([&] { return window.isFullScreen() && bar->isVisible(); }, 5000));
    // The toolbar's right edge lies one pixel to the left of the central widget's right edge.
    EXPECT_EQ(bar->geometry().right(), window.centralWidget()->geometry().right() - 1);
    window.Action("FullScreenRestore")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !window.isFullScreen() && window.isMaximized(); }, 5000));
    EXPECT_FALSE(bar->isVisible());

    // The waiting panel for the log-off shows its two lines.
    window.ShowWait("Logging out\r\nPlease Wait ...");
    EXPECT_TRUE(window.Waiting());
    EXPECT_EQ(window.findChild<QLabel*>("lblWait")->text(), "Logging out\nPlease Wait ...");
    window.HideWait();
    EXPECT_FALSE(window.Waiting());
}

TEST_F(Session, AnOrderIsWithdrawnFromItsRowAndTheLogShowsItsDetails) {
    TfrmMain window;
    Wire(window);
    window.show();
    AnswerLogOn("demo1");
    window.Action("Connect")->trigger();
    ASSERT_TRUE(window.Working()) << messages.Texts().join("\n").toStdString();
    // An order of TRADER1 is entered directly on the simulated exchange; the returned number is
    // used to find its row in the table.
    const int64_t orderNo = EnterOrder(*server, "TRADER1", 'B', 400, 3);

    window.Action("Orders")->trigger();
    // Orders is the only window on the sheet so far, at index 0.
    TTableWindow* orders = window.SheetList().At(0)->Windows().At(0);
    Settle();
    TTrdTable* table = orders->Table();
    int row = 0;
    // Records are numbered from 1, and row stays 0 until a match is found, which also ends the
    // loop.
    for (int r = 1; r <= table->GetRecordCount() && row == 0; ++r) {
        table->SetRecNo(r);
        if (table->GetString("ORDERNO").toLongLong() == orderNo) row = r;
    }
    ASSERT_GT(row, 0);
    TRavoGridView* grid = TSheets::GridOf(orders);
    grid->setFocus();
    // Grid rows are numbered from 0, so record r is grid row r - 1.
    grid->setCurrentIndex(grid->model()->index(row - 1, 0));
    Run(100);
    ASSERT_TRUE(window.Action("WdOrders")->isEnabled());
    messages.Messages.clear();
    // Yes answers the withdrawal question, and the first message must name the order number.
    messages.Answer = TMessageAnswer::Yes;
    window.Action("WdOrders")->trigger();
    ASSERT_FALSE(messages.Messages.empty());
    EXPECT_TRUE(messages.Messages[0].Text.contains(QString::number(orderNo)))
        << messages.Messages[0].Text.toStdString();
    Settle();
    table->SetRecNo(row);
    ASSERT_EQ(table->GetString("ORDERNO").toLongLong(), orderNo);
    // After Settle, the same record must show the order with status W.
    EXPECT_EQ(table->GetChar("STATUS"), QLatin1Char('W'));

    // The log's window: its row opens the transaction in the confirmation, to be read only.
    window.Action("TransLog")->trigger();
    // The log opens as the second window on the sheet, at index 1.
    TTableWindow* log = window.SheetList().At(0)->Windows().At(1);
    Settle();
    TTrdTable* logTable = log->Table();
    int last = 0;
    // The whole log is scanned, so the last WD_ORDER_BY_NUMBER row is the one used.
    for (int r = 1; r <= logTable->GetRecordCount(); ++r) {
        logTable->SetRecNo(r);
        if (logTable->GetString("ACTION").trimmed() == "WD_ORDER_BY_NUMBER") last = r;
    }
    ASSERT_GT(last, 0);
    TRavoGridView* logGrid = TSheets::GridOf(log);
    window.Sheets().ActivateWindow(log, true);
    logGrid->setFocus();
    logGrid->setCurrentIndex(logGrid->model()->index(last - 1, 0));
    Run(100);
    bool viewOnly = false;
    QStringList rows;
    // The confirmation UI is replaced by a callback that records whether the model is view-only
    // and its name=value rows, then returns crClose; it is reset to nullptr right after the
    // action.
    SetConfirmUI([&](TConfirmationModel& model) {
        viewOnly = model.ViewOnly();
        for (const auto& r : model.Rows()) rows << r.Name + "=" + r.Value;
        return static_cast<int>(crClose);
    });
    ASSERT_TRUE(window.Action("TransDetails")->isEnabled());
    window.Action("TransDetails")->trigger();
    SetConfirmUI(nullptr);
    EXPECT_TRUE(viewOnly);
    EXPECT_TRUE(rows.join(",").contains(QString::number(orderNo))) << rows.join(",").toStdString();
}

// The server forgets the session (a restart): the terminal notices it at the first answer, once;
// the work ends with the layout kept, the status line says why, and the log-on is offered again
// with the same user; logging on brings the same windows back over the kept cache.
TEST_F(Session, AServerThatForgetsTheSessionEndsItOnceAndOffersTheLogOnAgain) {
    TfrmMain window;
    Wire(window);
    window.show();
    ASSERT_NO_FATAL_FAILURE(LogOnWindow(window));
    window.Action("Orders")->trigger();
    const int windows = window.SheetList().Active()->Windows().Count();
    ASSERT_GT(windows, 0);

    QString offeredUser;
    // The answer is queued before the sessions are dropped, because the window offers the log-on
    // again by itself; offeredUser receives the user that dialog showed.
    AnswerLogOn("demo1", "trader1", true, &offeredUser);
    server->exchange().dropSessions();
    // Up to 15 seconds are allowed for the loss to be noticed and 20 more for the automatic log-on
    // to finish.
    ASSERT_TRUE(WaitUntil([&] { return !window.Working(); }, 15000)) << "the loss is noticed";
    const QString status = window.findChild<QLabel*>("StatusPanel")->text();
    EXPECT_TRUE(status.contains("Session is not found or has expired.")) << status.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return window.Working(); }, 20000)) << messages.Texts().join("\n").toStdString();
    // The offered user is compared in upper case, so the check does not depend on the letter case
    // shown in the combo.
    EXPECT_EQ(offeredUser.toUpper(), "TRADER1");
    EXPECT_EQ(window.SheetList().Active()->Windows().Count(), windows) << "the layout came back";
    // Noticed once: one line in the logs (the user's and the program's) of the whole run.
    LogText();  // flushed
    int told = 0;
    // Every Debug.log under the temporary home is searched, so the user's log and the program's
    // log together must hold exactly one AlertMonitor line.
    QDirIterator logs(home.Path(), {"Debug.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext()) told += QString::fromUtf8(ReadFileBytes(logs.next())).count("AlertMonitor:");
    EXPECT_EQ(told, 1) << "noticed once";
    EXPECT_TRUE(messages.Messages.empty()) << "no box: " << messages.Texts().join("\n").toStdString();

    // Again, with the order dialog open: it is cancelled before anything it reads is freed.
    bool dialogShown = false;
    // Answers are used in queue order: this one drops the sessions while the order dialog is open,
    // and the log-on answer queued after it serves the log-on offered once the dialog is
    // cancelled.
    AnswerNextModal(
        [this, &dialogShown](QWidget*) {
            dialogShown = true;
            server->exchange().dropSessions();
        },
        "TdlgOrder");
    AnswerLogOn("demo1");
    // The trigger returns only after the order dialog has closed.
    window.Action("OrderFromMenu")->trigger();  // back once the session's end cancelled the dialog
    EXPECT_TRUE(dialogShown);
    ASSERT_TRUE(WaitUntil([&] { return window.Working(); }, 20000)) << messages.Texts().join("\n").toStdString();
    EXPECT_EQ(window.SheetList().Active()->Windows().Count(), windows);
    window.Action("Disconnect")->trigger();
}
