#include "cache/cache_workers.h"

#include "cache/cache_data.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/work_scope.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

// ---- workers ----

TBaseCacheWorker::TBaseCacheWorker() : connection_(std::make_unique<TCacheConnection>()) {}

TBaseCacheWorker::~TBaseCacheWorker() = default;

void TBaseCacheWorker::Connect() {
    try {
        if (!connection_) throw Exception(QStringLiteral("DataBase is not created."));
        if (!Owner) throw Exception(QStringLiteral("The cache worker has no owner."));
        connection_->Open(Owner->FileName());
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("CacheWorker.Connect error"), e);
        throw;
    }
}

TCacheReader::TCacheReader()
    : queries_(std::make_unique<TQueries>(connection_.get())), dataSets_(std::make_unique<TDataSets>(connection_.get())) {}

TCacheReader::~TCacheReader() {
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
    for (auto it = threads_.rbegin(); it != threads_.rend(); ++it) (*it)->Terminate();
}

// ---- the writer ----

TCacheWriteThread::TCacheWriteThread(TFifo* fifo, TBaseQueue* queue, TSemaphore* semaphore)
    : TFifoHandleThread(queue, semaphore), writer_(static_cast<TCacheWriter*>(fifo)) {}

void TCacheWriteThread::ProcessItem() {
    Continue = true;  // an empty pop is no reason to stop
    if (!Query) return;
    TWorkScope scope;  // a log-off asked for meanwhile waits for the step
    QElapsedTimer step;
    step.start();
    writer_->ProcessQueue(*Query);
    const qint64 ms = step.elapsed();
    if (ms > writer_->longestStepMs_.load()) writer_->longestStepMs_.store(ms);
}

TCacheWriter::TCacheWriter() : queries_(std::make_unique<TQueries>(connection_.get())) {
    StartHandler<TCacheWriteThread>();
    handler_ = static_cast<TCacheWriteThread*>(Handler());
}

TCacheWriter::~TCacheWriter() {
    DoOnDestroy();
    StopHandler();  // writes what is still queued
}

void TCacheWriter::Start() {
    if (!connection_->IsOpen()) throw Exception(QStringLiteral("The cache writer is not connected."));
    handler_->Query = queries_->Add();
}

void TCacheWriter::PushScript(TScript* script) {
    if (!script) return;
    try {
        Push(script);
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("CacheWriter.PushScript error"), e);
    }
}

void TCacheWriter::DoOnDestroy() {
    refreshThreads_.TerminateAll();
    // Every thread leaves the list as it ends; none may outlive the writer it pushes into.
    while (refreshThreads_.Count() > 0) QThread::msleep(10);
}

void TCacheWriter::ExecuteScript(TQueryItem& query, const TScript& script) {
    try {
        query.SetSQL(script.SQL);
        query.BindValues(script.Values);
        query.Execute();
    } catch (const std::exception& e) {
        throw Exception(Format(QStringLiteral("%s sql=\"%s\" p=\"%s\""),
                               {ExceptionMessage(e), script.SQL, script.Values.AsText()}));
    }
}

int32_t TCacheWriter::HoldBack(const TScript& script, bool report) {
    const QString target = script.Target.isEmpty() ? script.Alias.trimmed().toUpper() : script.Target;
    auto it = heldBack_.find(target);
    if (it == heldBack_.end()) {
        THeldBack h;
        h.held = StampedVersion ? StampedVersion(target) : 0;
        it = heldBack_.insert(target, h);
    }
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
    heldBack_.erase(it);
    if (OnTableRecovered) OnTableRecovered(script);
    return true;
}

void TCacheWriter::ProcessQueue(TQueryItem& query) {
    TCacheConnection& db = query.Transaction();
    if (db.InTransaction()) return;  // a synchronous write is under way; the queue waits for it
    // Scripts are taken while the step is short: the rest wait for the next wake-up, so the
    // main thread never stays away from the user for long.
    QElapsedTimer budget;
    budget.start();
    std::vector<std::unique_ptr<TScript>> scripts;
    auto next = [&]() -> TScript* {
        if (static_cast<int>(scripts.size()) >= BatchLimit || budget.elapsed() >= StepBudgetMs) return nullptr;
        for (;;) {
            std::unique_ptr<TQueueItem> item(Queue()->Pop());
            if (!item) return nullptr;
            if (auto* s = dynamic_cast<TScript*>(item.get())) {
                item.release();
                scripts.emplace_back(s);
                return s;
            }
        }
    };
    TScript* first = next();
    if (!first) return;

    std::vector<TScript*> done;    // written in the open transaction
    std::vector<TScript*> stamps;  // versions to stamp after the commit
    QSet<QString> reported;        // tables whose loss this step already told
    auto lost = [&](TScript& s) {
        const QString target = s.Target.isEmpty() ? s.Alias.trimmed().toUpper() : s.Target;
        const bool first = !reported.contains(target);
        reported.insert(target);
        const int32_t held = HoldBack(s, first);
        // Versions of this table waiting for the commit may lie past the lost row.
        stamps.erase(std::remove_if(stamps.begin(), stamps.end(),
                                    [&](TScript* t) { return t->Alias.trimmed().toUpper() == target; }),
                     stamps.end());
        if (first && OnScriptFailed) OnScriptFailed(s, held);
    };
    auto replay = [&]() {
        // The failed statement took the transaction with it: write the good ones again.
        for (;;) {
            db.StartTransaction();
            auto bad = done.end();
            for (auto it = done.begin(); it != done.end(); ++it) {
                try {
                    ExecuteScript(query, **it);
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
        for (TScript* s = first; s; s = next()) {
            if (s->Broken) {
                lost(*s);
                continue;
            }
            if (!s->SQL.isEmpty()) {
                try {
                    if (TestHook) TestHook(*s);
                    ExecuteScript(query, *s);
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
        db.Commit();
    } catch (const std::exception& e) {
        db.Rollback();
        LogError(QStringLiteral("CacheWriteThread.DoExecute error"), e);
        for (TScript* s : done) lost(*s);
        return;
    }
    if (TableCleared)
        for (TScript* s : done)
            if (!s->ClearsAlias.isEmpty()) TableCleared(s->ClearsAlias);
    for (TScript* s : stamps) {
        const bool found = StampVersion && StampVersion(s->Alias, s->Version);
        if (!found) {
            Log(Format(QStringLiteral("CacheWriteThread.SetCacheTableVersion error: table \"%s\" is not in the snapshot."),
                       {s->Alias}),
                llError);
        }
    }
}
