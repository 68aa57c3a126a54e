/*
 * Keeps one signal's running counts on the cache reader's thread. Count reads the cache table's
 * rows, either all of them or only those above the version stamped by the last finished count. It
 * stores each row's pass and urgency flags in rows_, and Add adjusts the three sums as rows arrive
 * or are replaced. MarkSeen and MarkAllSeen change seen_ and the sums together. whole_, alias_,
 * clears_ and since_ decide when the table is read whole again.
 */
#include "signal_count.h"

#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "meta/sql_names.h"

#include <QElapsedTimer>

TSignalCount::TSignalCount(TSignalStatement statement, TTableSignalList seen)
    : statement_(std::move(statement)), seen_(std::move(seen)) {}

// A row that fails the condition changes nothing. A passing row adds sign to the total, and to
// fresh and urgent only while its key is unseen. Calling this with -1 for a stored row and +1 for
// its replacement keeps the sums equal to what rows_ holds.
void TSignalCount::Add(qint64 id, const TRow& row, int sign) {
    if (!row.hit) return;
    total_ += sign;
    if (seen_.Contains(id)) return;
    fresh_ += sign;
    if (row.urgent) urgent_ += sign;
}

void TSignalCount::Reset() {
    rows_.clear();
    total_ = fresh_ = urgent_ = 0;
}

TSignalCountResult TSignalCount::Numbers() const {
    TSignalCountResult result;
    result.Total = total_;
    result.Fresh = fresh_;
    result.Urgent = urgent_;
    return result;
}

void TSignalCount::MarkAllSeen() {
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
        if (it->hit) seen_.Add(it.key());
    fresh_ = urgent_ = 0;
}

void TSignalCount::MarkSeen(qint64 key) {
    // Taking the row's share away before the key is added and putting it back after moves the row
    // out of fresh and urgent while the total stays. An unseen urgent hit takes fresh from 3 to 2
    // and urgent from 1 to 0. A key with no counted row is still stored, so a row read later under
    // it counts as seen.
    const auto it = rows_.constFind(key);
    if (it != rows_.cend()) Add(key, *it, -1);
    seen_.Add(key);
    if (it != rows_.cend()) Add(key, *it, 1);
}

TSignalCountResult TSignalCount::Count() {
    QElapsedTimer timer;
    timer.start();
    const TCacheTableItem* table =
        CacheSnapshot ? CacheSnapshot->Tables().FindTable(statement_.Name, statement_.Params) : nullptr;
    const QString alias = table ? table->Alias() : QString();
    if (alias.isEmpty() || !CacheData) {
        // No cache table: nothing to count.
        Reset();
        alias_.clear();
        whole_ = true;
        TSignalCountResult result = Numbers();
        result.Whole = true;
        result.ReaderNs = timer.nsecsElapsed();
        return result;
    }
    CheckSqlName(alias);
    CheckSqlName(statement_.KeyField);
    // Rows up to the stamp are committed before the read below starts; rows above it may be half
    // there, so the next count reads from the stamp again (a row read twice replaces itself).
    const int64_t stamp = table->Version();
    const int clears = CacheData->ClearCount(alias);
    // A full read happens on the first count, after a cancelled or raising one (whole_ is still
    // true), for another alias, after the table was emptied, or when the version went backwards.
    const bool whole = whole_ || alias != alias_ || clears != clears_ || since_ <= 0 || stamp < since_;
    if (whole) Reset();
    whole_ = true;  // until this count is through

    // The condition goes into HIT rather than a WHERE. A re-read row that no longer passes then
    // comes back with HIT 0 and takes its earlier share away.
    QString sql = QStringLiteral("SELECT T.%1 AS ID, %2 AS HIT%3 FROM %4 T")
                      .arg(WrittenName(statement_.KeyField),
                           statement_.Filter.isEmpty() ? QStringLiteral("1")
                                                       : QStringLiteral("IIF(%1, 1, 0)").arg(statement_.Filter),
                           statement_.Urgent ? QStringLiteral(", T.URGENCY") : QString(), alias);
    if (!whole) sql += QStringLiteral(" WHERE T.VER > :SINCE");

    TSignalCountResult result;
    TReaderDataSet ds(*CacheData->Reader());
    ds->SetSQL(sql);
    for (const auto& [name, value] : statement_.Values) ds->SetParam(name, value);
    if (!whole) ds->SetParam(QStringLiteral("SINCE"), QVariant::fromValue<qint64>(since_));
    ds.Open();
    while (ds->Next()) {
        if (Cancel.load()) {
            result.Cancelled = true;
            break;
        }
        const qint64 id = ds->Value(0).toLongLong();
        TRow row;
        row.hit = ds->Value(1).toInt() != 0;
        row.urgent = statement_.Urgent && ds->Value(2).toString().trimmed() == QLatin1String("U");
        auto it = rows_.find(id);
        if (it != rows_.end()) {
            Add(id, *it, -1);
            *it = row;
        } else {
            rows_.insert(id, row);
        }
        Add(id, row, 1);
    }
    // A cancelled count leaves whole_ true, so the next one reads everything.
    if (!result.Cancelled) {
        whole_ = false;
        alias_ = alias;
        clears_ = clears;
        since_ = stamp;
    }
    const TSignalCountResult numbers = Numbers();
    result.Total = numbers.Total;
    result.Fresh = numbers.Fresh;
    result.Urgent = numbers.Urgent;
    result.Whole = whole;
    result.ReaderNs = timer.nsecsElapsed();
    return result;
}
