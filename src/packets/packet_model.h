#pragma once

// The five packets of the user, kept in "packet.json" in the user's roaming folder: loaded by
// Init, saved by Save and when the model goes. Records keep their GUIDs and statuses across a
// save and a load. A file that can not be read is moved aside (the time in its name) and the
// user told, so that nothing read from it is ever written over it. A packet whose transaction
// the server does not describe keeps its records in the file untouched. A run journal found
// beside the file (a run was cut off) is replayed into the packets when they are loaded.
//
// The end of a run saves off the main thread (SaveInBackground): the records' values are taken at
// once, the file made of them and written by a worker. Every later save, the next run and the
// model's end wait for it first, so that an older text never lands after a newer one. A model
// told to (SaveInBackgroundWhenDestroyed) hands its last save to that worker as it goes and does
// not wait: the next model on the file waits before it reads, the program before it ends
// (WaitForSavesOfGone).

#include "core/json_fwd.h"
#include "core/persisted.h"

#include <atomic>
#include <functional>
#include <memory>

class TDPublisher;
class TFileWorker;
class TPacket;
class TPacketList;

class TPacketModel : public TPersistedObject {
public:
    // Another file than the user's "packet.json": a packet run that must leave the user's alone.
    explicit TPacketModel(QString fileName = QString());
    ~TPacketModel() override;

    void InitFileNames() override;
    // Creates the five packets, loads the file and publishes 500.
    bool Init() override;
    // False when the file was there and could not be read (the packets then start empty).
    bool Load() override;
    // Init in steps, for a window that shows the records as they come: the packets created and
    // the file read by the worker; then LoadStep on the main thread, again and again, puts about
    // `budgetMs` of records into the packets (500 after each) until it answers true, when all are
    // in, the run journal replayed and 500 published. Until then the model saves nothing: a model
    // that goes before, or a Save meanwhile, leaves the file as it was.
    void StartLoad();
    bool LoadStep(int budgetMs);
    bool Loading() const { return loading_ != nullptr; }
    // Atomically; false after logging and telling the user.
    bool Save() override;
    // The same, written by a worker: returns once the records' values are taken. `doneWith` (a
    // run's journal) is removed once the file holds them, and kept when it could not be written.
    void SaveInBackground(const QString& doneWith = QString());
    // Waits for a save under way; false when it could not write the file.
    bool WaitForSave();
    // Tests only: called on the worker before a save in the background writes.
    std::function<void()> BeforeBackgroundWrite;

    // Off: the model goes without writing the file (a caller that saves when all went well).
    bool SaveWhenDestroyed = true;
    // On: that save is written by the worker, and the model goes without waiting for it (a
    // window that closes while the user waits).
    bool SaveInBackgroundWhenDestroyed = false;
    // Waits for the saves of models gone; false when one could not write its file.
    static bool WaitForSavesOfGone();

    TPacketList& Packets() const { return *packets_; }
    TDPublisher& Publisher() const { return *publisher_; }
    TPacket* PacketOfKind(int kind) const;
    // The journal of a run of these packets, beside their file.
    QString RunJournalFileName() const;

private:
    struct TLoading;
    // Main thread: false when there is no file to read.
    bool BeginLoad(TLoading& loading);
    // Main thread: the records read put into the packets, for about `budgetMs` (all when negative);
    // `done` tells whether all are in. False when the file could not be read (moved aside, the
    // user told).
    bool PutLoaded(TLoading& loading, int budgetMs, bool* done = nullptr);
    void FinishLoad();
    // What a run cut off did goes into the packets and the file: a line that went out without an
    // answer becomes Unknown, and the user is told once to look at the orders.
    void ReplayRunJournal();

    QString ownFileName_;
    // The file could be neither read nor moved aside: it is left as it is.
    bool keepFile_ = false;
    // The file's elements of packets that can not hold records (the metadata lacks their
    // transaction): written back as they were read, not emptied.
    std::unique_ptr<TJson> unread_;
    std::unique_ptr<TDPublisher> publisher_;
    std::unique_ptr<TPacketList> packets_;
    // Of the file read by the worker for LoadStep; null once all are in.
    std::shared_ptr<TLoading> loading_;
    // The file's reads and writes, one at a time.
    std::unique_ptr<TFileWorker> saver_;
    // Set by the worker; read once it ended. Shared: the worker may outlive the model.
    std::shared_ptr<std::atomic<bool>> saveFailed_ = std::make_shared<std::atomic<bool>>(false);
};
