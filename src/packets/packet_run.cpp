#include "packets/packet_run.h"

#include "core/exception.h"
#include "core/log.h"
#include "core/message_service.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "meta/transaction.h"
#include "net/user.h"
#include "net/user_client.h"
#include "packets/packet.h"
#include "packets/packet_journal.h"
#include "packets/packet_line_check.h"
#include "packets/packet_model.h"
#include "packets/packet_run_texts.h"
#include "packets/packet_sender.h"
#include "tables/param_set.h"
#include "trading/confirmation_model.h"
#include "trading/trans_log.h"
#include "trading/transaction_executor.h"

#include <QRegularExpression>

namespace {

// A run lets the event loop turn at least this often while it passes over lines it does not send.
constexpr qint64 kTurnMs = 20;
// The display follows a run at most this often (every outcome but a success is told at once).
constexpr qint64 kProgressMs = 40;
// Lines the summary names; the rest are counted.
constexpr int kSummaryLines = 20;

// The server's answer as a line keeps it: its code in parentheses, then its text.
QString AnswerOfLine(const QString& message, int code) {
    static const QRegularExpression coded(QStringLiteral(R"(^\(\d+\))"));
    if (coded.match(message).hasMatch()) return message;
    const QString head = QLatin1Char('(') + QString::number(code < 0 ? -code : code) + QLatin1Char(')');
    return message.isEmpty() ? head : head + QLatin1Char(' ') + message;
}

}  // namespace

struct TPacketRun::TInFlight {
    int Row = -1;
    QString Guid;
    std::unique_ptr<TTransaction> Transaction;
    TTransactionRec Rec;
    QDateTime Sent;
    bool Answered = false;
    // The sender's number of the line.
    qint64 Number = -1;
    // Where the line came in the run: the summary names lines in this order.
    int Order = 0;
};

TPacketRun::TPacketRun(TPacket& packet, QObject* parent) : QObject(parent), packet_(packet), model_(nullptr) {}

TPacketRun::~TPacketRun() {
    closing_ = true;
    if (running_) Finish(reStopped);
}

int TPacketRun::ResendCount() const {
    if (!packet_.Options.ExecuteAgain) return 0;
    int count = 0;
    for (int row = 0; row < packet_.RecordCount(); ++row)
        if (packet_.Status(row) == psEntered && (packet_.RunAll || packet_.IsChecked(row))) ++count;
    return count;
}

bool TPacketRun::Start() {
    if (running_) return false;
    model_ = packet_.Model();
    if (!model_) throw Exception(QStringLiteral("packet model not assigned"));
    // The last run's save removes the journal once the file holds its statuses: not this one's.
    model_->WaitForSave();
    journal_ = std::make_unique<TPacketJournal>(model_->RunJournalFileName());
    set_ = packet_.NewParamSet();
    if (!sender_) sender_ = std::make_unique<TPacketSender>();
    sender_->Resume();
    TOutputProcessInfo& progress = packet_.Progress;
    progress = TOutputProcessInfo{};
    progress.Running = true;
    progress.Total = progress.ToRun = packet_.RunAll ? packet_.RecordCount() : packet_.CheckedCount();
    index_ = 0;
    unknown_ = 0;
    stop_ = false;
    goneAtStop_ = -1;
    lost_ = false;
    broken_.clear();
    end_ = reNone;
    lines_.clear();
    summary_.clear();
    running_ = true;
    told_.start();
    TellProgress(true);
    QMetaObject::invokeMethod(this, &TPacketRun::Next, Qt::QueuedConnection);
    return true;
}

void TPacketRun::Stop() {
    if (!running_ || stop_) return;
    stop_ = true;
    Log(QStringLiteral("PacketRun: stop asked for."), llInfo);
    // The line under way is answered; the one waiting behind it does not go.
    if (sender_) goneAtStop_ = sender_->Halt();
    // Without a line in flight nothing answers: the run ends on the next turn.
    if (inFlight_.empty()) QMetaObject::invokeMethod(this, &TPacketRun::Next, Qt::QueuedConnection);
    emit Progressed();
}

int TPacketRun::GoneOutAfterStop() const {
    return sender_ && goneAtStop_ >= 0 ? static_cast<int>(sender_->GoneOut() - goneAtStop_) : 0;
}

void TPacketRun::Next() {
    if (!running_) return;
    // A confirmation is asked with nothing on its way; otherwise the next line waits at the
    // sender, built and signed, while one is answered.
    const size_t depth = packet_.AskConfirmation ? 1 : 2;
    QElapsedTimer turn;
    turn.start();
    TOutputProcessInfo& progress = packet_.Progress;
    while (running_) {
        // The run ends once what went out is answered.
        const bool ending = stop_ || lost_ || !broken_.isEmpty() || index_ >= packet_.RecordCount();
        if (ending) {
            if (!inFlight_.empty()) return;
            if (!broken_.isEmpty()) return Finish(reBroken);
            if (lost_) return Finish(reLost);
            return Finish(stop_ ? reStopped : reDone);
        }
        if (inFlight_.size() >= depth) return;
        const int row = index_;
        if (!packet_.RunAll && !packet_.IsChecked(row)) {
            ++index_;
        } else {
            ++progress.Processed;
            const int status = packet_.Status(row);
            if (status == psUnknown) {
                // Never sent again by itself: the user marks it after looking at the orders.
                ++unknown_;
                ++index_;
            } else if (status == psEntered && !packet_.Options.ExecuteAgain) {
                ++progress.Succeeded;
                ++index_;
            } else if (SendLine(row)) {
                ++index_;
            }
            TellProgress(false);
        }
        if (running_ && turn.elapsed() >= kTurnMs) {
            QMetaObject::invokeMethod(this, &TPacketRun::Next, Qt::QueuedConnection);
            return;
        }
    }
}

bool TPacketRun::SendLine(int row) {
    const QString guid = packet_.Guid(row);
    TBaseParamSet& records = packet_.Records();
    records.SetRecNo(row + 1);
    set_->AssignRecord(records);
    // The confirmation shows a set's TEXT as its subject: not the line's last answer.
    if (set_->FindField(QStringLiteral("TEXT"))) set_->SetAsString(QStringLiteral("TEXT"), QString());
    if (const QString refusal = PacketLineRefusal(packet_.Kind(), *set_); !refusal.isEmpty()) {
        LineDone(row, guid, psFailed, refusal);
        return false;
    }
    set_->SetConfirm(packet_.AskConfirmation);
    set_->DialogMode = 4;
    set_->ShowResult = packet_.Options.ShowSuccess;
    if (set_->NeedConfirm() && !set_->ConfirmFields().trimmed().isEmpty()) {
        const int answer = AskConfirmation(*set_);
        if (answer == crAbort) {
            Finish(reAborted);
            return false;
        }
        if (answer != crYes) {
            LineDone(row, guid, psFailed, PacketRunTexts::Declined());
            return false;
        }
    }
    auto flight = std::make_unique<TInFlight>();
    flight->Row = row;
    flight->Guid = guid;
    flight->Order = packet_.Progress.Processed;
    const QString tranName = set_->TranName();
    try {
        flight->Transaction = MetaData ? MetaData->CreateTransaction(tranName) : nullptr;
        if (!flight->Transaction) {
            LineDone(row, guid, psFailed, PacketRunTexts::NoTransaction(tranName));
            return false;
        }
        set_->FillTransaction(*flight->Transaction);
    } catch (const std::exception& e) {
        // A value that does not fit its parameter: this line only.
        LogError(QStringLiteral("PacketRun.Line error"), e);
        LineDone(row, guid, psFailed, ExceptionMessage(e));
        return false;
    }
    try {
        // A signature refused would be refused for every line alike: the run ends once what
        // went out is answered, and says why then (a box now would let answers in meanwhile).
        QString refused;
        if (!TTransactionExecutor::Prepare(*flight->Transaction, flight->Rec, flight->Sent, &refused)) {
            broken_ = refused.isEmpty() ? PacketRunTexts::RunCutOffReason() : refused;
            return false;
        }
        // Nothing goes out that the journal does not name.
        journal_->Sent(packet_.Kind(), guid);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("PacketRun.Send error"), e);
        broken_ = ExceptionMessage(e);
        return false;
    }
    flight->Number = sender_->Send(flight->Rec, User ? User->SessionId() : 0,
                                   [this](const TTransactionRec& answer, qint64 number,
                                          TPacketSender::TOutcome outcome) { Answered(answer, number, outcome); });
    inFlight_.push_back(std::move(flight));
    return true;
}

int TPacketRun::RowOf(const TInFlight& flight) const {
    if (flight.Row >= 0 && flight.Row < packet_.RecordCount() && packet_.Guid(flight.Row) == flight.Guid)
        return flight.Row;
    return packet_.FindRecord(flight.Guid);
}

void TPacketRun::Answered(const TTransactionRec& rec, qint64 number, int outcome) {
    if (!running_ || inFlight_.empty() || inFlight_.front()->Number != number) return;
    std::unique_ptr<TInFlight> flight = std::move(inFlight_.front());
    inFlight_.pop_front();
    if (outcome == TPacketSender::soNotSent) {
        NotSent(*flight);
        return Next();
    }
    const bool answered = outcome == TPacketSender::soAnswered;
    int status = psFailed;
    QString text;
    if (answered) {
        status = rec.Code == 0 ? psEntered : psFailed;
        text = AnswerOfLine(AnswerText(rec.Result), rec.Code);
    } else if (rec.Sent || rec.Halted) {
        // The server may have done it: the user looks at the orders before it goes again.
        status = psUnknown;
        text = PacketRunTexts::OutcomeUnknown(rec.Error);
        lost_ = true;
    } else {
        // It never reached the server, and the next line would not either.
        text = rec.Error;
        lost_ = true;
    }
    LineDone(RowOf(*flight), flight->Guid, status, text, flight->Order);
    flight->Rec = rec;
    flight->Answered = answered;
    LogAnswer();
    unlogged_ = std::move(flight);
    // The next line goes out first and the log's entry is written while it is on its way; not
    // when a confirmation would hold the entry back meanwhile.
    if (packet_.AskConfirmation || lost_) LogAnswer();
    Next();
    LogAnswer();
}

void TPacketRun::NotSent(const TInFlight& flight) {
    // Named as sent in the journal, it keeps the status it had: nothing went out.
    const int row = RowOf(flight);
    if (row >= 0) {
        try {
            journal_->Done(packet_.Kind(), flight.Guid, packet_.Status(row), packet_.ResultText(row), false);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("PacketRun.Journal error"), e);
        }
    }
    if (packet_.Progress.Processed > 0) --packet_.Progress.Processed;
}

void TPacketRun::LogAnswer() {
    std::unique_ptr<TInFlight> flight = std::move(unlogged_);
    if (!flight) return;
    try {
        TTransactionExecutor::TakeAnswer(*flight->Transaction, flight->Rec, flight->Answered, flight->Sent, false);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("PacketRun.Answer error"), e);
    }
}

void TPacketRun::LineDone(int row, const QString& guid, int status, const QString& text, int order) {
    const bool deleted = status == psEntered && packet_.Options.DeleteExecuted;
    try {
        journal_->Done(packet_.Kind(), guid, status, text, deleted);
    } catch (const std::exception& e) {
        // A line that went out stays "sent" in the journal: after a crash it would be Unknown.
        LogError(QStringLiteral("PacketRun.Journal error"), e);
    }
    TOutputProcessInfo& progress = packet_.Progress;
    const bool listed = status != psEntered || packet_.Options.ShowSuccess;
    if (status == psEntered) {
        ++progress.Succeeded;
    } else if (status == psFailed) {
        ++progress.Failed;
    } else if (status == psUnknown) {
        ++unknown_;
    }
    // In the run's order: a line refused before it went out is known before the answers of those
    // still on their way.
    if (listed)
        lines_.emplace(order < 0 ? packet_.Progress.Processed : order, PacketRunTexts::SummaryLine(row + 1, text));
    if (row >= 0 && deleted) {
        // The next line moves into its place.
        packet_.Records().SetRecNo(row + 1);
        packet_.Records().Delete();
        packet_.Selection.Remove(guid);
        if (packet_.CurrentIndex >= packet_.RecordCount()) packet_.CurrentIndex = packet_.RecordCount() - 1;
        if (row < index_) --index_;
        for (auto& flight : inFlight_)
            if (flight->Row > row) --flight->Row;
    } else if (row >= 0) {
        packet_.SetStatus(row, status);
        packet_.SetResultText(row, text);
        progress.Position = row + 1;
        if (row == index_) ++index_;
    }
    TellProgress(status != psEntered);
}

void TPacketRun::Finish(TEnd end) {
    if (!running_) return;
    LogAnswer();
    if (!inFlight_.empty()) {
        // Cut off (the run goes away): a line that went out is Unknown, one still waiting never goes.
        const qint64 gone = sender_ ? sender_->Halt() : 0;
        while (!inFlight_.empty()) {
            std::unique_ptr<TInFlight> flight = std::move(inFlight_.front());
            inFlight_.pop_front();
            if (flight->Number < gone)
                LineDone(RowOf(*flight), flight->Guid, psUnknown,
                         PacketRunTexts::OutcomeUnknown(PacketRunTexts::RunCutOffReason()), flight->Order);
            else
                NotSent(*flight);
        }
    }
    running_ = false;
    end_ = end;
    Log(QStringLiteral("PacketRun: ended (%1): %2 of %3 done, %4 registered, %5 errors, %6 unknown.")
            .arg(end)
            .arg(packet_.Progress.Processed)
            .arg(packet_.Progress.ToRun)
            .arg(packet_.Progress.Succeeded)
            .arg(packet_.Progress.Failed)
            .arg(unknown_),
        llInfo);
    // Both files are written off the main thread; the journal goes only once the file holds the
    // statuses.
    journal_.reset();
    if (model_) model_->SaveInBackground(model_->RunJournalFileName());
    if (TransLog) TransLog->FoldInBackground();
    summary_ = MakeSummary();
    TellProgress(true);
    if (closing_) return;
    emit Finished();
    if (end == reBroken && !broken_.isEmpty()) ShowError(broken_);
    if (!summary_.isEmpty())
        ShowMessage(packet_.Progress.Failed > 0 || unknown_ > 0 ? TMessageKind::Error : TMessageKind::Information,
                    summary_);
    if (end == reDone && packet_.Options.CloseDone) packet_.Publish(evPacketRunDone);
}

void TPacketRun::TellProgress(bool now) {
    if (!now && told_.isValid() && told_.elapsed() < kProgressMs) return;
    told_.restart();
    packet_.Publish();
    emit Progressed();
}

QString TPacketRun::MakeSummary() const {
    QStringList lines;
    for (const auto& [number, line] : lines_) lines << line;
    if (lines.isEmpty() && unknown_ == 0) return QString();
    const TOutputProcessInfo& progress = packet_.Progress;
    QStringList parts{
        PacketRunTexts::SummaryHead(progress.Processed, progress.ToRun, progress.Succeeded, progress.Failed)};
    if (end_ == reStopped) parts << PacketRunTexts::SummaryStopped();
    if (end_ == reLost) parts << PacketRunTexts::SummaryLost();
    if (unknown_ > 0) parts << PacketRunTexts::SummaryUnknown(unknown_);
    if (!lines.isEmpty()) {
        const int more = static_cast<int>(lines.size()) - kSummaryLines;
        if (more > 0) {
            lines = lines.mid(0, kSummaryLines);
            lines << PacketRunTexts::SummaryMore(more);
        }
        parts << lines.join(QLatin1Char('\n'));
    }
    return parts.join(QStringLiteral("\n\n"));
}
