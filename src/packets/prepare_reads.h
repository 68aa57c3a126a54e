#pragma once

// The server reads that complete table rows before they go into a packet (an order's state as
// the server has it now), made off the main thread on a connection of their own, so that the
// session's requests are never shared with another thread.
//
//   TPrepareReader reader;                    // main thread: the session's server and id
//   reader.Read(reads, progress);             // any thread; Abort from another one ends it

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TUserClient;

// One read: the server table and its parameters a set's Prepare names, and the records it gave.
struct TPrepareRead {
    QString Table;
    QString Params;
    QStringList Records;
};

class TPrepareReader {
public:
    TPrepareReader();
    ~TPrepareReader();

    // Every read in order; progress hears the reads done of the total after each one. False as
    // soon as one fails or the reads were aborted (those before keep their records).
    bool Read(std::vector<TPrepareRead>& reads, const std::function<void(qint64 done, qint64 total)>& progress = {});
    // Ends the read under way; later ones fail at once.
    void Abort();
    bool Aborted() const;

private:
    std::unique_ptr<TUserClient> client_;
    int32_t sessionId_ = -1;
};
