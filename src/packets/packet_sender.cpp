/*
 * Sends packet lines one at a time on a thread the sender owns, through a private client set up
 * like the session's client. Send numbers each line under the mutex and queues a closure on the
 * worker. Under the same mutex, that closure decides whether the line may go: the sender must not
 * be halted, and the line must be numbered at or after the last Resume. It then runs the request
 * and queues the outcome back to the sender's thread. Halt, Resume and GoneOut only read or change
 * the shared counters and flag, so the run's thread may call them while a line is in flight.
 */
#include "packets/packet_sender.h"

#include "core/dobject.h"
#include "net/user_client.h"

#include <QThread>

#include <utility>

TPacketSender::TPacketSender(QObject* parent)
    : QObject(parent), client_(ObjectFactory().CreateObject<TUserClient>()), thread_(new QThread(this)),
      worker_(new QObject) {
    client_->ClientName = QStringLiteral("PacketClient");
    // With no session client the private client keeps its own defaults.
    if (UserClient) {
        client_->RootURL = UserClient->RootURL;
        client_->ReadTimeout = UserClient->ReadTimeout;
        client_->ConnectTimeout = UserClient->ConnectTimeout;
        client_->AcceptLanguage = UserClient->AcceptLanguage;
        client_->Monitor = UserClient->Monitor;
    }
    thread_->setObjectName(QStringLiteral("PacketSender"));
    // worker_ is made without a parent so it can be moved to the thread. The next line has it
    // deleted on that thread once the thread's loop ends.
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

TPacketSender::~TPacketSender() {
    // Halt comes first, so any closure still queued on the worker sees halted_ and does not start
    // a request. Abort then ends the one under way before the thread is joined.
    Halt();
    client_->Abort();
    thread_->quit();
    thread_->wait();
}

qint64 TPacketSender::Send(const TTransactionRec& rec, int32_t sessionId, TAnswered answered) {
    qint64 number;
    {
        std::lock_guard lock(mutex_);
        number = handed_++;
    }
    TUserClient* client = client_.get();
    // The thread's queue keeps the order: the next line is waiting there when an answer comes.
    QMetaObject::invokeMethod(
        worker_,
        [this, client, rec, sessionId, number, answered = std::move(answered)] {
            TTransactionRec request = rec;
            bool go;
            {
                std::lock_guard lock(mutex_);
                go = !halted_ && number >= resumedFrom_;
                // The line counts as gone out before its request starts, so a Halt during the
                // request includes it.
                if (go) started_ = number + 1;
            }
            TOutcome outcome = soNotSent;
            if (go) {
                outcome = client->ExecuteTransaction(sessionId, request) ? soAnswered : soNotAnswered;
                if (outcome == soNotAnswered) {
                    // Lost, halted or unreachable: nothing more goes by itself, not even a line
                    // handed over before the run hears of it.
                    std::lock_guard lock(mutex_);
                    halted_ = true;
                }
            }
            // Queued to this object: dropped when it is gone by then.
            QMetaObject::invokeMethod(
                this, [request, number, outcome, answered] { answered(request, number, outcome); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return number;
}

qint64 TPacketSender::Halt() {
    std::lock_guard lock(mutex_);
    halted_ = true;
    return started_;
}

void TPacketSender::Resume() {
    std::lock_guard lock(mutex_);
    halted_ = false;
    resumedFrom_ = handed_;
}

qint64 TPacketSender::GoneOut() {
    std::lock_guard lock(mutex_);
    return started_;
}
