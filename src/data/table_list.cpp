/*
 * Keeps the list of server tables that the cache mirrors and moves their rows into the cache. Each
 * TTableItem holds a table's alias, its version and an epoch that Rewind bumps, plus back-off
 * times after failed refreshes or writes. A TTableRefreshWorker fetches a table's changes since
 * its version through TTableRefreshClient and writes them into CacheData. It writes either as one
 * synchronous bulk load or as queued inserts tagged with their fetch. TTableList owns the items,
 * the open user tables and one thread for each running refresh, which are reaped when done or
 * stopped together. The load functions add an item only for the length of a load and remove it
 * afterwards.
 */
#include "data/table_list.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "net/reference_clients.h"

#include <QElapsedTimer>
#include <QUuid>

namespace {

// The character between a securities line's version and its text.
const QChar kSeparator(127);

// The table list's own report: the guard's, and a line naming the table.
void Failed(const QString& context, const std::exception& e, const QString& name, const QString& params,
            bool box = true) {
    ::LogError(context, e);
    Log(Format(QStringLiteral("%s description: Table \"%s\" with params \"%s\""), {context, name, params}), llError);
    if (box) ShowError(ExceptionMessage(e));
}

}  // namespace

QString NewTableAlias() {
    QString hex = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    // A "T" followed by the first 30 of the UUID's 32 upper-case hex digits, 31 characters in all.
    return QStringLiteral("T") + hex.left(30);
}

// ---- items ----

QString TTableItem::Alias() const {
    std::lock_guard lock(lock_);
    return alias_;
}

void TTableItem::SetAlias(const QString& alias) {
    std::lock_guard lock(lock_);
    alias_ = alias;
}

void TTableItem::SetVersion(int32_t version) {
    std::lock_guard lock(lock_);
    version_.store(version);
}

void TTableItem::Rewind(int32_t held) {
    std::lock_guard lock(lock_);
    // Rewind only ever lowers the version. Bumping the epoch makes any fetch that read the old
    // epoch fail Advance.
    if (held < version_.load()) version_.store(held);
    ++epoch_;
}

bool TTableItem::Advance(quint64 epoch, int32_t version) {
    std::lock_guard lock(lock_);
    // A fetch that began before a Rewind leaves the version alone, so the next fetch asks again
    // for the rows the failed write lost.
    if (epoch_.load() != epoch) return false;
    version_.store(version);
    return true;
}

bool TTableItem::MayRefresh(std::chrono::steady_clock::time_point now) const {
    std::lock_guard lock(lock_);
    // With no failures of either kind a refresh is always allowed; otherwise only once retryAt_
    // has been reached.
    return (failures_ == 0 && writeFailures_ == 0) || now >= retryAt_;
}

void TTableItem::RefreshFailed(std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(lock_);
    // 2, 4, 8 ... seconds, at most a minute, before the table is asked again.
    ++failures_;
    // The wait grows with the failure count: 1 failure waits 2 s, 3 failures wait 8 s, and from 6
    // on, 1<<6 = 64 is cut to 60.
    const int seconds = std::min(60, 1 << std::min(failures_, 6));
    retryAt_ = now + std::chrono::seconds(seconds);
}

void TTableItem::RefreshSucceeded() {
    std::lock_guard lock(lock_);
    failures_ = 0;
}

void TTableItem::WriteFailed(std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(lock_);
    // A row that fails again and again is not fetched every second: 1, 2, 4 ... 60 seconds.
    const int seconds = std::min(60, 1 << std::min(writeFailures_, 6));
    ++writeFailures_;
    retryAt_ = std::max(retryAt_, now + std::chrono::seconds(seconds));
}

void TTableItem::WriteSucceeded() {
    std::lock_guard lock(lock_);
    writeFailures_ = 0;
}

// ---- clients ----

TTableRefreshClient::TTableRefreshClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("TableRefreshClient");
    ConnectTimeout = 2000;
}

bool TTableRefreshClient::ExecuteRefresh(TRefreshRequest& request) {
    // ClearIndex -1 and no records are the result left when the request fails.
    request.ClearIndex = -1;
    request.Records.clear();
    return Guarded(
        QStringLiteral("TableRefreshClient.ExecuteRefresh error"),
        [&] {
            TJson body = TJson::object();
            body["sessionid"] = SessionId;
            body["name"] = ToStd(request.Name);
            body["params"] = ToStd(request.Params);
            body["ver"] = request.Version;
            QByteArray response;
            QElapsedTimer clock;
            clock.start();
            if (!Post(QStringLiteral("table"), MakeBody(body), response)) return false;
            // FetchMs covers the post, and restart starts the parse clock.
            request.FetchMs = clock.restart();
            Answered();
            // The destructor records ParseMs on every way out of the parse, a throw included.
            struct TParsed {
                TRefreshRequest& request;
                QElapsedTimer& clock;
                ~TParsed() { request.ParseMs = clock.elapsed(); }
            } parsed{request, clock};
            const TJson json = ParseJson(
                response, QStringLiteral("Empty response on table \"%1\" refresh request.").arg(request.Name));
            // The answer's name and params replace the request's only when the answer has them. A
            // missing or non-integer "ver" keeps the version that was sent.
            request.Name = JsonString(json, "name", request.Name);
            request.Params = JsonString(json, "params", request.Params);
            auto ver = json.find("ver");
            if (ver != json.end() && ver->is_number_integer()) request.Version = ver->get<int32_t>();
            auto records = json.find("records");
            if (records != json.end() && records->is_array()) {
                request.Records.reserve(records->size() + 1);
                for (const TJson& r : *records) {
                    if (!r.is_object()) continue;
                    TRefreshRecord rec;
                    rec.Record = JsonString(r, "r");
                    auto v = r.find("v");
                    // A record without an integer "v" gets version 0.
                    rec.Version = v != r.end() && v->is_number_integer() ? v->get<int32_t>() : 0;
                    request.Records.push_back(rec);
                    // The last record flagged "f" becomes the clear point: flags on records 0 and
                    // 3 give ClearIndex 3.
                    if (JsonBool(r, "f")) request.ClearIndex = static_cast<int>(request.Records.size()) - 1;
                }
            }
            return true;
        },
        TShowError::No, LogSource);
}

TTableClient::TTableClient(TAlertMonitor* monitor) : TMonitoredClient(monitor) {
    ClientName = QStringLiteral("TableClient");
    ReportFailures = false;
    ReportSuccess = false;
}

bool TTableClient::Send(const char* resource, const QString& name, const QString& params, const QString& emptyText,
                        const QString& context) {
    return Guarded(
        context,
        [&] {
            TJson body = TJson::object();
            body["sessionid"] = SessionId;
            body["name"] = ToStd(name);
            body["params"] = ToStd(params);
            QByteArray response;
            if (!Post(QString::fromLatin1(resource), MakeBody(body), response)) return false;
            const TJson json = ParseJson(response, emptyText);
            // Only a "result" of exactly "1" counts as success; a failed post gives false.
            return JsonString(json, "result") == QLatin1String("1");
        },
        TShowError::No, LogSource);
}

bool TTableClient::ExecuteOpen(const QString& name, const QString& params) {
    return Send("open", name, params, QStringLiteral("Empty response on table \"%1\" open request.").arg(name),
                QStringLiteral("TableClient.ExecuteOpen error"));
}

bool TTableClient::ExecuteClose(const QString& name, const QString& params) {
    return Send("close", name, params, QStringLiteral("Empty response on table \"%1\" close request.").arg(name),
                QStringLiteral("TableClient.ExecuteClose error"));
}

bool TTableClient::ExecuteCloseAll() {
    // Closing every table is asked with the name "*" and empty params.
    return Send("close", QStringLiteral("*"), QString(), QStringLiteral("Empty response on all tables close request."),
                QStringLiteral("TableClient.ExecuteCloseAll error"));
}

// ---- worker ----

TTableRefreshWorker::TTableRefreshWorker(TTableList* list, TTableItemPtr item,
                                         std::shared_ptr<TTableRefreshClient> client)
    : list_(list), item_(std::move(item)), client_(std::move(client)) {}

void TTableRefreshWorker::Terminate() {
    // The flag is checked between the steps of Fetch and Write, and the client is aborted for a
    // request in flight.
    terminated_ = true;
    if (client_) client_->Abort();
}

bool TTableRefreshWorker::Fetch() {
    if (terminated_ || !CacheData) return false;
    request_ = TRefreshRequest();
    request_.Name = item_->Name;
    request_.Params = item_->Params;
    // The epoch is read before the request, so Advance in Write can tell whether a Rewind happened
    // while this fetch ran.
    epoch_ = item_->Epoch();
    request_.Version = item_->Version();
    fetch_ = TFetchTag{request_.Version, NextFetchSerial()};
    // The back-off is timed from when the request started, not from when it failed.
    const auto now = std::chrono::steady_clock::now();
    const bool ok = client_->ExecuteRefresh(request_);
    if (!ok) {
        // A failure caused by Terminate is not counted toward the back-off.
        if (!terminated_) item_->RefreshFailed(now);
        return false;
    }
    item_->RefreshSucceeded();
    // Even a fetch that succeeded reports false once the worker has been terminated.
    return !terminated_;
}

bool TTableRefreshWorker::Write(bool synchronous) {
    if (terminated_ || !CacheData) return false;
    QElapsedTimer total;
    total.start();
    TRefreshRequest& request = request_;
    const TFetchTag fetch = fetch_;
    const quint64 epoch = epoch_;
    // Nothing is new: the held version is not behind and no rows came, so nothing is stamped.
    if (item_->Version() >= request.Version && request.Records.empty()) return true;
    if (synchronous) {
        // A synchronous load sets the version outright, without the epoch check.
        item_->SetVersion(request.Version);
    } else if (!item_->Advance(epoch, request.Version)) {
        // Rows were lost while this fetch ran: the next one starts where every row is written.
        return true;
    }
    const QString alias = item_->Alias();
    const QString& name = item_->Name;
    const QString& params = item_->Params;
    const int32_t version = request.Version;
    // Versions are stamped on the main thread, behind the rows queued before them.
    auto stamp = [&] {
        if (synchronous)
            CacheData->SetTableVersion(name, params, version, alias);
        else
            CacheData->StampTableVersion(name, params, version, alias, fetch);
    };
    if (request.Records.empty()) {
        stamp();
        return true;
    }
    const int count = static_cast<int>(request.Records.size());
    const QString owner = client_->ClientName;
    // A load into a table that is or will be empty needs no look-up by key for each row.
    const bool intoEmpty = synchronous && (request.ClearIndex == 0 || CacheData->TableIsEmpty(alias));
    if (synchronous) CacheData->BeginBulk();  // the load commits once, with its stamp after it
    if (intoEmpty) CacheData->BulkIntoEmpty(alias);
    for (int i = 0; i < count && !terminated_; ++i) {
        const TRefreshRecord& r = request.Records[static_cast<size_t>(i)];
        // The clear happens in row order, so rows written before the clear point are wiped by it.
        if (i == request.ClearIndex) {
            if (synchronous)
                CacheData->ClearTableSynch(name, params, alias);
            else
                CacheData->ClearTable(name, params, owner, alias, fetch);
            // A single record with a negative version carries only the clear: the table is stamped
            // and the record is not inserted.
            if (r.Version < 0 && count == 1) {
                stamp();
                break;
            }
        }
        if (terminated_) break;
        // Only the final row is passed as last.
        const bool last = i == count - 1;
        if (synchronous)
            CacheData->InsertRecordSynch(name, params, true, last, owner, r.Version, version, r.Record, alias);
        else
            CacheData->InsertRecord(name, params, last, owner, r.Version, version, r.Record, alias, fetch);
    }
    bool ok = true;
    // A failed commit sets the version to 0, so the next refresh asks from version 0.
    if (synchronous && !CacheData->EndBulk()) {
        item_->SetVersion(0);
        ok = false;
    }
    if (synchronous && ok) {
        const TCacheData::TBulkTimes bulk = CacheData->LastBulkTimes();
        TTableLoadTimes times{name,        params,      count,        request.FetchMs, request.ParseMs,
                              bulk.makeMs, bulk.waitMs, bulk.writeMs, bulk.commitMs,   total.elapsed()};
        list_->NoteLoadTimes(times);
        Log(Format(
                QStringLiteral("TableList: \"%s\" loaded, %d rows written in %d ms: fetch %d, parse %d, statements %d, "
                               "write %d, commit %d ms (waited for the writer %d ms)."),
                {name, count, times.TotalMs, times.FetchMs, times.ParseMs, times.MakeMs, times.WriteMs, times.CommitMs,
                 times.WaitMs}),
            llDebug);
    }
    // These counters grow even when the write failed or was cut short.
    item_->Refreshes++;
    item_->RowsReceived += count;
    return ok && !terminated_;
}

// ---- refresh threads ----

struct TTableList::TRefreshJob : ICacheRefreshThread {
    TTableItemPtr item;
    std::shared_ptr<TTableRefreshClient> client;
    std::unique_ptr<TTableRefreshWorker> worker;
    std::thread thread;
    // Set by the thread as its last step. ReapFinished joins and frees a job only after this flag
    // is set.
    std::atomic<bool> done{false};
    void Terminate() override { worker->Terminate(); }
};

// ---- the list ----

TTableList::TTableList() = default;

// Every refresh thread is terminated and joined before the list goes.
TTableList::~TTableList() { StopRefreshes(); }

std::shared_ptr<TTableRefreshClient> TTableList::NewRefreshClient() const {
    auto client = std::make_shared<TTableRefreshClient>(Monitor);
    client->RootURL = RootURL;
    client->SessionId = SessionId;
    return client;
}

std::unique_ptr<TTableClient> TTableList::NewTableClient() const {
    auto client = std::make_unique<TTableClient>(Monitor);
    client->RootURL = RootURL;
    client->SessionId = SessionId;
    return client;
}

TTableItemPtr TTableList::FindKey(const QString& key) const {
    std::lock_guard lock(lock_);
    for (const auto& item : items_)
        if (item->Key().compare(key, Qt::CaseInsensitive) == 0) return item;
    return nullptr;
}

TTableItemPtr TTableList::FindTable(const QString& name, const QString& params) const {
    // The key looked for is the name and the params joined by '|'.
    return FindKey(name + QLatin1Char('|') + params);
}

std::vector<TTableItemPtr> TTableList::Items() const {
    std::lock_guard lock(lock_);
    return items_;
}

int TTableList::Count() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(items_.size());
}

QStringList TTableList::OpenedTables() const {
    std::lock_guard lock(lock_);
    return opened_;
}

void TTableList::Remove(const TTableItemPtr& item) {
    std::lock_guard lock(lock_);
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    // The key also leaves the open tables, so a removed item is never closed on the server.
    opened_.removeAll(item->Key());
}

TTableItemPtr TTableList::AddTable(const QString& name, const QString& params, bool common) {
    if (name.isEmpty()) return nullptr;
    TTableItemPtr item;
    try {
        if (FindTable(name, params)) {
            // A duplicate throws before item is set, so the caller gets null after the report.
            throw Exception(Format(QStringLiteral("Table \"%s\" with params \"%s\" already exists."), {name, params}));
        }
        item = std::make_shared<TTableItem>(name, params);
        {
            std::lock_guard lock(lock_);
            items_.push_back(item);
        }
        TCacheTableItem* cached = CacheSnapshot ? CacheSnapshot->Tables().FindTable(name, params) : nullptr;
        if (!cached) {
            // A common table without params uses its own name as alias; any other table gets a
            // fresh one.
            const QString alias = common && params.isEmpty() ? name : NewTableAlias();
            item->SetAlias(alias);
            if (!CacheData || !CacheData->CreateTable(name, params, alias))
                throw Exception(Format(QStringLiteral("The cache table of \"%s\" could not be made."), {name}));
        } else {
            item->SetAlias(cached->Alias());
            // A common table continues from the cached version, while a user table's cached
            // version is reset to 0.
            if (common)
                item->SetVersion(static_cast<int32_t>(cached->Version()));
            else
                cached->SetVersion(0);  // a user table is loaded afresh
        }
        return item;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("TableList.AddTable error"), e, name, params);
        return item;
    }
}

bool TTableList::OpenTable(const TTableItemPtr& item) {
    try {
        // The check ignores case, like FindKey.
        if (OpenedTables().contains(item->Key(), Qt::CaseInsensitive))
            throw Exception(QStringLiteral("Table already opened."));
        return NewTableClient()->ExecuteOpen(item->Name, item->Params);
    } catch (const std::exception& e) {
        Failed(QStringLiteral("TableList.OpenTable error"), e, item->Name, item->Params, false);
        return false;
    }
}

TTableItemPtr TTableList::AddUserTable(const QString& name, const QString& params) {
    TTableItemPtr item = FindTable(name, params);
    if (!item) item = AddTable(name, params, false);
    // The key is added to opened_ only after the server opened the table, and only once.
    if (item && OpenTable(item)) {
        std::lock_guard lock(lock_);
        if (!opened_.contains(item->Key(), Qt::CaseInsensitive)) opened_ << item->Key();
    }
    return item;
}

bool TTableList::CloseTable(const TTableItemPtr& item) {
    try {
        if (!OpenedTables().contains(item->Key(), Qt::CaseInsensitive))
            throw Exception(QStringLiteral("Table already closed."));
        return NewTableClient()->ExecuteClose(item->Name, item->Params);
    } catch (const std::exception& e) {
        Failed(QStringLiteral("TableList.CloseTable error"), e, item->Name, item->Params, false);
        return false;
    }
}

bool TTableList::CloseUserTable(const QString& name, const QString& params) {
    return Guarded(
        QStringLiteral("TableList.CloseUserTable error"),
        [&] {
            TTableItemPtr item = FindTable(name, params);
            if (!item)
                throw Exception(Format(QStringLiteral("Table \"%s\" with params \"%s\" not exists."), {name, params}));
            // A table that is not open is removed without asking the server. A failed close keeps
            // the table in the list.
            if (OpenedTables().contains(item->Key(), Qt::CaseInsensitive) && !CloseTable(item)) return false;
            Remove(item);
            return true;
        },
        TShowError::No);
}

bool TTableList::CloseAllUserTables() {
    return Guarded(QStringLiteral("TableList.CloseAllUserTables error"), [&] {
        const QStringList opened = OpenedTables();
        if (opened.isEmpty()) return true;
        if (!NewTableClient()->ExecuteCloseAll()) return false;
        // Each key is looked up again, and one whose item has gone is skipped.
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            if (TTableItemPtr item = FindKey(*it)) Remove(item);
        return true;
    });
}

QByteArray TTableList::MakeRefreshRequest() const {
    // Empty while refresh is off or when no tables are listed.
    if (!RefreshEnabled()) return QByteArray();
    TJson tables = TJson::array();
    {
        std::lock_guard lock(lock_);
        if (items_.empty()) return QByteArray();
        for (const auto& item : items_) {
            tables.push_back({{"name", ToStd(item->Name)}, {"params", ToStd(item->Params)}, {"ver", item->Version()}});
        }
    }
    TJson body = TJson::object();
    body["sessionid"] = SessionId;
    body["tables"] = std::move(tables);
    return TNetworkClient::MakeBody(body);
}

void TTableList::ReapFinished() {
    // Finished jobs are moved out under the lock and joined after it, so jobsLock_ is not held
    // while waiting on a thread.
    std::vector<std::unique_ptr<TRefreshJob>> finished;
    {
        std::lock_guard lock(jobsLock_);
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if ((*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = jobs_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& job : finished)
        if (job->thread.joinable()) job->thread.join();
}

void TTableList::RefreshTable(const QString& key) {
    if (stopped_) return;
    ReapFinished();
    TTableItemPtr item = FindKey(key);
    if (!item) {
        Log(Format(QStringLiteral("TableList.RefreshTable error: table \"%s\" not found."), {key}), llError);
        return;
    }
    // A table still inside its failure back-off is skipped until retryAt_.
    if (!item->MayRefresh(std::chrono::steady_clock::now())) return;
    // Only one refresh runs per table. A second request only marks that another pass is wanted.
    if (!item->TryBeginRefresh()) {
        item->AskAgain();  // the running refresh fetches what changed meanwhile
        return;
    }
    auto job = std::make_unique<TRefreshJob>();
    job->item = item;
    job->client = NewRefreshClient();
    job->worker = std::make_unique<TTableRefreshWorker>(this, item, job->client);
    TRefreshJob* raw = job.get();
    std::lock_guard lock(jobsLock_);
    // stopped_ is checked again under jobsLock_ so that no job starts after StopRefreshes has
    // swapped jobs_ out. The refresh mark is then given back.
    if (stopped_) {
        item->EndRefresh();
        return;
    }
    TCacheWriter* writer = CacheData ? CacheData->Writer() : nullptr;
    // The writer holds raw from before the thread starts until just before done is set.
    if (writer) writer->RefreshThreads().Add(raw);
    job->thread = std::thread([raw, writer] {
        // Takes any ask that came before the thread started; the first pass already fetches what
        // it asked for.
        raw->item->TakeAgain();
        for (;;) {
            Guarded(
                QStringLiteral("TableRefreshThread.Execute error"),
                [&] {
                    do {
                        raw->worker->Refresh(false);
                    } while (!raw->worker->Terminated() && raw->item->TakeAgain());
                },
                TShowError::No);
            // The busy mark is dropped before the final look, so a new request either starts its
            // own job or is picked up here.
            raw->item->EndRefresh();
            // A change reported after the loop's last look, while the refresh was still marked
            // busy, would otherwise wait for the next poll.
            if (raw->worker->Terminated() || !raw->item->TakeAgain() || !raw->item->TryBeginRefresh()) break;
        }
        if (writer) writer->RefreshThreads().Remove(raw);
        // done is set last, after the writer has let go of raw, so that ReapFinished may then join
        // the thread and free the job.
        raw->done = true;
    });
    jobs_.push_back(std::move(job));
}

int TTableList::RunningRefreshes() const {
    std::lock_guard lock(jobsLock_);
    int n = 0;
    // Jobs that have finished but not yet been reaped are not counted.
    for (const auto& job : jobs_) n += job->done.load() ? 0 : 1;
    return n;
}

void TTableList::StopRefreshes() {
    // stopped_ is set first so that RefreshTable starts no new job. Jobs are terminated under the
    // lock and joined outside it.
    stopped_ = true;
    std::vector<std::unique_ptr<TRefreshJob>> jobs;
    {
        std::lock_guard lock(jobsLock_);
        for (auto& job : jobs_) job->Terminate();
        jobs.swap(jobs_);
    }
    for (auto& job : jobs)
        if (job->thread.joinable()) job->thread.join();
}

void TTableList::ScriptFailed(const QString& name, const QString& params, int32_t held) {
    TTableItemPtr item = FindTable(name, params);
    if (!item) return;
    // The held version is rewound and the epoch bumped, so a fetch in flight cannot advance past
    // the rows the failed script lost. The write back-off then starts.
    item->Rewind(held);
    item->WriteFailed(std::chrono::steady_clock::now());
}

void TTableList::TableRecovered(const QString& name, const QString& params) {
    if (TTableItemPtr item = FindTable(name, params)) item->WriteSucceeded();
}

// ---- initial loads ----

std::vector<TTableLoadTimes> TTableList::LoadTimes() const {
    std::lock_guard lock(timesLock_);
    return loadTimes_;
}

void TTableList::NoteLoadTimes(const TTableLoadTimes& times) {
    std::lock_guard lock(timesLock_);
    loadTimes_.push_back(times);
}

bool TTableList::LoadCommonTable(const QString& name, const QString& params) {
    try {
        TTableItemPtr item = AddCommonTable(name, params);
        if (!item) return false;
        TTableRefreshWorker worker(this, item, NewRefreshClient());
        // A synchronous load: one bulk transaction, with its load times noted.
        const bool ok = worker.Refresh(true);
        // The item exists only for the load and is removed after it, whatever the result.
        Remove(item);
        return ok;
    } catch (const std::exception& e) {
        Failed(QStringLiteral("TableList.LoadCommonTable error"), e, name, params);
        return false;
    }
}

int TTableList::LoadCommonTables(const std::vector<std::pair<QString, QString>>& tables,
                                 const std::function<void(int)>& writing) {
    // One table's load. The destructor joins the fetch thread, so a step is never freed while its
    // thread runs.
    struct TStep {
        TTableItemPtr item;
        std::unique_ptr<TTableRefreshWorker> worker;
        std::thread fetch;
        bool fetched = false;
        ~TStep() {
            if (fetch.joinable()) fetch.join();
        }
    };
    // The table's cache table is made here, before its fetch starts, while no load is open.
    auto start = [this, &tables](int i) {
        auto step = std::make_unique<TStep>();
        const auto& [name, params] = tables[static_cast<size_t>(i)];
        try {
            step->item = AddCommonTable(name, params);
            if (!step->item) return step;
            step->worker = std::make_unique<TTableRefreshWorker>(this, step->item, NewRefreshClient());
            // The thread gets a raw pointer to the step. This is safe to use because the step's
            // destructor joins the thread before the step is freed.
            step->fetch = std::thread([s = step.get()] {
                try {
                    s->fetched = s->worker->Fetch();
                } catch (...) {
                    // Nothing may leave a thread: the table counts as not fetched, and says why.
                    LogCurrentException(QStringLiteral("TableList.LoadCommonTable error"));
                }
            });
        } catch (const std::exception& e) {
            Failed(QStringLiteral("TableList.LoadCommonTable error"), e, name, params);
        }
        return step;
    };
    const int count = static_cast<int>(tables.size());
    // Loads overlap: table i+1 is fetched while table i is written.
    std::unique_ptr<TStep> next = count > 0 ? start(0) : nullptr;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TStep> step = std::move(next);
        if (step->fetch.joinable()) step->fetch.join();
        bool ok = step->worker && step->fetched;
        // The next fetch starts only after this fetch succeeded and before this table's write
        // opens its bulk load.
        if (ok && i + 1 < count) next = start(i + 1);
        if (ok) {
            // The callback is told the index of the table about to be written.
            if (writing) writing(i);
            const auto& [name, params] = tables[static_cast<size_t>(i)];
            try {
                ok = step->worker->Write(true);
            } catch (const std::exception& e) {
                Failed(QStringLiteral("TableList.LoadCommonTable error"), e, name, params);
                ok = false;
            }
        }
        // The item is removed whether the load succeeded or not.
        if (step->item) Remove(step->item);
        if (!ok) {
            // The fetch already under way is stopped and waited for; its table is not loaded.
            if (next && next->worker) next->worker->Terminate();
            if (next && next->fetch.joinable()) next->fetch.join();
            if (next && next->item) Remove(next->item);
            // Returns the index of the first table that failed, so 2 means the third table. It
            // returns -1 when every table loaded, including when the list is empty.
            return i;
        }
    }
    return -1;
}

bool TTableList::LoadBridgeUsers() {
    const QString name = QStringLiteral("BRIDGE_CLIENTS");
    // Not Failed: the line naming the table has no params.
    try {
        TBridgeUsersRefreshClient client(Monitor);
        client.RootURL = RootURL;
        TTableItemPtr item = AddCommonTable(name, QString());
        if (!item) return false;
        QStringList lines;
        bool ok = client.ExecuteRefresh(SessionId, lines);
        if (ok) {
            // No key of its own: clients that were removed must not stay. One transaction, so
            // a failure keeps the clients held before.
            CacheData->BeginBulk();
            CacheData->ClearTableSynch(name, QString(), item->Alias());
            // Rows are numbered from 1 in the order received, with table version 0, and only the
            // final row is passed as last.
            for (int i = 0; i < lines.size(); ++i) {
                CacheData->InsertRecordSynch(name, QString(), false, i == lines.size() - 1, client.ClientName, i + 1, 0,
                                             lines[i], item->Alias());
            }
            ok = CacheData->EndBulk();
        }
        Remove(item);
        return ok;
    } catch (const std::exception& e) {
        ::LogError(QStringLiteral("TableList.LoadCommonTable error"), e);
        Log(Format(QStringLiteral("TableList.LoadCommonTable error description: Table \"%s\""), {name}), llError);
        ShowError(ExceptionMessage(e));
        return false;
    }
}

bool TTableList::FetchSecurities(int32_t& version, std::vector<std::pair<int32_t, QString>>& records,
                                 TTableLoadTimes& times) {
    TSecuritiesClient client(Monitor);
    client.RootURL = RootURL;
    QStringList lines;
    QElapsedTimer clock;
    clock.start();
    // False for a failed request or an answer without lines. The first line holds the table's
    // version.
    if (!client.LoadRecords(SessionId, lines) || lines.isEmpty()) return false;
    times.Name = QStringLiteral("SECURITIES");
    times.FetchMs = clock.elapsed();
    // A first line that is not a number gives version 0.
    version = lines[0].trimmed().toInt();
    // Only well-formed lines are written, so the first and the last of them open and close the load.
    records.reserve(static_cast<size_t>(lines.size()));
    for (int i = 1; i < lines.size(); ++i) {
        const int cut = lines[i].indexOf(kSeparator);
        if (cut < 0) continue;
        const int32_t v = lines[i].left(cut).toInt();
        // A line without the separator, or whose leading version is not positive, is dropped. A
        // line of version 12, separator, "ABC" gives (12, "ABC").
        if (v > 0) records.emplace_back(v, lines[i].mid(cut + 1));
    }
    times.Rows = static_cast<int>(records.size());
    return true;
}

void TTableList::NoteSecuritiesTimes(TTableLoadTimes& times, qint64 totalMs) {
    times.TotalMs = totalMs;
    // Write time is whatever the load took beyond the fetch.
    times.WriteMs = times.TotalMs - times.FetchMs;
    NoteLoadTimes(times);
    Log(Format(QStringLiteral("TableList: \"%s\" loaded, %d rows in %d ms: fetch %d, write %d ms."),
               {times.Name, times.Rows, times.TotalMs, times.FetchMs, times.WriteMs}),
        llDebug);
}

bool TTableList::LoadSecuritiesTable() {
    return Guarded(QStringLiteral("TableList.LoadSecuritiesTable error"), [&] {
        const QString name = QStringLiteral("SECURITIES");
        TCacheTableItem* cached = CacheSnapshot->Tables().FindTable(name, QString());
        // A cached table with a version other than 0 is already loaded and is left to its refresh.
        if (cached && cached->Version() != 0) return true;
        const bool firstLoad = cached == nullptr;
        if (firstLoad) {
            // The item is needed only to make the cache table, so it is removed at once.
            if (TTableItemPtr item = AddCommonTable(name, QString())) Remove(item);
            cached = CacheSnapshot->Tables().FindTable(name, QString());
            if (!cached) throw Exception(QStringLiteral("The SECURITIES cache table could not be made."));
        }
        QElapsedTimer clock;
        clock.start();
        int32_t tableVersion = 0;
        std::vector<std::pair<int32_t, QString>> records;
        TTableLoadTimes times;
        if (!FetchSecurities(tableVersion, records, times)) return false;
        // A version of 0 or less writes nothing and still counts as done.
        if (tableVersion <= 0) return true;
        const QString owner = QStringLiteral("SecuritiesClient");
        const QString alias = cached->Alias();
        if (firstLoad) {
            for (size_t j = 0; j < records.size(); ++j) {
                // The first and last rows are marked so that the insert calls open and close the
                // load.
                const bool last = j + 1 == records.size();
                // A failure rolls the load back whole; the table is then loaded by its refresh.
                if (!CacheData->InsertSecurityRecordSynch(records[j].second, tableVersion, last, j == 0, owner,
                                                          records[j].first))
                    return false;
            }
            NoteSecuritiesTimes(times, clock.elapsed());
            return true;
        }
        // An existing table whose version is 0 is reloaded in one bulk transaction. Its times are
        // not noted.
        CacheData->BeginBulk();
        for (size_t j = 0; j < records.size(); ++j) {
            CacheData->InsertRecordSynch(name, QString(), true, j + 1 == records.size(), owner, records[j].first,
                                         tableVersion, records[j].second, alias);
        }
        return CacheData->EndBulk();
    });
}

bool TTableList::PrepareSecuritiesBeside() {
    return Guarded(
        QStringLiteral("TableList.LoadSecuritiesTable error"),
        [&] {
            const QString name = QStringLiteral("SECURITIES");
            // False when the table already exists, so the side load runs only for a table made
            // here.
            if (CacheSnapshot->Tables().FindTable(name, QString())) return false;
            if (TTableItemPtr item = AddCommonTable(name, QString())) Remove(item);
            return CacheSnapshot->Tables().FindTable(name, QString()) != nullptr;
        },
        TShowError::No);
}

int32_t TTableList::LoadSecuritiesBeside() {
    // -1 means the fetch or the write failed, 0 means there was nothing to write, and any other
    // value is the version written.
    int32_t stamp = -1;
    Guarded(QStringLiteral("TableList.LoadSecuritiesTable error"), [&] {
        QElapsedTimer clock;
        clock.start();
        int32_t tableVersion = 0;
        std::vector<std::pair<int32_t, QString>> records;
        TTableLoadTimes times;
        if (!FetchSecurities(tableVersion, records, times)) return;
        // Nothing to write still counts as done, with stamp 0.
        if (tableVersion <= 0 || records.empty()) {
            stamp = 0;
            return;
        }
        // A failure rolls the load back whole; the table is then loaded by its refresh.
        if (!CacheData->WriteSecuritiesBeside(records, QStringLiteral("SecuritiesClient"))) return;
        NoteSecuritiesTimes(times, clock.elapsed());
        stamp = tableVersion;
    });
    return stamp;
}
