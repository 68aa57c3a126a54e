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
#include <QStringList>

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
    TEnd End() const { return end_; }
    // The summary shown at the end; empty when there was nothing to tell.
    const QString& Summary() const { return summary_; }

signals:
    // Progress changed (a line's outcome is in); at most every few tens of milliseconds.
    void Progressed();
    void Finished();

private:
    struct TInFlight;
    // The next lines up to one that goes out, or the end.
    void Next();
    // Checks, confirms, builds and sends a line; false when it did not go out (its outcome is then
    // recorded, or the run ended).
    bool SendLine(int row);
    void Answered(const TTransactionRec& rec, bool answered);
    // The last answer into the transaction log, as the execute step logs it.
    void LogAnswer();
    // A line's outcome into the packet, the journal and the counters.
    void LineDone(int row, const QString& guid, int status, const QString& text);
    void Finish(TEnd end);
    void TellProgress(bool now);
    QString MakeSummary() const;

    TPacket& packet_;
    TPacketModel* model_;
    std::unique_ptr<TBaseParamSet> set_;
    std::unique_ptr<TPacketJournal> journal_;
    std::unique_ptr<TInFlight> inFlight_;
    // Answered, its log entry not written yet.
    std::unique_ptr<TInFlight> unlogged_;
    std::unique_ptr<TPacketSender> sender_;
    int index_ = 0;
    bool running_ = false;
    bool stop_ = false;
    TEnd end_ = reNone;
    int unknown_ = 0;
    // The run is going away: no more signals or boxes.
    bool closing_ = false;
    // "Line n: text" of the failed lines, and of the entered ones when asked to show them.
    QStringList lines_;
    QString summary_;
    QElapsedTimer told_;
};
