#pragma once

// A signal's counting state, kept on the cache reader's thread: the rows counted so far (by their
// ID, whether they pass the signal's condition and are urgent), the keys the user has seen and
// the numbers kept up to date as either changes. A count reads only the rows above the version
// stamped at the count before, or the whole table the first time and after it was emptied.

#include "signals/table_signals.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

struct TSignalCountResult {
    int Total = 0;
    int Fresh = 0;
    int Urgent = 0;
    qint64 ReaderNs = 0;
    bool Whole = false;
    bool Cancelled = false;
    bool Failed = false;  // the read raised (logged): the numbers are the ones before
};

// What a signal counts: the server table, its key, and a condition over the row T with the
// values of its named parameters (empty: every row).
struct TSignalStatement {
    QString Name, Params;
    QString KeyField;
    QString Filter;
    std::vector<std::pair<QString, QVariant>> Values;
    bool Urgent = false;  // count new rows whose URGENCY is "U"
};

class TSignalCount {
public:
    TSignalCount(TSignalStatement statement, TTableSignalList seen);

    // The rest on the reader's thread only.
    // Brings the numbers up to the cache table's rows. Raises the driver's message.
    TSignalCountResult Count();
    // Every counted row that passes the condition is seen.
    void MarkAllSeen();
    void MarkSeen(qint64 key);
    const TTableSignalList& Seen() const { return seen_; }
    TSignalCountResult Numbers() const;

    // Set from any thread: a count under way stops at its next row and the next one reads whole.
    std::atomic<bool> Cancel{false};

private:
    struct TRow {
        bool hit = false;
        bool urgent = false;
    };
    void Add(qint64 id, const TRow& row, int sign);
    void Reset();

    TSignalStatement statement_;
    TTableSignalList seen_;
    QHash<qint64, TRow> rows_;
    int total_ = 0, fresh_ = 0, urgent_ = 0;
    QString alias_;
    int64_t since_ = 0;
    int clears_ = -1;
    bool whole_ = true;
};
