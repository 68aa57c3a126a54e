#pragma once

// The two workers of the cache file: the reader's connection for everything that
// shows or looks up rows, and the writer's for the synchronous writes and the queue.

#include "cache/cache_queries.h"
#include "cache/script.h"
#include "core/dobject.h"
#include "core/fifo.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TBaseCacheData;

class TBaseCacheWorker : public TDObject {
public:
    TBaseCacheWorker();
    ~TBaseCacheWorker() override;

    virtual void Start() = 0;
    virtual void Connect();

    int Index = 0;
    TBaseCacheData* Owner = nullptr;
    TCacheConnection& Connection() { return *connection_; }

protected:
    std::unique_ptr<TCacheConnection> connection_;
};

class TCacheReader : public TBaseCacheWorker {
public:
    TCacheReader();
    ~TCacheReader() override;
    void Start() override {}
    TQueries& Queries() { return *queries_; }
    TDataSets& DataSets() { return *dataSets_; }

private:
    std::unique_ptr<TQueries> queries_;
    std::unique_ptr<TDataSets> dataSets_;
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

class TCacheWriter;

// Runs the queued scripts on the main thread: everything queued at a wake-up is
// written in one transaction, and the versions they carry are stamped after it commits.
class TCacheWriteThread : public TFifoHandleThread {
public:
    TCacheWriteThread(TFifo* fifo, TBaseQueue* queue, TSemaphore* semaphore);
    TQueryItem* Query = nullptr;

protected:
    void ProcessItem() override;

private:
    TCacheWriter* writer_;
};

class TCacheWriter : public TBaseCacheWorker, public TFifo {
public:
    TCacheWriter();
    ~TCacheWriter() override;
    void Start() override;

    TQueries& Queries() { return *queries_; }
    TRefreshThreadList& RefreshThreads() { return refreshThreads_; }

    // Any thread; the queue owns the script from then on.
    void PushScript(TScript* script);
    // Stops the refresh threads and waits until every one has ended.
    void DoOnDestroy();

    // Executes one script on a query (in the caller's transaction); raises
    // "%s sql=\"%s\" p=\"%s\"" on a database error.
    static void ExecuteScript(TQueryItem& query, const TScript& script);

    // Told when a script failed and its rows are lost: the table is to be fetched again from
    // `held`, the last version up to which every row of it was written.
    std::function<void(const TScript&, int32_t held)> OnScriptFailed;
    // Told when a fetch from the held version has been written whole after a failure.
    std::function<void(const TScript&)> OnTableRecovered;
    // Stamps a table version in the registry; false when the alias is unknown.
    std::function<bool(const QString& alias, int32_t version)> StampVersion;
    // The version stamped for a cache table (0 when unknown).
    std::function<int32_t(const QString& alias)> StampedVersion;
    // Tests only: called before a script runs; may spoil the script so that it fails.
    std::function<void(TScript&)> TestHook;
    // Told after the commit that emptied a cache table.
    std::function<void(const QString& alias)> TableCleared;
    // Scripts written per wake-up at most, so the user interface stays responsive.
    int BatchLimit = 5000;
    // Milliseconds a step may spend taking new scripts.
    int StepBudgetMs = 12;
    // The longest main-thread step so far, in milliseconds (for the benchmarks).
    qint64 LongestStepMs() const { return longestStepMs_.load(); }

    // Whether rows of the cache table were lost and its version is held back (writer's step only).
    bool IsHeldBack(const QString& alias) const { return heldBack_.contains(alias.trimmed().toUpper()); }

private:
    friend class TCacheWriteThread;
    void ProcessQueue(TQueryItem& query);
    // A lost write: the table's version stays where every row is written, until a fetch
    // from there has been written whole.
    struct THeldBack {
        int32_t held = 0;
        quint64 lastFailedFetch = 0;
    };
    int32_t HoldBack(const TScript& script, bool report);
    bool MayStamp(const TScript& script);
    QHash<QString, THeldBack> heldBack_;

    std::unique_ptr<TQueries> queries_;
    TRefreshThreadList refreshThreads_;
    TCacheWriteThread* handler_ = nullptr;
    std::vector<std::unique_ptr<TScript>> batch_;
    std::atomic<qint64> longestStepMs_{0};
};
