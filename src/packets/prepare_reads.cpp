/*
 * Runs a list of table reads through a client of its own, set up from the session's client and
 * user when they exist. Read goes through the list in order and stops at the first failure or
 * abort. Abort and Aborted only pass through to the client.
 */
#include "packets/prepare_reads.h"

#include "core/dobject.h"
#include "net/user.h"
#include "net/user_client.h"

TPrepareReader::TPrepareReader() : client_(ObjectFactory().CreateObject<TUserClient>()) {
    if (UserClient) {
        client_->RootURL = UserClient->RootURL;
        client_->Monitor = UserClient->Monitor;
    }
    client_->ClientName = QStringLiteral("PrepareReader");
    // Without a user the session id stays -1.
    if (User) sessionId_ = User->SessionId();
}

TPrepareReader::~TPrepareReader() = default;

bool TPrepareReader::Read(std::vector<TPrepareRead>& reads, const std::function<void(qint64, qint64)>& progress) {
    const auto total = static_cast<qint64>(reads.size());
    qint64 done = 0;
    for (TPrepareRead& read : reads) {
        // The client tells the user why a read failed.
        if (client_->Aborted() || !client_->LoadTableRecords(sessionId_, read.Table, read.Params, read.Records))
            return false;
        if (progress) progress(++done, total);
    }
    // Checked again after the loop, so an abort that lands after the last read still makes Read
    // return false.
    return !client_->Aborted();
}

void TPrepareReader::Abort() { client_->Abort(); }

bool TPrepareReader::Aborted() const { return client_->Aborted(); }
