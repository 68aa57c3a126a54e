#pragma once

// The cache snapshot ("snapshot.json"): for which log-on the cache database
// was filled, and the registry of its cache tables with their server versions.
// A cache is reused only by the same user, trade date, server start, metadata
// version, server version and board selection.

#include "core/atomic_file.h"
#include "core/collection.h"
#include "core/persisted.h"

#include <QTimer>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

class TCacheSnapshot;
class TCacheTables;

// The log-on values the cache belongs to.
struct TSnapshotLogon {
    QString UserID;  // the login entered at log-on
    QDateTime TradeDate;
    QString StartTime;
    QString MetaVersion;
    QString Version;
    QStringList Boards;  // in any order
};

// The log-on of the user record (empty values when nobody is logged on).
TSnapshotLogon SnapshotLogonOfUser();

class TCacheTableItem : public TDCollectionItem {
public:
    // Leaves the registry while its names are still there to find it by.
    ~TCacheTableItem() override;

    // The server table name, trimmed and upper-cased.
    QString Name() const override { return name_; }
    // The parameter string, as given.
    const QString& Params() const { return params_; }
    // The SQL table name, trimmed and upper-cased; may be empty.
    const QString& Alias() const { return alias_; }
    // The server version up to which the cache table holds the server's rows.
    // Any thread: the writer reads it while the main thread stamps.
    int64_t Version() const { return version_.load(); }
    // A new value saves the snapshot; the same value does nothing.
    void SetVersion(int64_t version);

private:
    friend class TCacheTables;
    QString name_, params_, alias_;
    std::atomic<int64_t> version_{0};
};

class TCacheTables : public TDTypedCollection<TCacheTableItem> {
public:
    explicit TCacheTables(TCacheSnapshot* snapshot) : snapshot_(snapshot) {}

    // Name trimmed and upper-cased, "|", params as given.
    static QString MakeKey(const QString& name, const QString& params);

    // The item of (name, params), unchanged when it exists (alias and version stay);
    // otherwise a new one at version 0. Raises for an alias that cannot be an SQL
    // name or that another table already uses.
    TCacheTableItem* Register(const QString& name, const QString& params, const QString& alias);
    // Lookups ignore case and may come from any thread; null when there is none. Items are
    // registered and removed on the main thread only.
    TCacheTableItem* FindTable(const QString& name, const QString& params) const;
    // Null for an empty alias.
    TCacheTableItem* FindByAlias(const QString& alias) const;

    void Remove(TDCollectionItem* item) override;
    void Changed(TDCollectionItem* item) override;

private:
    static QString IndexKey(const QString& text) { return text.toCaseFolded(); }
    TCacheSnapshot* snapshot_;
    mutable std::recursive_mutex indexLock_;
    QHash<QString, TCacheTableItem*> byKey_;
    QHash<QString, TCacheTableItem*> byAlias_;
};

class TCacheSnapshot : public TPersistedObject {
public:
    TCacheSnapshot();
    ~TCacheSnapshot() override;

    void InitFileNames() override;
    // Reads the file; without one, resets from the log-on and saves.
    bool Load() override;
    // Writes the file in one replacement: the log-on header right after the opening brace, then the tables.
    bool Save() override;
    // Takes the log-on values and empties the registry.
    bool Reset();
    // Whether the file was written for the current log-on (its header lies in the first bytes).
    bool CheckVersionData();

    // The file's header matched but its body could not be read in the last Load:
    // the registry no longer describes the database, so the cache must be dropped.
    bool BodyCorrupt() const { return bodyCorrupt_; }

    TCacheTables& Tables() { return *tables_; }
    const TCacheTables& Tables() const { return *tables_; }
    const QDateTime& TradeDate() const { return tradeDate_; }
    const QString& Boards() const { return boards_; }
    const QString& MetaVersion() const { return metaVersion_; }
    const QString& Version() const { return version_; }

    // Fixes the log-on compared with and written; otherwise the user record's is used until the
    // first Load, which keeps the one of that moment.
    void SetLogon(const TSnapshotLogon& logon) { logon_ = logon; }
    TSnapshotLogon Logon() const;
    // The header text of a log-on, as the file begins with it (after "{").
    static QString Header(const TSnapshotLogon& logon);
    // The boards sorted and joined by ",".
    static QString BoardsText(const QStringList& boards);

    // Bytes at the start of the file that are searched for the header.
    static constexpr int HeaderWindow = 270;

    // A version moved: on the main thread the file is written a moment later, off the main
    // thread, with whatever moved meanwhile; elsewhere at once.
    void VersionChanged();
    // Writes what is waiting now and waits for it (tests, log-off).
    void FlushSaves();
    static constexpr int kVersionSaveDelayMs = 500;

private:
    void ReadFile();
    void SaveVersions();
    // Empty when the log-on lacks a value that the header needs: such a file is never written.
    QByteArray SaveText() const;
    static bool Complete(const TSnapshotLogon& logon);
    std::unique_ptr<QTimer> saveTimer_;
    std::unique_ptr<TLatestFileWriter> writer_;
    bool versionsDirty_ = false;
    std::unique_ptr<TCacheTables> tables_;
    std::mutex lock_;
    QDateTime tradeDate_;
    QString boards_, metaVersion_, version_;
    std::optional<TSnapshotLogon> logon_;
    bool bodyCorrupt_ = false;
};

extern TCacheSnapshot* CacheSnapshot;
