// Rows by identity: what tells one row of a table from the others across reads, and how the
// window's current and first shown rows follow their rows when the rows are read again.

#include "cache/cache_snapshot.h"
#include "meta/metadata_classes.h"
#include "tables/trd_table.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QChar kPartSeparator(0x1F);
const QString kNullPart(QChar(0x01));

// Columns the cache adds to every row: never part of what a row is.
bool BookkeepingColumn(const QString& name) {
    return name == QLatin1String("VER") || name == QLatin1String("USR_I") || name == QLatin1String("USR_S") ||
           name == QLatin1String("USR_SGN");
}

}  // namespace

QStringList TTrdTable::KeyColumns() const {
    QStringList keys;
    if (!MetaTable) return keys;
    for (const auto& meta : MetaTable->fields) {
        if (!meta->isKey) continue;
        const TTrdField* field = nullptr;
        for (const auto& f : *fields_)
            if (f->SqlExpr.isEmpty() && f->SourceField.compare(meta->name, Qt::CaseInsensitive) == 0) {
                field = f.get();
                break;
            }
        if (!field) {
            // Not a column of the window, but selected with every row (VER of a table without keys).
            keys << meta->name.trimmed().toUpper();
        } else if (field->EnumType.isEmpty() && field->LookupTable.isEmpty()) {
            keys << field->Name;
        } else if (!field->RawAlias.isEmpty()) {
            keys << field->RawAlias;
        } else if (field->Name == SideField) {
            keys << QStringLiteral("BS");  // the side's code, whatever the language of its caption
        } else {
            keys << field->Name;
        }
    }
    return keys;
}

std::vector<int> TTrdTable::KeyIndexes(const TRowSet& rows) const {
    std::vector<int> indexes;
    if (rows.ColumnCount() == 0) return indexes;
    const QStringList keys = KeyColumns();
    for (const QString& name : keys) {
        const int c = rows.ColumnIndex(name);
        if (c < 0) {
            indexes.clear();
            break;
        }
        indexes.push_back(c);
    }
    if (!indexes.empty()) return indexes;
    // No usable key: the row is what it holds.
    for (int c = 0; c < rows.ColumnCount(); ++c)
        if (!BookkeepingColumn(rows.ColumnName(c))) indexes.push_back(c);
    return indexes;
}

QString TTrdTable::KeyText(const TRowSet& rows, const std::vector<int>& columns, int row) {
    QString text;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        if (i > 0) text += kPartSeparator;
        if (rows.IsNull(row, c)) {
            text += kNullPart;
            continue;
        }
        switch (rows.Kind(c)) {
        case TRowSet::rkInt: text += QString::number(rows.Int(row, c)); break;
        case TRowSet::rkFloat: text += QString::number(rows.Float(row, c), 'g', 17); break;
        default: text += rows.Text(row, c); break;
        }
    }
    return text;
}

int TTrdTable::FindKey(const TRowSet& rows, const std::vector<int>& columns, const QString& key) {
    if (columns.empty() || key.isEmpty()) return -1;
    if (columns.size() == 1 && rows.Kind(columns[0]) == TRowSet::rkInt) {
        // One number: compared as numbers, without making a text per row.
        bool ok = false;
        const qint64 wanted = key.toLongLong(&ok);
        if (!ok) return -1;
        const int c = columns[0];
        for (int r = 0; r < rows.RowCount(); ++r)
            if (!rows.IsNull(r, c) && rows.Int(r, c) == wanted) return r;
        return -1;
    }
    for (int r = 0; r < rows.RowCount(); ++r)
        if (KeyText(rows, columns, r) == key) return r;
    return -1;
}

QString TTrdTable::RowKey(int row) const {
    if (!active_ || row < 0 || row >= rows_.RowCount()) return QString();
    return KeyText(rows_, KeyIndexes(rows_), row);
}

int TTrdTable::FindRow(const QString& key) const {
    if (!active_) return -1;
    return FindKey(rows_, KeyIndexes(rows_), key);
}

bool TTrdTable::MoveToCurrent() {
    if (!active_ || CurrentRow < 0 || CurrentRow >= rows_.RowCount()) return false;
    row_ = CurrentRow + 1;
    return true;
}

void TTrdTable::SetCurrentRow(int row) {
    if (row < -1) return;
    CurrentRow = row;
    heldCurrent_ = -1;
    ReleaseHeldRows();
}

void TTrdTable::SetTopRow(int row) {
    if (row < -1) return;
    TopRow = row;
    heldTop_ = -1;
    ReleaseHeldRows();
}

void TTrdTable::ReleaseHeldRows() {
    if (heldCurrent_ < 0 && heldTop_ < 0 && heldRows_.ColumnCount() > 0) heldRows_.Clear();
}

// Where row `row` of `old` is among `fresh`: the row of the same key; when it is gone, the next
// row of old that is still there, or the one before it at the end; the same place when no row is
// left of old.
int TTrdTable::FollowRow(const TRowSet& old, int row, const TRowSet& fresh) const {
    if (row < 0 || row >= old.RowCount() || fresh.RowCount() == 0) return -1;
    const std::vector<int> oldKey = KeyIndexes(old), freshKey = KeyIndexes(fresh);
    const int same = FindKey(fresh, freshKey, KeyText(old, oldKey, row));
    if (same >= 0) return same;
    QHash<QString, int> at;
    at.reserve(fresh.RowCount());
    for (int r = fresh.RowCount() - 1; r >= 0; --r) at.insert(KeyText(fresh, freshKey, r), r);
    for (int r = row + 1; r < old.RowCount(); ++r)
        if (auto it = at.constFind(KeyText(old, oldKey, r)); it != at.constEnd()) return *it;
    for (int r = row - 1; r >= 0; --r)
        if (auto it = at.constFind(KeyText(old, oldKey, r)); it != at.constEnd()) return *it;
    return std::min(row, fresh.RowCount() - 1);
}

void TTrdTable::FollowRows(TRowSet& old, const TRowSet& fresh, bool complete) {
    // A first page may lack a row: it waits, on the rows it was found in, for the whole result.
    const bool heldBefore = heldCurrent_ >= 0 || heldTop_ >= 0;
    bool holdOld = false;
    auto follow = [&](int& row, int& held) {
        const bool fromHeld = held >= 0;
        const TRowSet& source = fromHeld ? heldRows_ : old;
        const int at = fromHeld ? held : row;
        held = -1;
        if (at < 0 || at >= source.RowCount()) {
            row = -1;
            return;
        }
        const int same = FindKey(fresh, KeyIndexes(fresh), KeyText(source, KeyIndexes(source), at));
        if (same >= 0) {
            row = same;
        } else if (complete || (!fromHeld && heldBefore)) {
            row = FollowRow(source, at, fresh);
        } else {
            row = -1;
            held = at;
            holdOld = holdOld || !fromHeld;
        }
    };
    follow(CurrentRow, heldCurrent_);
    follow(TopRow, heldTop_);
    if (holdOld)
        heldRows_ = std::move(old);
    else if (heldCurrent_ < 0 && heldTop_ < 0)
        heldRows_.Clear();
}

TTrdTable::TMergeFollow TTrdTable::PlanMergeFollow(const TRowSet& fresh, const TRowSet& changed, int keyColumn) const {
    // Rows leave a merge only when their key changed and no fresh row brings it back.
    TMergeFollow plan;
    QSet<qint64> back;
    for (int r = 0; r < fresh.RowCount(); ++r) back.insert(fresh.Int(r, keyColumn));
    QSet<qint64> leaving;
    for (int r = 0; r < changed.RowCount(); ++r) {
        const qint64 k = changed.Int(r, 0);
        if (!back.contains(k)) leaving.insert(k);
    }
    const std::vector<int> key = KeyIndexes(rows_);
    auto target = [&](int row) -> QString {
        if (row < 0 || row >= rows_.RowCount()) return QString();
        auto stays = [&](int r) { return !leaving.contains(rows_.Int(r, keyColumn)); };
        if (stays(row)) return KeyText(rows_, key, row);
        for (int r = row + 1; r < rows_.RowCount(); ++r)
            if (stays(r)) return KeyText(rows_, key, r);
        for (int r = row - 1; r >= 0; --r)
            if (stays(r)) return KeyText(rows_, key, r);
        return QString();
    };
    plan.current = target(CurrentRow);
    plan.top = target(TopRow);
    plan.currentAt = CurrentRow;
    plan.topAt = TopRow;
    return plan;
}

void TTrdTable::ApplyMergeFollow(const TMergeFollow& plan) {
    const std::vector<int> key = KeyIndexes(rows_);
    auto place = [&](const QString& wanted, int was) {
        if (was < 0 || rows_.RowCount() == 0) return -1;
        const int r = FindKey(rows_, key, wanted);
        return r >= 0 ? r : std::min(was, rows_.RowCount() - 1);
    };
    CurrentRow = place(plan.current, plan.currentAt);
    TopRow = place(plan.top, plan.topAt);
}

bool TTrdTable::Loading() const {
    if (!needRows_) return false;
    if (!complete_) return true;
    const QString watched = GetWatchTableName();
    if (watched.isEmpty()) return IsBook();  // subscribed, its cache table not made yet
    const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindByAlias(watched) : nullptr;
    // The first download is stamped once every row of it is written.
    return item && item->Version() == 0;
}
