#pragma once

// The requests of a packet run, sent from a thread of their own with a client of their own to the
// session's server, one at a time; each answer comes back on the thread that made the sender.
// The client is made and freed on that thread too, which is where the program's objects live.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QThread;
class TUserClient;
struct TTransactionRec;

class TPacketSender : public QObject {
    Q_OBJECT
public:
    // The request as it came back, and whether the server answered.
    using TAnswered = std::function<void(const TTransactionRec& rec, bool answered)>;

    // A client set up as the session's client is (its server, time-outs and alert monitor).
    explicit TPacketSender(QObject* parent = nullptr);
    // Aborts a request under way and waits for the thread: its answer is not delivered.
    ~TPacketSender() override;

    // Sends "exec" on the thread; `answered` runs on this object's thread.
    void Send(const TTransactionRec& rec, int32_t sessionId, TAnswered answered);

private:
    std::unique_ptr<TUserClient> client_;
    QThread* thread_;
    QObject* worker_;
};
