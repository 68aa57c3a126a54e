#pragma once

// The day's transactions that the trading server answered: kept in memory, saved to
// "translog.json" after every entry, reloaded at the next log-on of the same user on the same
// trade date, and mirrored into the cache table "TRANSLOG" for its window.

#include "core/json_fwd.h"
#include "core/persisted.h"
#include "trading/trans_log_events.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>

class TMemTable;

class TTransLog : public TPersistedObject {
public:
    using TOutcome = TTransOutcome;
    using enum TTransOutcome;

    TTransLog();
    ~TTransLog() override;

    void InitFileNames() override;
    bool Load() override;
    bool Save() override;
    // Removes every record; the numbering starts again at 1.
    bool SetDefaults() override;

    // True when there is no file or its header names this user and trade date.
    bool CheckVersion();
    // Appends, saves and mirrors one answered transaction; secret values are masked before
    // they are kept. The record's number.
    int AddTransaction(const QString& tranName, const QString& paramLines, TOutcome outcome, const QString& message,
                       const QDateTime& time);
    // Whether the log holds that transaction with exactly those parameter lines.
    bool Contains(const QString& tranName, const QString& paramLines) const;
    int RecordCount() const;
    // The record at a 0-based index, first to last.
    TLoggedTransaction Record(int index) const;
    // Every record into the cache mirror, in record order (after the cache opened).
    void Replay();

    TMemTable& Table() const { return *table_; }
    int LastTransNo() const { return lastTransNo_; }

    // The text the file begins with after "{": the user and the trade date it belongs to.
    static QString Header(const QString& userId, const QDate& tradeDate);
    // Fixes the user and trade date written and compared; otherwise the user record's are used.
    void SetOwner(const QString& userId, const QDate& tradeDate);
    // The cache record of the current record: fields "00".."06".
    QString MirrorRecord() const;

private:
    QString HeaderOfOwner() const;
    void ReadFile();
    void ReadTransaction(const TJson& item);
    void Mirror();
    // TRANSLOG listed in the cache snapshot, made through the table list when it is not.
    static void RegisterCacheTable();

    std::unique_ptr<TMemTable> table_;
    int lastTransNo_ = 0;
    bool ownerFixed_ = false;
    QString ownerId_;
    QDate ownerDate_;
};

extern TTransLog* TransLog;
