#pragma once

// One run of a packet: its lines entered one at a time, from the first, as the packet's Options
// and RunAll say. Each line passes the checks of a dialog entry (packet_line_check.h), is
// confirmed when the packet asks for it (the confirmation offers Abort), then built, signed and
// logged by the normal execute step; the request itself goes from a thread of its own
// (packet_sender.h), so that the main thread paints and hears Stop meanwhile. A line gets its
// status and the server's answer in TEXT; failures show there and in one summary at the end.
//
// Nothing is sent twice by itself: before a line goes out its GUID is in the run journal beside
// the packets' file, its outcome after it; at the end the statuses go into the file and the
// journal goes. A line whose answer was lost (or the server halted) is marked Unknown and ends the
// run; runs pass Unknown lines over until the user marks them.
//
//   TPacketRun run(packet);
//   if (run.ResendCount() > 0 && !Confirm(...)) return;
//   run.Start();   // returns at once; Finished() when the run is over

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <map>
#include <memory>

class TBaseParamSet;
class TPacket;
class TPacketJournal;
class TPacketModel;
class TPacketSender;
class TTransaction;
struct TTransactionRec;

class TPacketRun : public QObject {
    Q_OBJECT
public:
    // How the run ended.
    enum TEnd { reNone, reDone, reStopped, reAborted, reLost, reBroken };

    // The packet must belong to a model: its file and its journal keep what the run did.
    explicit TPacketRun(TPacket& packet, QObject* parent = nullptr);
    // A line still in flight is marked Unknown and kept.
    ~TPacketRun() override;

    // Lines of this run already entered that it would send again (ExecuteAgain): asked first.
    int ResendCount() const;
    // Prepares the packet's Progress and starts with the first line on the next turn of the event
    // loop; false while a run goes on. Raises when the packet belongs to no model.
    bool Start();
    // Ends the run once the line in flight is answered.
    void Stop();
    bool Running() const { return running_; }
    bool StopRequested() const { return stop_; }
    // Lines that went out after Stop (none should: the one on its way is answered, the one
    // waiting behind it stays).
    int GoneOutAfterStop() const;
    TEnd End() const { return end_; }
    // The summary shown at the end; empty when there was nothing to tell.
    const QString& Summary() const { return summary_; }

signals:
    // Progress changed (a line's outcome is in); at most every few tens of milliseconds.
    void Progressed();
    void Finished();

private:
    struct TInFlight;
    // The next lines up to those that go out (two when no confirmation is asked: one on its way,
    // the next waiting at the sender), or the end once what went out is answered.
    void Next();
    // Checks, confirms, builds, signs and hands a line to the sender; false when it did not go
    // (its outcome is then recorded, or the run is ending).
    bool SendLine(int row);
    // The sender's word on a line: `outcome` is a TPacketSender::TOutcome.
    void Answered(const TTransactionRec& rec, qint64 number, int outcome);
    // A line handed over that never went out keeps its status.
    void NotSent(const TInFlight& flight);
    // The line's row now (entered lines the run deleted move those after them).
    int RowOf(const TInFlight& flight) const;
    // The last answer into the transaction log, as the execute step logs it.
    void LogAnswer();
    // A line's outcome into the packet, the journal and the counters; `order` places it in the
    // summary (-1: the line being looked at now).
    void LineDone(int row, const QString& guid, int status, const QString& text, int order = -1);
    void Finish(TEnd end);
    void TellProgress(bool now);
    QString MakeSummary() const;

    TPacket& packet_;
    TPacketModel* model_;
    std::unique_ptr<TBaseParamSet> set_;
    std::unique_ptr<TPacketJournal> journal_;
    // Handed to the sender and not answered yet, oldest first.
    std::deque<std::unique_ptr<TInFlight>> inFlight_;
    // Answered, its log entry not written yet.
    std::unique_ptr<TInFlight> unlogged_;
    std::unique_ptr<TPacketSender> sender_;
    int index_ = 0;
    bool running_ = false;
    bool stop_ = false;
    // Lines gone out when Stop came.
    qint64 goneAtStop_ = -1;
    // An answer did not come: the run ends once the line waiting behind it is back.
    bool lost_ = false;
    // Why the run can not go on (a signature or the journal refused); it ends as when stopped.
    QString broken_;
    TEnd end_ = reNone;
    int unknown_ = 0;
    // The run is going away: no more signals or boxes.
    bool closing_ = false;
    // "Line n: text" of the failed lines, and of the entered ones when asked to show them, in
    // the order the run came to them.
    std::multimap<int, QString> lines_;
    QString summary_;
    QElapsedTimer told_;
};
