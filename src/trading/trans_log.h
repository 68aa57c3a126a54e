#pragma once

// The day's transactions that the trading server answered: kept in memory, reloaded at the next
// log-on of the same user on the same trade date, and mirrored into the cache table "TRANSLOG"
// for its window. Each entry is appended to a journal beside "translog.json"; the file itself is
// rewritten only when the journal is folded into it (Fold, log-off, and the load at log-on, which
// also takes in a journal a crash left behind).

#include "core/json_fwd.h"
#include "core/persisted.h"
#include "trading/trans_log_events.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>

class TLineJournal;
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
    // Also the journal.
    bool Delete() override;

    // True when there is no file or its header names this user and trade date; without a file
    // the journal's header decides.
    bool CheckVersion();
    // Appends one answered transaction to the log and its journal and mirrors it; secret values
    // are masked before they are kept. The record's number.
    int AddTransaction(const QString& tranName, const QString& paramLines, TOutcome outcome, const QString& message,
                       const QDateTime& time);
    // Whether the log holds that transaction with exactly those parameter lines.
    bool Contains(const QString& tranName, const QString& paramLines) const;
    int RecordCount() const;
    // The record at a 0-based index, first to last.
    TLoggedTransaction Record(int index) const;
    // Every record into the cache mirror, in record order (after the cache opened).
    void Replay();
    // Writes the whole log to "translog.json" and drops the journal, when there is anything the
    // file lacks. False when the file could not be written; the journal then stays.
    bool Fold();
    QString JournalFileName() const;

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
    // The journal's entries the file does not hold yet into the table; how many.
    int ReadJournal();
    // The current record as the file and the journal keep it.
    TJson CurrentItem() const;
    QByteArray JournalHeader() const;
    TLineJournal& Journal();
    void Mirror();
    // TRANSLOG listed in the cache snapshot, made through the table list when it is not.
    static void RegisterCacheTable();

    std::unique_ptr<TMemTable> table_;
    std::unique_ptr<TLineJournal> journal_;
    int lastTransNo_ = 0;
    // The journal holds entries the file does not.
    bool unfolded_ = false;
    // The file is not the log read plus its journal (it could not be read, or the log was
    // cleared): the next entry rewrites it whole.
    bool fileStale_ = false;
    bool ownerFixed_ = false;
    QString ownerId_;
    QDate ownerDate_;
};

extern TTransLog* TransLog;
