#include "packets/packet_sender.h"

#include "core/dobject.h"
#include "net/user_client.h"

#include <QThread>

#include <utility>

TPacketSender::TPacketSender(QObject* parent)
    : QObject(parent), client_(ObjectFactory().CreateObject<TUserClient>()), thread_(new QThread(this)),
      worker_(new QObject) {
    client_->ClientName = QStringLiteral("PacketClient");
    if (UserClient) {
        client_->RootURL = UserClient->RootURL;
        client_->ReadTimeout = UserClient->ReadTimeout;
        client_->ConnectTimeout = UserClient->ConnectTimeout;
        client_->AcceptLanguage = UserClient->AcceptLanguage;
        client_->Monitor = UserClient->Monitor;
    }
    thread_->setObjectName(QStringLiteral("PacketSender"));
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

TPacketSender::~TPacketSender() {
    client_->Abort();
    thread_->quit();
    thread_->wait();
}

void TPacketSender::Send(const TTransactionRec& rec, int32_t sessionId, TAnswered answered) {
    TUserClient* client = client_.get();
    QMetaObject::invokeMethod(
        worker_,
        [this, client, rec, sessionId, answered = std::move(answered)] {
            TTransactionRec request = rec;
            const bool ok = client->ExecuteTransaction(sessionId, request);
            // Queued to this object: dropped when it is gone by then.
            QMetaObject::invokeMethod(
                this, [request, ok, answered] { answered(request, ok); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
