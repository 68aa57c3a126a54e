#pragma once

// The local copy of the server tables: one embedded database file per user,
// one SQL table per subscribed (table, parameters) pair, one per enumeration.

#include "cache/cache_workers.h"
#include "cache/script.h"
#include "core/dobject.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class TBasicMetaData;
class TMDTypeItem;
struct TMDTableItem;

class TBaseCacheData : public TDObject {
public:
    TBaseCacheData();
    ~TBaseCacheData() override;

    // "cachedata.fdb" in the user's folder, beside "snapshot.json"; tests may point it elsewhere.
    QString FileName() const;
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    virtual bool Init() = 0;
    // Deletes the file; only before Init, while nothing is connected.
    virtual bool Drop();

    TCacheReader* Reader() const { return reader_.get(); }
    TCacheWriter* Writer() const { return writer_.get(); }

protected:
    void InitWorkers();
    std::unique_ptr<TCacheReader> reader_;
    std::unique_ptr<TCacheWriter> writer_;

private:
    QString fileName_;
};

class TCacheData : public TBaseCacheData {
public:
    TCacheData();
    ~TCacheData() override;

    bool Init() override;
    bool CreateTable(const QString& name, const QString& params, const QString& alias);
    bool CreateEnumTables();
    bool CreateEnumTable(const TMDTypeItem& type);

    // Raises on a bad record; the caller owns the script.
    std::unique_ptr<TScript> MakeInsertScript(const QString& name, const QString& params, const QString& record,
                                              bool indexed, bool last, const QString& owner, int32_t recordVersion,
                                              int32_t tableVersion, const QString& alias);
    // A record that cannot be written is reported and queued as a failed write, so the
    // writer keeps the table's version from moving past it.
    bool InsertRecord(const QString& name, const QString& params, bool last, const QString& owner,
                      int32_t recordVersion, int32_t tableVersion, const QString& record, const QString& alias,
                      const TFetchTag& fetch = {});
    bool InsertRecordSynch(const QString& name, const QString& params, bool indexed, bool last, const QString& owner,
                           int32_t recordVersion, int32_t tableVersion, const QString& record, const QString& alias);
    bool InsertSecurityRecordSynch(const QString& record, int32_t tableVersion, bool last, bool first,
                                   const QString& owner, int32_t recordVersion);
    // The first load of SECURITIES in one transaction on a connection of its own, so that it runs
    // beside the writer's loads (any thread but the main one). Nothing is stamped: the caller
    // stamps the version once this returned true. False, reported, when a row was refused.
    bool WriteSecuritiesBeside(const std::vector<std::pair<int32_t, QString>>& records, const QString& owner);
    bool ClearTable(const QString& name, const QString& params, const QString& owner, const QString& alias,
                    const TFetchTag& fetch = {});
    bool ClearTableSynch(const QString& name, const QString& params, const QString& alias);
    // How many times a cache table was emptied (any thread; counted before the emptying commits):
    // a reader that kept rows of the table must read it whole again when this moved.
    int ClearCount(const QString& alias) const;
    void NoteCleared(const QString& alias);
    // Pushes a script that only stamps a version, behind the writes already queued.
    bool StampTableVersion(const QString& name, const QString& params, int32_t version, const QString& alias,
                           const TFetchTag& fetch = {});
    bool SetTableVersion(const QString& name, const QString& params, int32_t version, const QString& alias);
    // Sets the user's mark (USR_I) of the row with that VER in the cache table of (name, params),
    // through the writer's queue; `written` is called on the main thread once it is committed.
    bool MarkRow(const QString& name, const QString& params, qint64 version, int mark,
                 std::function<void()> written = {});
    void TerminateThreads();

    // Synchronous writes between these share one transaction: an initial load commits once,
    // and its version stamps follow the commit. After any failure (a statement, or a record that
    // cannot be made into one) the rest of the load is skipped, nothing of it is stamped and
    // EndBulk returns false, so the table is loaded again.
    void BeginBulk();
    bool EndBulk();
    // Where the last bulk's time went, for the load's log line and the benchmarks: making the
    // statements and waiting for the writer (caller's thread), writing and committing (writer's).
    struct TBulkTimes {
        int rows = 0;
        qint64 makeMs = 0, waitMs = 0, writeMs = 0, commitMs = 0;
    };
    TBulkTimes LastBulkTimes() const { return bulkTimes_; }
    // Whether a cache table holds no row (asked on the writer's thread; not while a bulk is open).
    bool TableIsEmpty(const QString& alias);
    // The open bulk's rows of this cache table go into a table that was empty: plain inserts, with
    // the upsert as their fallback.
    void BulkIntoEmpty(const QString& alias);

    // The metadata the statements come from (the global one unless set).
    TBasicMetaData* Meta() const;
    void SetMeta(TBasicMetaData* meta) { meta_ = meta; }
    // The writer, or an error when the cache is not initialised.
    TCacheWriter& Writing() const;

    // The fixed statement of the first load of SECURITIES.
    static const QString& SecuritiesInsertSQL();

private:
    // What an upsert of one (table, params, alias) needs, built once: refresh threads share it.
    struct TUpsertShape {
        QString sql;
        QString insertSql;                              // into a table known to be empty
        std::vector<char> valueKind;                    // per value: 'i' integer, 'f' number, 0 text or other
        std::vector<QString> valueNames;                // the cached fields' written names, in field order
        std::shared_ptr<const TScriptNameIndex> index;  // shared by every script of the shape
        std::vector<int> slotOfField;                   // per table field: its value, or -1 when not cached
        std::vector<QString> writtenName;               // per table field
        int completion = 0;                             // which completion rule applies
        int secIndex = -1, curIndex = -1;
    };
    std::shared_ptr<const TUpsertShape> UpsertShape(const TMDTableItem& table, const QString& params,
                                                    const QString& alias);
    // A script of the table's cache table, from a fetch; the caller adds what it does.
    std::unique_ptr<TScript> NewScript(const QString& name, const QString& params, const QString& alias,
                                       const TFetchTag& fetch);
    bool TableExists(const QString& name);
    // One script in its own transaction on the writer's synchronous query, waited for.
    void WriteNow(const TScript& script);
    void ExecuteSync(const QString& sql);

    TBasicMetaData* meta_ = nullptr;
    // The load under way (one loading thread at a time): its statements go to the writer in
    // chunks, in one transaction that EndBulk commits.
    struct TBulkState;
    void AddToBulk(std::unique_ptr<TScript> script);
    void FlushBulk();
    std::unique_ptr<TScript> MakeScript(const QString& name, const QString& params, const QString& record, bool indexed,
                                        bool last, int32_t recordVersion, int32_t tableVersion, const QString& alias,
                                        bool intoEmpty);
    bool bulk_ = false;
    QString bulkEmptyAlias_;
    TBulkTimes bulkTimes_;
    qint64 bulkMakeNs_ = 0, bulkWaitNs_ = 0;
    bool bulkFailed_ = false;
    std::vector<std::unique_ptr<TScript>> bulkChunk_;
    std::shared_ptr<TBulkState> bulkState_;
    struct TSecurityRow {
        QString record;
        int32_t version;
    };
    std::vector<TSecurityRow> securityRows_;
    // One transaction on the query's connection (its worker's thread).
    static void WriteSecurityRows(TQueryItem& q, const std::vector<TSecurityRow>& rows);
    struct TStamp {
        QString name, params, alias;
        int32_t version;
    };
    std::vector<TStamp> bulkStamps_;
    std::mutex shapesLock_;
    QHash<QString, std::shared_ptr<const TUpsertShape>> shapes_;
    mutable std::mutex clearsLock_;
    QHash<QString, int> clears_;
};

extern TCacheData* CacheData;
