#pragma once

// The two workers of the cache file, each a thread with its own connection: the reader's for
// everything that shows or looks up rows, the writer's for the loads and the queue of scripts.
//
// Connections and threads: a TCacheConnection, and every query or data set made on it, is
// created, used and freed on its worker's thread only (the Qt database classes allow nothing
// else). Other threads hand work over with Run (waits for it, its error raised again) or Post
// (returns at once), and get their results back as plain values (rows, counts). The main thread
// never holds a connection; it is told what changed through calls queued to its event loop.

#include "cache/cache_queries.h"
#include "cache/script.h"
#include "cache/user_marks.h"
#include "core/dobject.h"
#include "core/fifo.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;
class TBaseCacheData;

// Work handed to a cache worker's thread.
class TCacheJob : public TQueueItem {
public:
    std::function<void()> Work;
    // Shared with a caller that waits; null for posted work.
    struct TDone;
    std::shared_ptr<TDone> Done;
};

class TBaseCacheWorker : public TDObject, public TFifo {
public:
    TBaseCacheWorker();
    ~TBaseCacheWorker() override;

    // Opens the cache file on the worker's thread (creating it when there is none).
    void Connect();
    virtual void Start() {}
    // Closes the connection on the worker's thread after what is queued, and ends the thread.
    void Shutdown();

    int Index = 0;
    TBaseCacheData* Owner = nullptr;

    // Runs work on the worker's thread behind what is queued, waits for it and raises its error
    // again. On the worker's own thread it runs at once.
    void Run(const std::function<void()>& work);
    // Queues work for the worker's thread; its error is logged.
    void Post(std::function<void()> work);
    bool OnOwnThread() const;
    // Shutting down: long work on the worker's thread gives up (any thread).
    bool Stopping() const { return stopping_.load(); }

    // Worker's thread only.
    TCacheConnection& Connection();

protected:
    friend class TCacheWorkerThread;
    // One wake-up on the worker's thread: the base runs the queued jobs in order.
    virtual void ProcessQueue();
    // A job taken from the queue, run with its outcome handed to its caller.
    static void RunJob(TCacheJob& job);
    // Made on the worker's thread right after the connection opened, freed before it closes.
    virtual void Opened() {}
    virtual void Closing() {}

    std::unique_ptr<TCacheConnection> connection_;

    // Starts the worker's thread when nothing did yet.
    void EnsureStarted();

private:
    void CloseOnThread();
    std::once_flag started_;
    std::atomic<std::thread::id> threadId_{};
    std::atomic<bool> stopping_{false};
    bool shutDown_ = false;
};

// The rows of one SELECT: column names as the statement gave them (upper case), values in order.
struct TSelectedRows {
    QStringList Names;
    std::vector<QVariantList> Rows;
};

class TCacheReader : public TBaseCacheWorker {
public:
    TCacheReader();
    ~TCacheReader() override;
    // Reader's thread only, once connected.
    TQueries& Queries();
    TDataSets& DataSets();
    // Runs one SELECT on the reader's thread, in its own transaction unless one is open, every
    // value bound (by name, then by parameter position); at most `limit` rows (0: all). Raises the
    // driver's message.
    TSelectedRows Select(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params,
                         const std::vector<std::pair<int, QVariant>>& positional = {}, int limit = 0);

protected:
    void Opened() override;
    void Closing() override;

private:
    std::unique_ptr<TQueries> queries_;
    std::unique_ptr<TDataSets> dataSets_;
};

// A select of the reader's pool read row by row on the reader's thread, in its own transaction
// unless one is open (rolled back at the end: it only reads); the data set goes back to the
// pool when the scope ends.
class TReaderDataSet {
public:
    explicit TReaderDataSet(TCacheReader& reader);
    ~TReaderDataSet();
    TReaderDataSet(const TReaderDataSet&) = delete;
    TReaderDataSet& operator=(const TReaderDataSet&) = delete;

    TDataSetItem* operator->() const { return ds_; }
    // Starts the own transaction when there is none, then opens the statement set on the data set.
    void Open();

private:
    TDataSets& pool_;
    TDataSetItem* ds_;
    bool own_;
};

// A table refresh thread as the writer sees it.
class ICacheRefreshThread {
public:
    virtual ~ICacheRefreshThread() = default;
    // Asks the thread to stop and aborts its transfer; it removes itself from the list when it ends.
    virtual void Terminate() = 0;
};

class TRefreshThreadList {
public:
    void Add(ICacheRefreshThread* thread);
    void Remove(ICacheRefreshThread* thread);
    int Count() const;
    void TerminateAll();

private:
    mutable std::mutex lock_;
    std::vector<ICacheRefreshThread*> threads_;
};

// Writes the queued scripts on its own thread: everything waiting at a wake-up goes in one
// transaction, and the versions the scripts carry are stamped after it commits, in queue order.
// Jobs (the synchronous loads) run between batches, in the order they were queued.
class TCacheWriter : public TBaseCacheWorker {
public:
    TCacheWriter();
    ~TCacheWriter() override;

    TRefreshThreadList& RefreshThreads() { return refreshThreads_; }

    // Any thread; the queue owns the script from then on.
    void PushScript(std::unique_ptr<TScript> script);
    // Stops the refresh threads and waits until every one has ended.
    void DoOnDestroy();

    // Executes one script on a query (in the caller's transaction); raises
    // "%s sql=\"%s\" p=\"%s\"" on a database error.
    static void ExecuteScript(TQueryItem& query, const TScript& script);
    // Writer's thread: executes a script as above, keeping the user's marks of the rows of a
    // table that is emptied and written again.
    void Write(TQueryItem& query, const TScript& script);

    // Writer's thread only: the query of the synchronous writes.
    TQueryItem& SyncQuery();

    // The callbacks below are set and cleared on the main thread, and called there: the writer
    // queues the calls to the main thread's event loop, in the order things happened (directly
    // when there is no event loop).

    // Told when a script failed and its rows are lost: the table is to be fetched again from
    // `held`, the last version up to which every row of it was written.
    std::function<void(const QString& table, const QString& params, int32_t held)> OnScriptFailed;
    // Told when a fetch from the held version has been written whole after a failure.
    std::function<void(const QString& table, const QString& params)> OnTableRecovered;
    // Stamps a table version in the registry; false when the alias is unknown.
    std::function<bool(const QString& alias, int32_t version)> StampVersion;
    // Called on the writer's thread: the version stamped for a cache table (0 when unknown).
    std::function<int32_t(const QString& alias)> StampedVersion;
    // Called on the writer's thread, before the commit that empties a cache table.
    std::function<void(const QString& alias)> TableCleared;
    // Tests only, called on the writer's thread before a script runs; may spoil it so that it fails.
    std::function<void(TScript&)> TestHook;
    // Scripts written per transaction at most.
    int BatchLimit = 5000;
    // Milliseconds a batch may spend taking new scripts before it commits.
    int StepBudgetMs = 50;
    // Milliseconds a batch waits for more scripts when the queue runs dry.
    int GatherMs = 10;
    // The longest batch so far, in milliseconds (for the benchmarks).
    qint64 LongestStepMs() const { return longestStepMs_.load(); }

    // Whether rows of the cache table were lost and its version is held back (any thread).
    bool IsHeldBack(const QString& alias);

protected:
    void ProcessQueue() override;
    void Opened() override;
    void Closing() override;

private:
    // Calls on the main thread, in order.
    void Tell(std::function<void()> call);
    // A lost write: the table's version stays where every row is written, until a fetch
    // from there has been written whole.
    struct THeldBack {
        int32_t held = 0;
        quint64 lastFailedFetch = 0;
    };
    int32_t HoldBack(const TScript& script, bool report);
    bool MayStamp(const TScript& script);
    // Writes scripts in one transaction; stamps after the commit.
    void WriteBatch(std::vector<std::unique_ptr<TScript>>& scripts);
    QHash<QString, THeldBack> heldBack_;
    TUserMarks userMarks_;

    std::unique_ptr<TQueries> queries_;
    TQueryItem* query_ = nullptr;
    TQueryItem* syncQuery_ = nullptr;
    TRefreshThreadList refreshThreads_;
    std::unique_ptr<QObject> mainContext_;  // lives on the main thread; queued calls die with it
    std::atomic<qint64> longestStepMs_{0};
};
