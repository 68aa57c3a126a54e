/*
 * Runs cache database work on worker threads, each with its own connection. From other threads,
 * Run hands a closure to the worker's thread and blocks on a shared TDone until the closure
 * finishes, then raises its error again; Post only queues the closure. Each worker opens its
 * connection on its own thread, building its queries in Opened and freeing them in Closing. The
 * writer's ProcessQueue gathers queued scripts into batches that each go in one transaction. When
 * a table's rows are lost it holds back that table's version, and it sends version stamps and
 * notices to the main thread through Tell.
 */
#include "cache/cache_workers.h"

#include "cache/cache_data.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>

// ---- workers ----

struct TCacheJob::TDone {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    std::exception_ptr error;
    // Only the first call counts, so the TOwnedJob destructor's later call cannot change the
    // outcome RunJob already gave; waiters are woken after the lock is released.
    void Finish(std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            if (finished) return;
            finished = true;
            error = std::move(e);
        }
        cv.notify_all();
    }
};

namespace {

// A job dropped unrun (its worker went away inside its own step) still frees its caller.
class TOwnedJob : public TCacheJob {
public:
    // Finish ignores this once the job has run, so only a caller whose job was destroyed unrun
    // gets the error, instead of waiting forever.
    ~TOwnedJob() override {
        if (Done) Done->Finish(std::make_exception_ptr(Exception(QStringLiteral("The cache worker has stopped."))));
    }
};

}  // namespace

// Runs a worker's queue on the worker's own thread.
class TCacheWorkerThread : public TFifoHandleThread {
public:
    TCacheWorkerThread(TFifo* fifo, TBaseQueue* queue, TSemaphore* semaphore)
        : TFifoHandleThread(queue, semaphore), worker_(static_cast<TBaseCacheWorker*>(fifo)) {
        RunStepsOnOwnThread();
    }

protected:
    // Before this store threadId_ holds the default id, which matches no thread, so OnOwnThread is
    // false and Run queues its work.
    void InitHandler() override { worker_->threadId_.store(std::this_thread::get_id()); }
    void ProcessItem() override {
        Continue = true;  // an empty pop is no reason to stop
        worker_->ProcessQueue();
    }
    QString ErrorContext() const override { return QStringLiteral("CacheWorker.ProcessQueue error"); }

private:
    TBaseCacheWorker* worker_;
};

TBaseCacheWorker::TBaseCacheWorker() = default;

TBaseCacheWorker::~TBaseCacheWorker() { Shutdown(); }

void TBaseCacheWorker::EnsureStarted() {
    std::call_once(started_, [this] { StartHandler<TCacheWorkerThread>(); });
}

bool TBaseCacheWorker::OnOwnThread() const { return threadId_.load() == std::this_thread::get_id(); }

TCacheConnection& TBaseCacheWorker::Connection() {
    if (!connection_) throw Exception(QStringLiteral("The cache worker is not connected."));
    return *connection_;
}

void TBaseCacheWorker::Connect() {
    try {
        if (!Owner) throw Exception(QStringLiteral("The cache worker has no owner."));
        const QString file = Owner->FileName();
        Run([this, file] {
            // Connecting twice does nothing; Open fills a local first, so a failed open leaves
            // connection_ null and its error returns to the caller through Run.
            if (connection_) return;
            auto connection = std::make_unique<TCacheConnection>();
            connection->Open(file);
            connection_ = std::move(connection);
            Opened();
        });
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("CacheWorker.Connect error"), e);
        throw;
    }
}

void TBaseCacheWorker::CloseOnThread() {
    if (!connection_) return;
    Closing();
    connection_.reset();
}

void TBaseCacheWorker::Shutdown() {
    // A second call, such as the base destructor's after a derived destructor already shut down,
    // returns at once.
    if (shutDown_) return;
    shutDown_ = true;
    // Set before the close is queued, so long work still ahead of it in the queue can see Stopping
    // and give up.
    stopping_.store(true);
    if (Handler()) {
        try {
            // The close waits behind everything already queued; its error is only logged because
            // this also runs from destructors.
            Run([this] { CloseOnThread(); });
        } catch (const std::exception& e) {
            ::LogError(QStringLiteral("CacheWorker.Shutdown error"), e);
        }
    }
    StopHandler();
}

void TBaseCacheWorker::Run(const std::function<void()>& work) {
    // Work on the worker's own thread runs inline, since a job waiting on its own queue would
    // never end.
    if (OnOwnThread()) {
        work();
        return;
    }
    EnsureStarted();
    // Shared because the job, destroyed on the worker's thread, may outlive this frame once Finish
    // has woken the caller.
    auto done = std::make_shared<TCacheJob::TDone>();
    auto job = std::make_unique<TOwnedJob>();
    job->Work = work;
    job->Done = done;
    Push(std::move(job));
    std::unique_lock lock(done->mutex);
    done->cv.wait(lock, [&] { return done->finished; });
    if (done->error) std::rethrow_exception(done->error);
}

void TBaseCacheWorker::Post(std::function<void()> work) {
    EnsureStarted();
    auto job = std::make_unique<TOwnedJob>();
    job->Work = std::move(work);
    Push(std::move(job));
}

void TBaseCacheWorker::RunJob(TCacheJob& job) {
    std::exception_ptr error;
    try {
        if (job.Work) job.Work();
    } catch (const std::exception& e) {
        // A waiting caller gets the error raised again, so only posted work, which has nobody to
        // tell, logs it here.
        if (!job.Done) ::LogError(QStringLiteral("CacheWorker.Post error"), e);
        error = std::current_exception();
    } catch (...) {
        error = std::make_exception_ptr(Exception(QStringLiteral("Unknown exception.")));
    }
    if (job.Done) job.Done->Finish(error);
}

void TBaseCacheWorker::ProcessQueue() {
    // Pops until the queue is empty; an item that is not a job is freed unrun.
    while (const std::unique_ptr<TQueueItem> item = Queue()->Pop())
        if (auto* job = dynamic_cast<TCacheJob*>(item.get())) RunJob(*job);
}

TCacheReader::TCacheReader() = default;

TCacheReader::~TCacheReader() {
    // Called here, not left to the base destructor: by then this class's members are gone and
    // Closing no longer reaches the override, so the queries and data sets could not be freed on
    // the reader's thread.
    Shutdown();  // its holders go on its thread
}

TQueries& TCacheReader::Queries() {
    if (!queries_ || !OnOwnThread()) throw Exception(QStringLiteral("The cache reader is used off its thread."));
    return *queries_;
}

TDataSets& TCacheReader::DataSets() {
    if (!dataSets_ || !OnOwnThread()) throw Exception(QStringLiteral("The cache reader is used off its thread."));
    return *dataSets_;
}

void TCacheReader::Opened() {
    queries_ = std::make_unique<TQueries>(connection_.get());
    dataSets_ = std::make_unique<TDataSets>(connection_.get());
}

void TCacheReader::Closing() {
    dataSets_.reset();
    queries_.reset();
}

// ---- refresh threads ----

void TRefreshThreadList::Add(ICacheRefreshThread* thread) {
    std::lock_guard lock(lock_);
    threads_.push_back(thread);
}

void TRefreshThreadList::Remove(ICacheRefreshThread* thread) {
    std::lock_guard lock(lock_);
    threads_.erase(std::remove(threads_.begin(), threads_.end(), thread), threads_.end());
}

int TRefreshThreadList::Count() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(threads_.size());
}

void TRefreshThreadList::TerminateAll() {
    std::lock_guard lock(lock_);
    // The last added thread is asked first, under the list's lock.
    for (auto it = threads_.rbegin(); it != threads_.rend(); ++it) (*it)->Terminate();
}

// ---- the writer ----

TCacheWriter::TCacheWriter() {
    // Queued calls need a thread with an event loop to land on, so the context exists only when
    // the writer is built on the main thread of a running application; otherwise Tell calls
    // directly.
    if (QCoreApplication::instance() && IsMainThread()) mainContext_ = std::make_unique<QObject>();
}

TCacheWriter::~TCacheWriter() {
    // Refresh threads stop first so nothing pushes scripts during shutdown; Shutdown runs here for
    // the same reason as in the reader's destructor.
    DoOnDestroy();
    Shutdown();            // writes what is still queued, then closes on its thread
    mainContext_.reset();  // calls not yet delivered go with it
}

void TCacheWriter::Opened() {
    queries_ = std::make_unique<TQueries>(connection_.get());
    query_ = queries_->Add();
    syncQuery_ = queries_->Add();
}

void TCacheWriter::Closing() {
    query_ = syncQuery_ = nullptr;
    queries_.reset();
}

TQueryItem& TCacheWriter::SyncQuery() {
    if (!syncQuery_ || !OnOwnThread()) throw Exception(QStringLiteral("The cache writer is used off its thread."));
    return *syncQuery_;
}

void TCacheWriter::Tell(std::function<void()> call) {
    // Calls queued to one context object arrive in order, so the main thread sees notices in the
    // order they were told.
    if (mainContext_)
        QMetaObject::invokeMethod(mainContext_.get(), std::move(call), Qt::QueuedConnection);
    else
        call();
}

void TCacheWriter::PushScript(std::unique_ptr<TScript> script) {
    // A null script is dropped; failing to start the thread or to queue is logged, not raised to
    // the producer.
    if (!script) return;
    try {
        EnsureStarted();
        Push(std::move(script));
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("CacheWriter.PushScript error"), e);
    }
}

bool TCacheWriter::IsHeldBack(const QString& alias) {
    bool held = false;
    const QString key = alias.trimmed().toUpper();
    // heldBack_ is only touched on the writer's thread, so the lookup runs there, behind the
    // batches queued before it.
    Run([&] { held = heldBack_.contains(key); });
    return held;
}

void TCacheWriter::DoOnDestroy() {
    refreshThreads_.TerminateAll();
    // Every thread leaves the list as it ends; none may outlive the writer it pushes into.
    while (refreshThreads_.Count() > 0) QThread::msleep(10);
}

void TCacheWriter::ExecuteScript(TQueryItem& query, const TScript& script) {
    // Points at the statement that ran last, so the error message names the fallback when that is
    // what failed.
    const QString* sql = &script.SQL;
    auto run = [&] {
        query.SetSQL(*sql);
        query.BindValues(script.Values);
        query.Execute();
    };
    try {
        try {
            run();
        } catch (const std::exception&) {
            // A failed statement leaves the transaction as it was: the fallback runs in it.
            if (script.FallbackSQL.isEmpty()) throw;
            sql = &script.FallbackSQL;
            run();
        }
    } catch (const std::exception& e) {
        throw Exception(
            Format(QStringLiteral("%s sql=\"%s\" p=\"%s\""), {ExceptionMessage(e), *sql, script.Values.AsText()}));
    }
}

void TCacheWriter::Write(TQueryItem& query, const TScript& script) {
    // Marks are kept before a statement that empties the table and restored once it ran, in the
    // same transaction.
    if (!script.ClearsAlias.isEmpty()) userMarks_.Keep(query.Transaction(), script.ClearsAlias);
    ExecuteScript(query, script);
    userMarks_.Restore(query.Transaction(), script);
}

int32_t TCacheWriter::HoldBack(const TScript& script, bool report) {
    const QString target = script.Target.isEmpty() ? script.Alias.trimmed().toUpper() : script.Target;
    auto it = heldBack_.find(target);
    if (it == heldBack_.end()) {
        THeldBack h;
        // The held version is taken only at the first loss; later losses keep it.
        h.held = StampedVersion ? StampedVersion(target) : 0;
        it = heldBack_.insert(target, h);
    }
    // Example: held is 7 after a loss; a second loss in fetch serial 12 keeps 7 and raises
    // lastFailedFetch to 12.
    it->lastFailedFetch = std::max(it->lastFailedFetch, script.Fetch.Serial);
    if (report)
        Log(Format(QStringLiteral("CacheWriter: rows of \"%s\" were not written; it is fetched again from version %d."),
                   {script.TableName.isEmpty() ? target : script.TableName, it->held}),
            llWarning);
    return it->held;
}

bool TCacheWriter::MayStamp(const TScript& script) {
    const QString alias = script.Alias.trimmed().toUpper();
    auto it = heldBack_.find(alias);
    if (it == heldBack_.end()) return true;
    // Only a fetch that started at or below the held version, after the last loss, holds every row.
    if (script.Fetch.From < 0 || script.Fetch.From > it->held || script.Fetch.Serial <= it->lastFailedFetch)
        return false;
    // With held 7 and lastFailedFetch 12, a script of fetch serial 15 starting From 5 clears the
    // hold; serial 10 or From 9 does not.
    heldBack_.erase(it);
    Tell([this, table = script.TableName, params = script.Params] {
        if (OnTableRecovered) OnTableRecovered(table, params);
    });
    return true;
}

void TCacheWriter::ProcessQueue() {
    // Scripts are written in batches: what is waiting goes in one transaction, up to the limit,
    // and a job waits for the batch queued before it.
    for (;;) {
        std::vector<std::unique_ptr<TScript>> scripts;
        std::unique_ptr<TCacheJob> job;
        QElapsedTimer budget;
        budget.start();
        // With the defaults a batch stops taking scripts at 5000 of them or after 50 ms, whichever
        // comes first.
        while (static_cast<int>(scripts.size()) < BatchLimit && budget.elapsed() < StepBudgetMs) {
            std::unique_ptr<TQueueItem> item(Queue()->Pop());
            if (!item) {
                // A refresh hands its rows over one by one: a batch waits a moment for the rest,
                // so that it does not commit row by row.
                if (scripts.empty() || budget.elapsed() >= GatherMs) break;
                // GatherMs counts from the batch's start: with 10, a queue that runs dry at 3 ms
                // is polled each millisecond until 10 ms have passed.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (auto* s = dynamic_cast<TScript*>(item.get())) {
                item.release();
                scripts.emplace_back(s);
            } else if (auto* j = dynamic_cast<TCacheJob*>(item.get())) {
                item.release();
                job.reset(j);
                // A job ends the batch, so it runs only after the scripts queued before it are
                // written.
                break;
            }
        }
        if (!scripts.empty()) {
            QElapsedTimer step;
            step.start();
            WriteBatch(scripts);
            const qint64 ms = step.elapsed();
            if (ms > longestStepMs_.load()) longestStepMs_.store(ms);
        }
        if (job) RunJob(*job);
        if (scripts.empty() && !job) return;
    }
}

void TCacheWriter::WriteBatch(std::vector<std::unique_ptr<TScript>>& scripts) {
    if (!query_) throw Exception(QStringLiteral("The cache writer is not connected."));
    TQueryItem& query = *query_;
    TCacheConnection& db = query.Transaction();
    std::vector<TScript*> done;    // written in the open transaction
    std::vector<TScript*> stamps;  // versions to stamp after the commit
    QSet<QString> reported;        // tables whose loss this step already told
    auto lost = [&](TScript& s) {
        const QString target = s.Target.isEmpty() ? s.Alias.trimmed().toUpper() : s.Target;
        // reported makes each table's loss logged and told to the main thread once per batch,
        // while HoldBack still records every loss.
        const bool first = !reported.contains(target);
        reported.insert(target);
        const int32_t held = HoldBack(s, first);
        // Versions of this table waiting for the commit may lie past the lost row.
        stamps.erase(std::remove_if(stamps.begin(), stamps.end(),
                                    [&](TScript* t) { return t->Alias.trimmed().toUpper() == target; }),
                     stamps.end());
        if (first) {
            Tell([this, table = s.TableName, params = s.Params, held] {
                if (OnScriptFailed) OnScriptFailed(table, params, held);
            });
        }
    };
    auto replay = [&]() {
        // The failed statement took the transaction with it: write the good ones again.
        for (;;) {
            db.StartTransaction();
            auto bad = done.end();
            // Each failing pass drops one script from done, so the loop ends, at the latest when
            // done is empty.
            for (auto it = done.begin(); it != done.end(); ++it) {
                try {
                    Write(query, **it);
                } catch (const std::exception& e) {
                    LogError(QStringLiteral("CacheWriteThread.DoExecute error"), e);
                    bad = it;
                    break;
                }
            }
            if (bad == done.end()) return;
            db.Rollback();
            TScript* failed = *bad;
            done.erase(bad);
            lost(*failed);
        }
    };

    try {
        db.StartTransaction();
        for (const auto& owned : scripts) {
            TScript* s = owned.get();
            // A broken script is lost without running, and the continue keeps its version from
            // being stamped.
            if (s->Broken) {
                lost(*s);
                continue;
            }
            if (!s->SQL.isEmpty()) {
                try {
                    if (TestHook) TestHook(*s);
                    Write(query, *s);
                    done.push_back(s);
                } catch (const std::exception& e) {
                    Log(QStringLiteral("CacheWriteThread.DoExecute error: ") + ExceptionMessage(e), llError);
                    db.Rollback();
                    lost(*s);
                    replay();
                    continue;  // its version is not stamped
                }
            }
            if (!s->Alias.isEmpty() && MayStamp(*s)) stamps.push_back(s);
        }
        // Readers that began before the table was emptied must not merge what they read.
        if (TableCleared)
            for (TScript* s : done)
                if (!s->ClearsAlias.isEmpty()) TableCleared(s->ClearsAlias);
        db.Commit();
    } catch (const std::exception& e) {
        // Reached from a failed start, replay or commit: everything written in this batch is lost
        // and nothing is stamped.
        db.Rollback();
        LogError(QStringLiteral("CacheWriteThread.DoExecute error"), e);
        for (TScript* s : done) lost(*s);
        return;
    }
    if (stamps.empty()) return;
    // Stamped on the main thread, in queue order, once the rows are committed.
    std::vector<std::pair<QString, int32_t>> versions;
    versions.reserve(stamps.size());
    // Alias and version are copied because the scripts are freed when the batch ends, before the
    // queued call runs.
    for (TScript* s : stamps) versions.emplace_back(s->Alias, s->Version);
    Tell([this, versions = std::move(versions)] {
        for (const auto& [alias, version] : versions) {
            const bool found = StampVersion && StampVersion(alias, version);
            if (!found) {
                Log(Format(QStringLiteral(
                               "CacheWriteThread.SetCacheTableVersion error: table \"%s\" is not in the snapshot."),
                           {alias}),
                    llError);
            }
        }
    });
}

// Getting the pool throws off the reader's thread; own_ is true when no transaction was open, and
// only then does this object start and roll back one.
TReaderDataSet::TReaderDataSet(TCacheReader& reader)
    : pool_(reader.DataSets()), ds_(pool_.Add()), own_(!ds_->Transaction().InTransaction()) {}

TReaderDataSet::~TReaderDataSet() {
    ds_->Close();
    if (own_ && ds_->Transaction().InTransaction()) ds_->Transaction().Rollback();
    pool_.Remove(ds_);
}

void TReaderDataSet::Open() {
    if (own_ && !ds_->Transaction().InTransaction()) ds_->Transaction().StartTransaction();
    ds_->Open();
}

TSelectedRows TCacheReader::Select(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params,
                                   const std::vector<std::pair<int, QVariant>>& positional, int limit) {
    TSelectedRows result;
    // Capturing result and the arguments by reference holds because Run waits for the work to
    // finish.
    Run([&] {
        // The data set returns to the pool when the lambda ends, whether it returns or throws.
        TReaderDataSet ds(*this);
        ds->SetSQL(sql);
        for (const auto& [name, value] : params)
            if (ds->HasParam(name)) ds->SetParam(name, value);
        for (const auto& [index, value] : positional)
            if (index >= 0 && index < ds->ParamCount()) ds->SetParam(index, value);
        ds.Open();
        for (int i = 0; i < ds->FieldCount(); ++i) result.Names << ds->FieldName(i).trimmed().toUpper();
        // The limit is checked before Next, so with limit 2 the loop stops after two rows without
        // fetching a third.
        while ((limit <= 0 || static_cast<int>(result.Rows.size()) < limit) && ds->Next()) {
            QVariantList row;
            row.reserve(result.Names.size());
            for (int i = 0; i < result.Names.size(); ++i) row << ds->Value(i);
            result.Rows.push_back(std::move(row));
        }
    });
    return result;
}
