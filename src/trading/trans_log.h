#pragma once

// The day's transactions that the trading server answered: kept in memory, reloaded at the next
// log-on of the same user on the same trade date, and mirrored into the cache table "TRANSLOG"
// for its window. Each entry is appended to a journal beside "translog.json"; the file itself is
// rewritten only when the journal is folded into it (Fold, log-off, and the load at log-on, which
// also takes in a journal a crash left behind).
//
// A fold hands the journal over under a second name and writes the file on a thread of its own,
// so that the end of a long packet run does not hold the main thread; entries that come meanwhile
// go to a new journal. The handed-over journal goes once the file holds it: a load reads the file,
// then a handed-over journal a crash left, then the journal.

#include "core/json_fwd.h"
#include "core/persisted.h"
#include "trading/trans_log_events.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TFileWorker;
class TLineJournal;
class TMemField;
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
    // Also the journals (after a fold under way).
    bool Delete() override;

    // True when there is no file or its header names this user and trade date; without a file
    // the header of the handed-over journal, or else of the journal, decides.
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
    // The cache mirror made ready (after the cache opened): while a window shows the log every
    // record goes into it, in record order; otherwise when the first window opens.
    void Replay();
    // The records the mirror does not hold yet into it, in record order.
    void MirrorPending();
    // Writes the whole log to "translog.json" and drops the journal, when there is anything the
    // file lacks; waits for it. False when the file could not be written; the journal then stays.
    bool Fold();
    // The same, written off the main thread: returns once the journal is handed over; false when
    // it could not be (it then stays for the next fold).
    bool FoldInBackground();
    // Waits for a fold under way; false when it could not write the file.
    bool WaitForFold();
    QString JournalFileName() const;
    // The journal a fold took over, until the file holds it.
    QString HandedOverFileName() const;
    // Tests only: called on the fold's thread before it writes the file.
    std::function<void()> BeforeFoldWrite;

    TMemTable& Table() const { return *table_; }
    int LastTransNo() const { return lastTransNo_; }

    // The text the file begins with after "{": the user and the trade date it belongs to.
    static QString Header(const QString& userId, const QDate& tradeDate);
    // Fixes the user and trade date written and compared; otherwise the user record's are used.
    void SetOwner(const QString& userId, const QDate& tradeDate);
    // The cache record of the current record: fields "00".."06".
    QString MirrorRecord() const;

private:
    struct TFields {
        TMemField *TransNo, *Time, *Transaction, *TransactionText, *Params, *Status, *StatusText, *Message, *Outcome;
    };
    using TItems = std::vector<std::shared_ptr<const TJson>>;

    QString HeaderOfOwner() const;
    void ReadFile();
    void ReadTransaction(const TJson& item);
    // Entries of a journal that the log does not hold yet into the table; how many. A journal
    // with nothing new is removed.
    int ReadJournal(const QString& name);
    // The current record as the file and the journal keep it.
    TJson CurrentItem() const;
    // The current record's item kept for the file.
    void KeepItem(TJson item);
    QByteArray JournalHeader() const;
    TLineJournal& Journal();
    // The journal under its handed-over name (added to one a failed fold left).
    void HandOverJournal();
    // The text of "translog.json" for these items.
    static QByteArray FileText(const QString& header, const TItems& items);
    TTransOutcome CurrentOutcome() const;
    // The current record into the cache mirror.
    void Mirror();
    // TRANSLOG listed in the cache snapshot, made through the table list when it is not.
    static void RegisterCacheTable();

    std::unique_ptr<TMemTable> table_;
    TFields fields_{};
    // The records as the file holds them, in record order: what a fold writes needs no table.
    TItems items_;
    std::unique_ptr<TLineJournal> journal_;
    std::unique_ptr<TFileWorker> folder_;
    // Set by the fold's thread; read once it ended.
    std::atomic<bool> foldFailed_{false};
    // The fold under way rewrites a file that did not hold the log read.
    bool foldingStale_ = false;
    int lastTransNo_ = 0;
    // Records the cache mirror was given, from the first.
    int mirrored_ = 0;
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
