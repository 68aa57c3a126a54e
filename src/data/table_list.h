#pragma once

// The subscribed server tables and their incremental refresh: one thread per
// changed table fetches the rows newer than the held version and queues them
// for the cache writer.

#include "cache/script.h"
#include "net/monitored_client.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TTableList;

class TTableItem {
public:
    TTableItem(QString name, QString params) : Name(std::move(name)), Params(std::move(params)) {}
    const QString Name;
    const QString Params;
    QString Key() const { return Name + QLatin1Char('|') + Params; }

    QString Alias() const;
    void SetAlias(const QString& alias);
    int32_t Version() const { return version_.load(); }
    void SetVersion(int32_t version);

    // Rows of the table were lost on their way into the cache: it goes back to `held`, the last
    // version up to which every row was written, whatever refresh is running.
    void Rewind(int32_t held);
    // Counts rewinds: a fetch that started before one must not move the version on.
    quint64 Epoch() const { return epoch_.load(); }
    // Moves the version to what a fetch received; false when the table was rewound since `epoch`.
    bool Advance(quint64 epoch, int32_t version);

    // At most one refresh of a table at a time.
    bool TryBeginRefresh() { return !busy_.exchange(true); }
    void EndRefresh() { busy_.store(false); }
    // A change reported while the table was being refreshed: the refresh runs once more at its end.
    void AskAgain() { again_.store(true); }
    bool TakeAgain() { return again_.exchange(false); }
    bool Busy() const { return busy_.load(); }

    // Refreshes done and rows received, for the probe and the benchmarks.
    std::atomic<int> Refreshes{0};
    std::atomic<int64_t> RowsReceived{0};

    // A table the server keeps refusing, or whose rows keep failing to be written, waits
    // before it is asked again.
    bool MayRefresh(std::chrono::steady_clock::time_point now) const;
    void RefreshFailed(std::chrono::steady_clock::time_point now);
    void RefreshSucceeded();
    void WriteFailed(std::chrono::steady_clock::time_point now);
    void WriteSucceeded();

private:
    mutable std::mutex lock_;
    QString alias_;
    std::atomic<int32_t> version_{0};
    std::atomic<quint64> epoch_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> again_{false};
    int failures_ = 0;
    int writeFailures_ = 0;
    std::chrono::steady_clock::time_point retryAt_{};
};

using TTableItemPtr = std::shared_ptr<TTableItem>;

struct TRefreshRecord {
    QString Record;
    int32_t Version = 0;
};

struct TRefreshRequest {
    QString Name;
    QString Params;
    int32_t Version = 0;
    std::vector<TRefreshRecord> Records;
    int ClearIndex = -1;
    // Where the fetch's time went: the server's answer, and reading it into records.
    qint64 FetchMs = 0, ParseMs = 0;
};

// One table of an initial load and where its time went (the cache's part from its bulk).
struct TTableLoadTimes {
    QString Name, Params;
    int Rows = 0;
    // TotalMs: from the answer in hand to the rows committed (the fetch may overlap the table before).
    qint64 FetchMs = 0, ParseMs = 0, MakeMs = 0, WaitMs = 0, WriteMs = 0, CommitMs = 0, TotalMs = 0;
};

// "table": the records of a table newer than a version.
class TTableRefreshClient : public TMonitoredClient {
public:
    explicit TTableRefreshClient(TAlertMonitor* monitor = nullptr);
    int32_t SessionId = 0;
    // False when the request failed (the request then keeps its version and has no records).
    virtual bool ExecuteRefresh(TRefreshRequest& request);
};

// "open" and "close" of the user tables.
class TTableClient : public TMonitoredClient {
public:
    explicit TTableClient(TAlertMonitor* monitor = nullptr);
    int32_t SessionId = 0;
    bool ExecuteOpen(const QString& name, const QString& params);
    bool ExecuteClose(const QString& name, const QString& params);
    bool ExecuteCloseAll();

private:
    bool Send(const char* resource, const QString& name, const QString& params, const QString& emptyText,
              const QString& context);
};

// One refresh of one table.
class TTableRefreshWorker {
public:
    TTableRefreshWorker(TTableList* list, TTableItemPtr item, std::shared_ptr<TTableRefreshClient> client);
    // Synchronous: written at once on the calling (main) thread; otherwise queued for the writer.
    // False when the table could not be fetched, or (synchronous) its rows could not be written.
    bool Refresh(bool synchronous) { return Fetch() && Write(synchronous); }
    // The two halves of a refresh: the server's answer, then its rows into the cache. A load may
    // fetch the next table while this one's rows are written.
    bool Fetch();
    bool Write(bool synchronous);
    void Terminate();
    bool Terminated() const { return terminated_.load(); }

private:
    TRefreshRequest request_;
    TFetchTag fetch_;
    quint64 epoch_ = 0;
    TTableList* list_;
    TTableItemPtr item_;
    std::shared_ptr<TTableRefreshClient> client_;
    std::atomic<bool> terminated_{false};
};

class TTableList {
public:
    TTableList();
    ~TTableList();

    // Where and as whom the worker clients talk; set before any refresh.
    QString RootURL;
    int32_t SessionId = 0;
    TAlertMonitor* Monitor = nullptr;
    // The user is a member of the exchange (loads the member-only tables).
    bool Member = true;

    bool RefreshEnabled() const { return refreshEnabled_.load(); }
    void SetRefreshEnabled(bool value) { refreshEnabled_.store(value); }

    TTableItemPtr FindTable(const QString& name, const QString& params) const;
    TTableItemPtr FindKey(const QString& key) const;
    TTableItemPtr AddTable(const QString& name, const QString& params, bool common);
    TTableItemPtr AddCommonTable(const QString& name, const QString& params) { return AddTable(name, params, true); }
    TTableItemPtr AddUserTable(const QString& name, const QString& params);
    bool OpenTable(const TTableItemPtr& item);
    bool CloseTable(const TTableItemPtr& item);
    bool CloseUserTable(const QString& name, const QString& params);
    bool CloseAllUserTables();
    QStringList OpenedTables() const;
    std::vector<TTableItemPtr> Items() const;
    int Count() const;

    // Starts a refresh thread for the table of the key (any thread).
    void RefreshTable(const QString& key);
    QByteArray MakeRefreshRequest() const;

    bool LoadCommonTable(const QString& name, const QString& params);
    // Loads common tables in order, each fetched while the one before is written; `writing` is
    // told each table's place as its rows go in. The place of the first table that could not be
    // loaded, or -1.
    int LoadCommonTables(const std::vector<std::pair<QString, QString>>& tables,
                         const std::function<void(int)>& writing);
    bool LoadSecuritiesTable();
    // SECURITIES' first load beside the other tables, on a connection of its own: Prepare makes its
    // cache table on the loading thread (false when it has one: LoadSecuritiesTable loads it);
    // LoadSecuritiesBeside fetches and writes it on any other thread and gives the version to stamp
    // there afterwards (0: nothing to stamp, -1: it failed, reported).
    bool PrepareSecuritiesBeside();
    int32_t LoadSecuritiesBeside();
    bool LoadBridgeUsers();
    // The tables loaded synchronously so far, in order, with their times (any thread).
    std::vector<TTableLoadTimes> LoadTimes() const;
    void NoteLoadTimes(const TTableLoadTimes& times);

    // Stops every refresh: transfers aborted, threads joined. No refresh starts afterwards.
    void StopRefreshes();
    int RunningRefreshes() const;
    // A queued write failed: the table goes back to `held`, to be fetched again from there.
    void ScriptFailed(const QString& name, const QString& params, int32_t held);
    // The table's rows were fetched again and written after a failure.
    void TableRecovered(const QString& name, const QString& params);

    // Client factories (a new client per use; tests may replace them).
    std::shared_ptr<TTableRefreshClient> NewRefreshClient() const;
    std::unique_ptr<TTableClient> NewTableClient() const;

private:
    struct TRefreshJob;
    bool FetchSecurities(int32_t& version, std::vector<std::pair<int32_t, QString>>& records, TTableLoadTimes& times);
    void NoteSecuritiesTimes(TTableLoadTimes& times, qint64 totalMs);
    void Remove(const TTableItemPtr& item);
    void ReapFinished();

    mutable std::mutex lock_;
    std::vector<TTableItemPtr> items_;
    QStringList opened_;
    std::atomic<bool> refreshEnabled_{true};
    std::atomic<bool> stopped_{false};
    mutable std::mutex timesLock_;
    std::vector<TTableLoadTimes> loadTimes_;
    mutable std::mutex jobsLock_;
    std::vector<std::unique_ptr<TRefreshJob>> jobs_;
};

// A new alias of a user table: "T" and 30 hexadecimal digits of a new GUID.
QString NewTableAlias();
