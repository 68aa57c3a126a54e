#pragma once

// The requests of a packet run, sent from a thread of their own with a client of their own to the
// session's server, one at a time in the order they were handed over; each answer comes back on
// the thread that made the sender. A line handed over while another is on its way goes out as
// soon as that one is answered, without a turn of the run's thread in between. After an answer
// that did not come (or Halt) no line goes out until Resume: each comes back as not sent.
// The client is made and freed on that thread too, which is where the program's objects live.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class TUserClient;
struct TTransactionRec;

class TPacketSender : public QObject {
    Q_OBJECT
public:
    enum TOutcome { soAnswered, soNotAnswered, soNotSent };
    // The request as it came back, the number Send gave it and what became of it.
    using TAnswered = std::function<void(const TTransactionRec& rec, qint64 number, TOutcome outcome)>;

    // A client set up as the session's client is (its server, time-outs and alert monitor).
    explicit TPacketSender(QObject* parent = nullptr);
    // Aborts a request under way and waits for the thread: its answer is not delivered.
    ~TPacketSender() override;

    // Hands "exec" over to the thread and returns the line's number (counting from 0);
    // `answered` runs on this object's thread.
    qint64 Send(const TTransactionRec& rec, int32_t sessionId, TAnswered answered);
    // No line goes out until Resume. Returns how many of all those handed over went out (a line
    // under way counts): those numbered below it.
    qint64 Halt();
    // Lines handed over from now on go out; those handed over before never do.
    void Resume();
    // How many of those handed over went out.
    qint64 GoneOut();

private:
    std::unique_ptr<TUserClient> client_;
    QThread* thread_;
    QObject* worker_;
    std::mutex mutex_;
    qint64 handed_ = 0;       // lines handed over
    qint64 started_ = 0;      // lines gone out
    bool halted_ = false;     // nothing goes until Resume
    qint64 resumedFrom_ = 0;  // lines numbered below it that have not gone out never go
};
