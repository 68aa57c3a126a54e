// Packet runs against the simulator: lines entered one at a time from a thread of their own, each
// keeping its status and the server's answer; a second run sends only what is not entered yet;
// Abort, Stop and a lost answer end a run; a run cut off by a crash is replayed from its journal.

#include "packet_run_fixture.h"

#include "core/publisher.h"
#include "packets/process_info.h"
#include "ravosim/server.h"
#include "support/stall_watchdog.h"
#include "trading/confirmation_model.h"
#include "trading/trans_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <semaphore>

namespace {

class PacketRun : public TPacketRunTest {
protected:
    // Three orders; the second is a sale the account can not cover.
    void FillRefusedSecond() {
        AddOrder(*orders, 1);
        AddOrder(*orders, 5000, 'S');
        AddOrder(*orders, 2);
    }
    // Answers every confirmation as `answer` says for its 1-based number.
    void Confirm(std::function<int(int)> answer) {
        orders->AskConfirmation = true;
        SetConfirmUI([this, answer](TConfirmationModel&) { return answer(++confirmations); });
    }
    int confirmations = 0;
};

// Counts the model's events of one id.
class TEventCounter : public TDObject {
public:
    TEventCounter(TDPublisher& publisher, int32_t id) : publisher_(publisher), id_(id) { publisher_.Subscribe(this); }
    ~TEventCounter() override { publisher_.Unsubscribe(this); }
    void Notify(int32_t eventId, intptr_t) override {
        if (eventId == id_) ++Count;
    }
    int Count = 0;

private:
    TDPublisher& publisher_;
    int32_t id_;
};

}  // namespace

TEST_F(PacketRun, RefusedLineIsMarkedWithTheServersTextAndASecondRunSendsOnlyIt) {
    FillRefusedSecond();
    const int before = Requests("exec");
    const int logged = TransLog->RecordCount();
    {
        TPacketRun run(*orders);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(RunToEnd(run));
        EXPECT_EQ(run.End(), TPacketRun::reDone);
    }
    EXPECT_EQ(Statuses(*orders), "1,2,1");
    const TOutputProcessInfo& p = orders->Progress;
    EXPECT_EQ(p.Processed, 3);
    EXPECT_EQ(p.ToRun, 3);
    EXPECT_EQ(p.Succeeded, 2);
    EXPECT_EQ(p.Failed, 1);
    EXPECT_EQ(Requests("exec") - before, 3);
    EXPECT_TRUE(orders->ResultText(0).startsWith("(205) ")) << orders->ResultText(0).toStdString();
    EXPECT_TRUE(orders->ResultText(1).startsWith("(412) ")) << orders->ResultText(1).toStdString();
    // Logged as the normal execute step logs, and one summary instead of a box per line.
    EXPECT_EQ(TransLog->RecordCount() - logged, 3);
    EXPECT_EQ(TransLog->Record(TransLog->RecordCount() - 2).Outcome, toFailed);
    const QStringList errors = Shown(TMessageKind::Error);
    ASSERT_EQ(errors.size(), 1) << messages.Texts().join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains("Line 2: (412) ")) << errors[0].toStdString();
    // The statuses are in the file, and the journal is gone.
    ASSERT_TRUE(model->WaitForSave());
    EXPECT_FALSE(QFile::exists(model->RunJournalFileName()));
    OpenModel();
    EXPECT_EQ(Statuses(*orders), "1,2,1");
    EXPECT_TRUE(orders->ResultText(1).startsWith("(412) "));

    // Again without ExecuteAgain: only the refused line goes (and is refused again).
    ASSERT_EQ(orders->ExecuteAll(), false) << "no execution dialog here";
    TPacketRun again(*orders);
    EXPECT_EQ(again.ResendCount(), 0);
    ASSERT_TRUE(again.Start());
    ASSERT_TRUE(RunToEnd(again));
    EXPECT_EQ(Requests("exec") - before, 4);
    EXPECT_EQ(orders->Progress.Succeeded, 2) << "the entered lines count as registered";
    EXPECT_EQ(orders->Progress.Failed, 1);
    // With ExecuteAgain the two entered lines would go again: the dialog asks first.
    orders->Options.ExecuteAgain = true;
    EXPECT_EQ(again.ResendCount(), 2);
}

TEST_F(PacketRun, ARunsEndThatCannotWriteTheFileKeepsItsJournal) {
    FillRefusedSecond();
    ASSERT_TRUE(model->Save());
    const QString file = model->FileName(), journal = model->RunJournalFileName();
    const QByteArray before = ReadFileBytes(file);
    // A folder where the file should be: the save at the run's end can not write it.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    {
        TPacketRun run(*orders);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(RunToEnd(run));
    }
    EXPECT_FALSE(model->WaitForSave());
    EXPECT_TRUE(QFile::exists(journal)) << "what the run did stays in its journal";
    const auto told = [&] {
        for (const QString& text : Shown(TMessageKind::Error))
            if (text.contains(file)) return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(told)) << messages.Texts().join('\n').toStdString();

    // The packets open as a crash would leave them: the file of before the run, and its journal.
    model->SaveWhenDestroyed = false;
    model.reset();
    ASSERT_TRUE(QDir().rmdir(file));
    WriteFileBytes(file, before);
    OpenModel();
    EXPECT_EQ(Statuses(*orders), "1,2,1");
    EXPECT_FALSE(QFile::exists(journal));
}

TEST_F(PacketRun, AnEditSavedRightAfterTheRunLandsAfterTheRunsSave) {
    FillRefusedSecond();
    // The run's save is held back a moment: a save meanwhile must wait for it, not go first and
    // be overwritten.
    std::binary_semaphore edited(0);
    model->BeforeBackgroundWrite = [&] { (void)edited.try_acquire_for(std::chrono::milliseconds(300)); };
    {
        TPacketRun run(*orders);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(RunToEnd(run));
    }
    AddOrder(*orders, 9);
    ASSERT_TRUE(model->Save());
    edited.release();
    ASSERT_TRUE(model->WaitForSave());
    model->BeforeBackgroundWrite = nullptr;
    model->SaveWhenDestroyed = false;  // the file as the saves left it
    OpenModel();
    EXPECT_EQ(Statuses(*orders), "1,2,1,0");
}

TEST_F(PacketRun, SelectedRunSendsOnlyTheCheckedLines) {
    for (int lots = 1; lots <= 5; ++lots) AddOrder(*orders, lots);
    orders->SetChecked(1, true);
    orders->SetChecked(3, true);
    const int before = Requests("exec");
    orders->RunAll = false;
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(Statuses(*orders), "0,1,0,1,0");
    EXPECT_EQ(Requests("exec") - before, 2);
    EXPECT_EQ(orders->Progress.Processed, 2);
    EXPECT_EQ(orders->Progress.ToRun, 2);
}

TEST_F(PacketRun, DeleteExecutedLeavesOnlyTheRefusedLine) {
    FillRefusedSecond();
    const QString refused = orders->Guid(1);
    orders->SelectAll();
    orders->Options.DeleteExecuted = true;
    orders->Options.CloseDone = true;
    {
        TEventCounter closes(model->Publisher(), evPacketRunDone);
        TPacketRun run(*orders);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(RunToEnd(run));
        EXPECT_EQ(closes.Count, 1) << "CloseDone: 502 once the run is through";
    }
    ASSERT_EQ(orders->RecordCount(), 1);
    EXPECT_EQ(orders->Guid(0), refused);
    EXPECT_EQ(orders->Selection.Items(), QStringList{refused}) << "deleted lines leave the selection";
    EXPECT_EQ(orders->Progress.Succeeded, 2);
    OpenModel();
    EXPECT_EQ(orders->RecordCount(), 1);
}

TEST_F(PacketRun, AbortAtTheSecondLineEndsTheRunAtOnce) {
    FillRefusedSecond();
    orders->Options.CloseDone = true;
    Confirm([](int n) { return n == 1 ? crYes : crAbort; });
    TEventCounter closes(model->Publisher(), evPacketRunDone);
    const int before = Requests("exec");
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run.End(), TPacketRun::reAborted);
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(Statuses(*orders), "1,0,0");
    EXPECT_EQ(Requests("exec") - before, 1);
    EXPECT_EQ(closes.Count, 0);
}

TEST_F(PacketRun, DeclinedLineFailsUnsentAndTheRunGoesOn) {
    FillRefusedSecond();
    Confirm([](int n) { return n == 1 ? crNo : crYes; });
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(Statuses(*orders), "2,2,1");
    EXPECT_EQ(orders->ResultText(0), "Not confirmed.");
}

TEST_F(PacketRun, StopEndsTheRunOnceTheLineInFlightIsAnsweredAndTheMainThreadStaysFree) {
    for (int lots = 1; lots <= 5; ++lots) AddOrder(*orders, lots);
    DelayExec(300);
    const int before = Requests("exec");
    TStallWatchdog watchdog;
    watchdog.Start();
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    // Stop while the second line waits for its answer.
    QElapsedTimer timer;
    timer.start();
    while (Requests("exec") == before || orders->Progress.Succeeded < 1) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_LT(timer.elapsed(), 10000);
    }
    run.Stop();
    EXPECT_TRUE(run.Running()) << "the second line is still in flight";
    ASSERT_TRUE(RunToEnd(run));
    watchdog.Stop();
    EXPECT_EQ(run.End(), TPacketRun::reStopped);
    EXPECT_EQ(Statuses(*orders), "1,1,0,0,0");
    // The third line waited at the sender, built and signed: it never went.
    EXPECT_EQ(Requests("exec") - before, 2);
    EXPECT_EQ(run.GoneOutAfterStop(), 0);
    EXPECT_EQ(orders->Progress.Processed, 2);
    EXPECT_LE(watchdog.LongestStallMs(), 50);
}

TEST_F(PacketRun, ALostAnswerKeepsTheLineWaitingBehindItFromGoing) {
    for (int lots = 1; lots <= 4; ++lots) AddOrder(*orders, lots);
    const int before = Requests("exec");
    DelayExec(300, 1);
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    QElapsedTimer timer;
    timer.start();
    // The answer is counted as it goes out: the first line is answered 300 ms after this.
    while (run.Running() && orders->Progress.Processed < 2) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_LT(timer.elapsed(), 10000);
    }
    ASSERT_EQ(orders->Progress.Succeeded, 0);
    // The first line is in flight and the second waits behind it: the second's answer is lost.
    ravo::sim::Fault lose;
    lose.kind = ravo::sim::FaultKind::LoseAnswer;
    lose.resource = "exec";
    lose.count = 1;
    server->addFault(lose);
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run.End(), TPacketRun::reLost);
    EXPECT_EQ(Statuses(*orders), "1,3,0,0");
    EXPECT_EQ(Requests("exec") - before, 2) << "the line handed over behind the lost one went out";

    // Opened again, the journal's last word on the third line is its old status.
    model.reset();
    OpenModel();
    EXPECT_EQ(Statuses(*orders), "1,3,0,0");
}

TEST_F(PacketRun, TheSummaryNamesLinesInTheirOrderThoughALaterOneWasRefusedFirst) {
    AddOrder(*orders, 5000, 'S');       // refused by the server, after a while
    AddOrder(*orders, 1, 'B', "ZZZZ");  // refused before it goes, while the first is on its way
    DelayExec(200, 1);
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(Statuses(*orders), "2,2");
    const QString summary = run.Summary();
    const qsizetype first = summary.indexOf("Line 1: (412)"), second = summary.indexOf("Line 2: ");
    ASSERT_GE(first, 0) << summary.toStdString();
    EXPECT_GT(second, first) << summary.toStdString();
}

TEST_F(PacketRun, LostAnswerMakesItsLineUnknownStopsTheRunAndIsNeverSentAgainByItself) {
    for (int lots = 1; lots <= 5; ++lots) AddOrder(*orders, lots);
    // The third request is handled by the server and its answer lost.
    Confirm([this](int n) {
        if (n == 3) {
            ravo::sim::Fault lose;
            lose.kind = ravo::sim::FaultKind::LoseAnswer;
            lose.resource = "exec";
            lose.count = 1;
            server->addFault(lose);
        }
        return crYes;
    });
    const int logged = TransLog->RecordCount();
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(run.End(), TPacketRun::reLost);
    EXPECT_EQ(Statuses(*orders), "1,1,3,0,0");
    EXPECT_TRUE(orders->ResultText(2).startsWith("Outcome unknown")) << orders->ResultText(2).toStdString();
    EXPECT_EQ(TransLog->Record(logged + 2).Outcome, toUnknown);
    EXPECT_EQ(Shown(TMessageKind::Error).size(), 1);

    // The next run passes the unknown line over; marked not entered, it goes with the one after.
    const int before = Requests("exec");
    TPacketRun next(*orders);
    ASSERT_TRUE(next.Start());
    ASSERT_TRUE(RunToEnd(next));
    EXPECT_EQ(Statuses(*orders), "1,1,3,1,1");
    EXPECT_EQ(Requests("exec") - before, 2);
    EXPECT_FALSE(orders->MarkUnknown(0, false)) << "only unknown lines are marked";
    ASSERT_TRUE(orders->MarkUnknown(2, false));
    TPacketRun third(*orders);
    ASSERT_TRUE(third.Start());
    ASSERT_TRUE(RunToEnd(third));
    EXPECT_EQ(Statuses(*orders), "1,1,1,1,1");
    EXPECT_EQ(Requests("exec") - before, 3);
}

TEST_F(PacketRun, RunCutOffWhileTheThirdLineWasInFlightIsReplayedWhenThePacketsOpen) {
    for (int lots = 1; lots <= 4; ++lots) AddOrder(*orders, lots);
    model->Save();
    const QString file = model->FileName(), journal = model->RunJournalFileName();
    // The third request is answered late: the files are taken as a crash would leave them while
    // it is in flight.
    Confirm([this](int n) {
        if (n == 3) DelayExec(1500, 1);
        return crYes;
    });
    QByteArray fileAtCrash, journalAtCrash;
    {
        TPacketRun run(*orders);
        ASSERT_TRUE(run.Start());
        QElapsedTimer timer;
        timer.start();
        // The third line goes out as soon as the second is answered.
        while (orders->Progress.Succeeded < 2) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ASSERT_LT(timer.elapsed(), 10000);
        }
        ASSERT_EQ(confirmations, 3);
        fileAtCrash = ReadFileBytes(file);
        journalAtCrash = ReadFileBytes(journal);
        ASSERT_TRUE(RunToEnd(run));
    }
    model.reset();
    WriteFileBytes(file, fileAtCrash);
    WriteFileBytes(journal, journalAtCrash);
    messages.Messages.clear();

    OpenModel();
    EXPECT_EQ(Statuses(*orders), "1,1,3,0");
    EXPECT_FALSE(QFile::exists(journal));
    const QStringList warnings = Shown(TMessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("1 line went out without an answer")) << warnings[0].toStdString();
    // The file holds it: opening again tells nothing more.
    messages.Messages.clear();
    OpenModel();
    EXPECT_EQ(Statuses(*orders), "1,1,3,0");
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(PacketRun, LinesTheirDialogWouldRefuseFailUnsentWithTheReason) {
    AddOrder(*orders, 1, 'B', "BNDS");  // takes orders, but not selected in this session
    AddOrder(*orders, 1, 'B', "EQN2");  // negotiated deals only
    AddOrder(*orders, 1, 'B', "ZZZZ");
    const int before = Requests("exec");
    TPacketRun run(*orders);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_EQ(Statuses(*orders), "2,2,2");
    EXPECT_EQ(Requests("exec"), before);
    EXPECT_EQ(orders->ResultText(0), "The board \"BNDS\" is not among the selected boards.");
    EXPECT_EQ(orders->ResultText(1), "The board \"EQN2\" does not take the transaction ORDER.");
    EXPECT_EQ(orders->ResultText(2), "The board \"ZZZZ\" is unknown.");
}
