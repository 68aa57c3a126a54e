// "Enter Packet" over a packet of orders against the simulator: its counters and button through a
// run, Stop and Close while a line is in flight, the question before entered lines go again, and
// 502 closing it when the options say so.

#include "packet_run_fixture.h"

#include "core/app_folders.h"
#include "packets/packet_run.h"
#include "ravosim/server.h"
#include "shell/execute_packet_dialog.h"
#include "support/modal_answer.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Installs ExecutePacketRunDialog as the dialog a packet run opens.
class ExecutePacketDialog : public TPacketRunTest {
protected:
    void SetUp() override {
        TPacketRunTest::SetUp();
        SetPacketRunDialog(ExecutePacketRunDialog);
    }
    void TearDown() override {
        // TearDown undoes SetUp in reverse order. Answers still queued for modals are dropped so
        // they cannot reach the next test's dialogs.
        SetPacketRunDialog(nullptr);
        DropModalAnswers();
        TPacketRunTest::TearDown();
    }
    // Opens the dialog over the whole packet (or its checked lines) and hands it to `use`.
    bool Open(const std::function<void(TdlgExecutePacket&)>& use, bool selected = false) {
        // The callback runs once the TdlgExecutePacket modal is open, so `use` drives the dialog
        // from inside its modal loop. The return value of ExecuteSelected or ExecuteAll is what
        // the tests check as "closed": false after Close, true when the run's end closes it.
        AnswerNextModal([&](QWidget* w) { use(*qobject_cast<TdlgExecutePacket*>(w)); }, "TdlgExecutePacket");
        return selected ? orders->ExecuteSelected() : orders->ExecuteAll();
    }
    // Waits up to 30 s for a run that exists and has stopped. It returns false on timeout, so
    // callers read the end counters only on true.
    static bool Ended(const TdlgExecutePacket& d) {
        return WaitUntil([&] { return d.Run() && !d.Run()->Running(); }, 30000);
    }
    // Counts buy orders for PLAG at the given price in the cache's ORDERS table, under its alias.
    int64_t Orders(int price) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SECCODE = 'PLAG' AND PRICE = %2 AND BUYSELL = 'B'")
                          .arg(CacheAlias("ORDERS"))
                          .arg(price))
            .toLongLong();
    }
};

}  // namespace

// Three lines are added: 1 lot buy, 5000 lots sell, 2 lots buy. The middle one fails with 412, so
// 2 are registered and 1 is an error, and the statuses read "1,2,1".
TEST_F(ExecutePacketDialog, RunShowsItsCountersAndTheEnteredOrdersReachTheOrdersTable) {
    AddOrder(*orders, 1, 'B', "EQBR", 19005);
    AddOrder(*orders, 5000, 'S', "EQBR", 19005);
    AddOrder(*orders, 2, 'B', "EQBR", 19005);
    struct {
        QString Caption, Status, DoneBefore, DoneAfter, Registered, Errors, Button;
        bool ProgressShown = false, CloseEnabled = false;
    } seen;
    // The dialog can be reached only inside the callback. Everything it shows is copied into
    // `seen` and checked after Open returns.
    const bool closed = Open([&](TdlgExecutePacket& d) {
        seen.Caption = d.windowTitle();
        seen.Status = d.StatusLabel()->text();
        seen.DoneBefore = d.DoneLabel()->text();
        d.ShowSuccessBox()->setChecked(false);
        d.StartStopButton()->click();
        if (Ended(d)) {
            seen.DoneAfter = d.DoneLabel()->text();
            seen.Registered = d.RegisteredLabel()->text();
            seen.Errors = d.ErrorsLabel()->text();
            seen.Button = d.StartStopButton()->text();
            // At the end, the progress bar stands where the status label was.
            seen.ProgressShown = d.ProgressBar()->isVisible() && !d.StatusLabel()->isVisible();
            seen.CloseEnabled = d.CloseButton()->isEnabled();
        }
        d.CloseButton()->click();
    });
    EXPECT_FALSE(closed) << "closed with Close";
    EXPECT_EQ(seen.Caption, "Enter Packet");
    EXPECT_EQ(seen.Status, "3 transactions. Press \"Enter\" to enter packet");
    EXPECT_EQ(seen.DoneBefore, "0 of 3");
    EXPECT_EQ(seen.DoneAfter, "3 of 3");
    EXPECT_EQ(seen.Registered, "2");
    EXPECT_EQ(seen.Errors, "1");
    EXPECT_EQ(seen.Button, "Enter");
    EXPECT_TRUE(seen.ProgressShown);
    EXPECT_TRUE(seen.CloseEnabled);
    EXPECT_EQ(Statuses(*orders), "1,2,1");
    EXPECT_TRUE(orders->ResultText(1).startsWith("(412) ")) << orders->ResultText(1).toStdString();
    // All failures of a run are reported in one message, not one per line.
    EXPECT_EQ(Shown(TMessageKind::Error).size(), 1) << "one summary, not a box per line";
    // The entered orders reach the cached ORDERS table later than the run's end, so the count
    // waits for Settle.
    Settle();
    EXPECT_EQ(Orders(19005), 2);
}

TEST_F(ExecutePacketDialog, DuringARunTheButtonStopsItAndTheDialogCanNotBeClosed) {
    for (int lots = 1; lots <= 5; ++lots) AddOrder(*orders, lots);
    // Each exec is delayed by 300 ms, so a line is still in flight when the dialog is inspected
    // mid-run.
    DelayExec(300);
    struct {
        QString Button;
        bool CloseEnabled = true, OptionsEnabled = true, StayedOpen = false, StopEnabledAfter = true;
        bool Ended = false, CloseEnabledAtEnd = false;
    } seen;
    Open([&](TdlgExecutePacket& d) {
        d.StartStopButton()->click();
        // With at least one line done, the run is known to be under way.
        if (WaitUntil([&] { return orders->Progress.Succeeded >= 1; })) {
            seen.Button = d.StartStopButton()->text();
            seen.CloseEnabled = d.CloseButton()->isEnabled();
            seen.OptionsEnabled = d.DeleteExecutedBox()->isEnabled();
            // reject is how Escape or the close box arrive; during a run the dialog must stay
            // open.
            d.reject();  // Escape, or the window's close box
            seen.StayedOpen = d.isVisible();
            // This second click is Stop. The button then disables itself, so a repeated Stop is
            // not sent.
            d.StartStopButton()->click();
            seen.StopEnabledAfter = d.StartStopButton()->isEnabled();
        }
        seen.Ended = Ended(d);
        seen.CloseEnabledAtEnd = d.CloseButton()->isEnabled();
        d.CloseButton()->click();
    });
    EXPECT_EQ(seen.Button, "Stop");
    EXPECT_FALSE(seen.CloseEnabled);
    EXPECT_FALSE(seen.OptionsEnabled);
    EXPECT_TRUE(seen.StayedOpen);
    EXPECT_FALSE(seen.StopEnabledAfter) << "Stop is heard once";
    EXPECT_TRUE(seen.Ended);
    EXPECT_TRUE(seen.CloseEnabledAtEnd);
    // The first line was done and the second was in flight when Stop came; it is answered. The
    // remaining three stay 0.
    EXPECT_EQ(Statuses(*orders), "1,1,0,0,0") << "the line in flight is answered, no other goes";
}

TEST_F(ExecutePacketDialog, CheckedLinesOnlyAndTheCountersCountThem) {
    for (int lots = 1; lots <= 5; ++lots) AddOrder(*orders, lots);
    // Only rows 0 and 4 are checked, and Open's `true` runs just those. The counter counts 2, not
    // 5.
    orders->SetChecked(0, true);
    orders->SetChecked(4, true);
    QString done;
    Open(
        [&](TdlgExecutePacket& d) {
            d.StartStopButton()->click();
            if (Ended(d)) done = d.DoneLabel()->text();
            d.CloseButton()->click();
        },
        true);
    EXPECT_EQ(done, "2 of 2");
    EXPECT_EQ(Statuses(*orders), "1,0,0,0,1");
}

TEST_F(ExecutePacketDialog, EnteredLinesGoAgainOnlyAfterAYesAndCloseAfterRunClosesTheDialog) {
    for (int lots = 1; lots <= 3; ++lots) AddOrder(*orders, lots);
    // Two of the three lines are marked entered, which brings up the question once "execute again"
    // is checked.
    orders->SetStatus(0, psEntered);
    orders->SetStatus(1, psEntered);
    // "Close dialog after execution" has no box of its own: the settings file sets it.
    WriteFileBytes(AppFolders->FileName(TAppFolders::fUserRoaming, "packetsettings.json"),
                   R"({"PacketSettings": {"CloseDialogAfterExec": true}})");
    // Exec requests are counted from here, so only this run's requests are measured.
    const int before = Requests("exec");
    int questions = 0;
    QString question;
    const bool closed = Open([&](TdlgExecutePacket& d) {
        d.ExecuteAgainBox()->setChecked(true);
        // The first Start is answered No: nothing runs and the dialog stays open for the second
        // Start.
        messages.Answer = TMessageAnswer::No;
        d.StartStopButton()->click();
        // Counted before the Yes click, so exactly one question comes from the first Start.
        questions = static_cast<int>(Shown(TMessageKind::Confirmation).size());
        question = Shown(TMessageKind::Confirmation).value(0);
        messages.Answer = TMessageAnswer::Yes;
        // After Yes, all three lines go, including the two entered ones: the exec count rises by
        // 3.
        d.StartStopButton()->click();
        // The run's end closes the dialog; Close stays as a way out should it not.
        if (!WaitUntil([&] { return !d.isVisible(); }, 30000)) d.CloseButton()->click();
    });
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(question.startsWith("2 lines were entered already")) << question.toStdString();
    // CloseDialogAfterExec from the settings file ends the dialog with OK.
    EXPECT_TRUE(closed) << "502 closes the dialog with OK";
    EXPECT_EQ(Requests("exec") - before, 3);
    EXPECT_EQ(Statuses(*orders), "1,1,1");
    // The checked "execute again" box is written back to the settings file as ExecuteAgainSuccess.
    EXPECT_TRUE(ReadFileBytes(AppFolders->FileName(TAppFolders::fUserRoaming, "packetsettings.json"))
                    .contains("\"ExecuteAgainSuccess\": true"));
}
