/*
 * Holds a query result column by column behind a shared pointer, so copies share the values. Load
 * empties the store and fills it row by row: Append fixes each column's kind from its first
 * non-null value and encodes every value as an int64, a double or an index into the column's
 * distinct texts, and Intern builds those indexes. Own copies the data before Load writes to it if
 * anyone else holds it. MergeSorted and Permuted build a whole new TData and leave the old one
 * alone. The typed getters check bounds through IsNull and convert between kinds when they differ.
 */
#include "tables/row_set.h"

#include "cache/cache_queries.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

namespace {
constexpr uint8_t kNull = 1;
}

// A new TData rather than clearing in place, so copies that still point at the old data keep their
// rows.
void TRowSet::Clear() { d_ = std::make_shared<TData>(); }

TRowSet::TData& TRowSet::Own() {
    // Copy on write: the whole TData is copied only when another holder exists, so writes never
    // reach a copy handed out earlier.
    if (d_.use_count() > 1) d_ = std::make_shared<TData>(*d_);
    return *d_;
}

bool TRowSet::Load(TDataSetItem& dataSet, int firstPage, const std::function<void(const TRowSet&)>& onPage,
                   const std::function<bool()>& keepGoing, TLoadTimes* times) {
    QElapsedTimer clock;
    clock.start();
    qint64 convertNs = 0;
    // The destructor runs on every return, the early false one included. fetchNs gets all elapsed
    // time not spent converting, which also covers time spent in onPage and keepGoing.
    struct TNote {
        TLoadTimes* times;
        QElapsedTimer& clock;
        qint64& convertNs;
        ~TNote() {
            if (!times) return;
            times->convertNs += convertNs;
            times->fetchNs += clock.nsecsElapsed() - convertNs;
        }
    } note{times, clock, convertNs};
    Clear();
    const int count = dataSet.FieldCount();
    {
        // Clear just made a fresh TData that nobody else holds, so no Own is needed here.
        TData& d = *d_;
        d.columns.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            d.columns[static_cast<size_t>(i)].name = dataSet.FieldName(i).toUpper();
            d.byName.insert(d.columns[static_cast<size_t>(i)].name, i);  // the last of equal names is found
        }
    }
    while (dataSet.Next()) {
        // The first page handed over shares the values: the rows after it go to a copy.
        const qint64 fetched = clock.nsecsElapsed();
        // After onPage has kept a copy, use_count is above 1 and the next row copies everything
        // once. The rows after that write to this set's own data.
        TData& d = Own();
        // Each column gains exactly one nulls entry per row, which keeps nulls.size() equal to
        // rows.
        for (int i = 0; i < count; ++i) Append(d.columns[static_cast<size_t>(i)], dataSet.Value(i));
        ++d.rows;
        convertNs += clock.nsecsElapsed() - fetched;
        // rows is at least 1 after the increment, so firstPage 0 never calls onPage. Because rows
        // only grows, the call happens at most once.
        if (d.rows == firstPage && onPage) onPage(*this);
        // Asks every 256 rows, for example at rows 256 and 512. Stopping keeps the rows read so
        // far.
        if (keepGoing && (d.rows & 255) == 0 && !keepGoing()) return false;
    }
    return true;
}

// The first non-null value fixes the column's kind. Later values are converted to that kind, so a
// double arriving in an int column goes through toLongLong.
void TRowSet::Append(TColumn& c, const QVariant& v) {
    const bool null = v.isNull();
    if (c.kind == rkNone && !null) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool: c.kind = rkInt; break;
        case QMetaType::Double:
        case QMetaType::Float: c.kind = rkFloat; break;
        case QMetaType::QDate: c.kind = rkDate; break;
        case QMetaType::QTime: c.kind = rkTime; break;
        case QMetaType::QDateTime: c.kind = rkDateTime; break;
        default: c.kind = rkText; break;
        }
        // Rows before the first value were nulls of a kind not known yet.
        if (c.kind == rkFloat)
            c.floats.assign(c.nulls.size(), 0.0);
        else
            c.ints.assign(c.nulls.size(), 0);
    }
    // Three leading nulls followed by the first value leave nulls.size() at 3 at the backfill
    // above, so ints gets three zeros and stays aligned with nulls.
    c.nulls.push_back(null ? kNull : 0);
    // A column that has held only nulls so far stores nothing but its null flags.
    if (c.kind == rkNone) return;
    if (c.kind == rkFloat) {
        c.floats.push_back(null ? 0.0 : v.toDouble());
        return;
    }
    // Null rows store 0 in ints, so the vectors stay the same length as nulls.
    int64_t value = 0;
    if (!null) {
        switch (c.kind) {
        case rkInt: value = v.toLongLong(); break;
        case rkDate: value = v.toDate().toJulianDay(); break;
        case rkTime: value = v.toTime().msecsSinceStartOfDay(); break;
        case rkDateTime: value = v.toDateTime().toMSecsSinceEpoch(); break;
        default: value = Intern(c, v.toString());
        }
    }
    c.ints.push_back(value);
}

uint32_t TRowSet::Intern(TColumn& c, const QString& text) {
    // Neighbouring rows often say the same (a status, a board, a side): no hashing for those.
    if (!c.ints.empty() && !c.texts.empty()) {
        // The value of the column's last row, which is 0 for a null row. The equality check keeps
        // the shortcut correct either way.
        const uint64_t last = static_cast<uint64_t>(c.ints.back());
        if (last < c.texts.size() && c.texts[last] == text) return static_cast<uint32_t>(last);
    }
    auto it = c.textIndex.constFind(text);
    if (it == c.textIndex.constEnd()) {
        // A new text gets the next free index, so the third distinct text gets 2.
        it = c.textIndex.insert(text, static_cast<uint32_t>(c.texts.size()));
        c.texts.push_back(text);
    }
    return *it;
}

bool TRowSet::CanMerge(const TRowSet& fresh) const {
    if (fresh.ColumnCount() != ColumnCount()) return false;
    for (size_t i = 0; i < d_->columns.size(); ++i) {
        const TColumn& a = d_->columns[i];
        const TColumn& b = fresh.d_->columns[i];
        if (a.name != b.name) return false;
        // A column of only nulls (rkNone) on either side agrees with any kind.
        if (a.kind != rkNone && b.kind != rkNone && a.kind != b.kind) return false;
    }
    return true;
}

// Every entry of order must be a valid row of this set. Repeats are allowed, and the result has
// order.size() rows.
TRowSet TRowSet::Permuted(const std::vector<int>& order) const {
    const TData& old = *d_;
    auto next = std::make_shared<TData>();
    next->byName = old.byName;
    next->rows = static_cast<int>(order.size());
    next->columns.resize(old.columns.size());
    auto pick = [&order](const auto& from, auto& to) {
        // The empty value vectors of rkNone columns, and the unused one of each column, stay
        // empty.
        if (from.empty()) return;
        to.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) to[i] = from[static_cast<size_t>(order[i])];
    };
    for (size_t c = 0; c < old.columns.size(); ++c) {
        const TColumn& was = old.columns[c];
        TColumn& col = next->columns[c];
        col.name = was.name;
        col.kind = was.kind;
        // The texts are copied whole, so the indexes moved into ints still point at the same
        // strings.
        col.texts = was.texts;
        col.textIndex = was.textIndex;
        pick(was.nulls, col.nulls);
        pick(was.ints, col.ints);
        pick(was.floats, col.floats);
    }
    TRowSet result;
    result.d_ = std::move(next);
    return result;
}

void TRowSet::MergeSorted(const TRowSet& fresh, int keyColumn, const TCompare& compare, const QSet<qint64>& gone) {
    if (fresh.RowCount() == 0 && gone.isEmpty()) return;
    // The rows held are only read: another copy may share them. The result is made anew.
    const TData& old = *d_;
    const TData& add = *fresh.d_;
    // The old rows to drop: those with keys in gone plus every key that fresh brings.
    QSet<qint64> replaced = gone;
    for (int r = 0; r < add.rows; ++r) replaced.insert(fresh.Int(r, keyColumn));
    // The fresh rows in the table's order (they are few).
    std::vector<int> order(static_cast<size_t>(add.rows));
    for (int r = 0; r < add.rows; ++r) order[static_cast<size_t>(r)] = r;
    // The stable sort keeps fresh's own order among rows that compare equal.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(fresh, a, fresh, b) < 0; });
    // The plan: runs of old rows kept as they are, and fresh rows between them.
    struct TStep {
        int from, to;  // old rows [from, to); or a fresh row when from < 0 (to is its number)
    };
    std::vector<TStep> plan;
    // The key column's ints are read directly, so the key must be a stored integer column.
    const std::vector<int64_t>& keys = old.columns[static_cast<size_t>(keyColumn)].ints;
    int i = 0;
    size_t j = 0;
    int runStart = 0, count = 0;
    auto closeRun = [&](int at) {
        if (at > runStart) plan.push_back({runStart, at});
    };
    // Example: old keys 1, 2, 3 and one fresh row with key 2 that sorts before old row 2. Old row
    // 0 is kept, row 1 is replaced and closes the run [0,1), and the fresh row goes before row 2.
    // The plan is [0,1), fresh 0, [2,3), and count is 3. On a tie the old row goes first.
    while (i < old.rows || j < order.size()) {
        if (i < old.rows && replaced.contains(keys[static_cast<size_t>(i)])) {
            closeRun(i);
            runStart = ++i;
            continue;
        }
        if (j < order.size() && (i == old.rows || compare(fresh, order[j], *this, i) < 0)) {
            closeRun(i);
            // Splits the current run of old rows around the inserted fresh row.
            runStart = i;
            plan.push_back({-1, order[j++]});
            ++count;
        } else {
            ++i;
            ++count;
        }
    }
    closeRun(i);
    auto next = std::make_shared<TData>();
    next->byName = old.byName;
    next->columns.resize(old.columns.size());
    for (size_t c = 0; c < old.columns.size(); ++c) {
        const TColumn& was = old.columns[c];
        TColumn& col = next->columns[c];
        col.name = was.name;
        // A column that held only nulls so far takes the kind the fresh rows bring.
        const bool filled = was.kind != rkNone;
        // An unfilled column takes the fresh kind, which may itself still be rkNone.
        col.kind = filled ? was.kind : add.columns[c].kind;
        // Old text indexes stay valid because fresh texts are only ever appended to this list
        // through Intern.
        if (col.kind == rkText) {
            col.texts = was.texts;
            col.textIndex = was.textIndex;
        }
        col.nulls.reserve(static_cast<size_t>(count));
        if (col.kind == rkFloat)
            col.floats.reserve(static_cast<size_t>(count));
        else if (col.kind != rkNone)
            col.ints.reserve(static_cast<size_t>(count));
        for (const TStep& step : plan) {
            if (step.from >= 0) {
                // For a column that was unfilled, the old rows get zeros so that the values stay
                // aligned with nulls.
                col.nulls.insert(col.nulls.end(), was.nulls.begin() + step.from, was.nulls.begin() + step.to);
                const auto n = static_cast<size_t>(step.to - step.from);
                if (col.kind == rkFloat) {
                    if (filled)
                        col.floats.insert(col.floats.end(), was.floats.begin() + step.from,
                                          was.floats.begin() + step.to);
                    else
                        col.floats.insert(col.floats.end(), n, 0.0);
                } else if (col.kind != rkNone) {
                    if (filled)
                        col.ints.insert(col.ints.end(), was.ints.begin() + step.from, was.ints.begin() + step.to);
                    else
                        col.ints.insert(col.ints.end(), n, 0);
                }
                continue;
            }
            const int r = step.to;
            const bool null = fresh.IsNull(r, static_cast<int>(c));
            col.nulls.push_back(null ? 1 : 0);
            switch (col.kind) {
            case rkNone: break;
            case rkFloat: col.floats.push_back(null ? 0.0 : fresh.Float(r, static_cast<int>(c))); break;
            // Fresh indexes point into fresh's own list of texts, so each fresh text is interned
            // again here.
            case rkText: col.ints.push_back(null ? 0 : Intern(col, fresh.Text(r, static_cast<int>(c)))); break;
            // Dates, times and integers use the same encoding in both sets, so the raw int64 is
            // copied over.
            default: col.ints.push_back(null ? 0 : add.columns[c].ints[static_cast<size_t>(r)]); break;
            }
        }
    }
    next->rows = count;
    // The pointer is swapped only at the end, so other copies keep the old rows.
    d_ = std::move(next);
}

int TRowSet::ColumnIndex(const QString& name) const {
    // Callers mostly give the name as the query has it: found without a case change (a paint asks
    // for every cell).
    const auto it = d_->byName.constFind(name);
    if (it != d_->byName.constEnd()) return *it;
    // byName holds upper-case names, so "price " misses the exact lookup and is then found as
    // "PRICE".
    return d_->byName.value(name.trimmed().toUpper(), -1);
}

bool TRowSet::IsNull(int row, int column) const {
    // A row or column out of range reads as null, so every getter returns its empty value instead
    // of indexing past the end.
    if (row < 0 || row >= d_->rows || column < 0 || column >= ColumnCount()) return true;
    return d_->columns[static_cast<size_t>(column)].nulls[static_cast<size_t>(row)] != 0;
}

QVariant TRowSet::Value(int row, int column) const {
    if (IsNull(row, column)) return QVariant();
    const TColumn& c = d_->columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    switch (c.kind) {
    case rkInt: return QVariant(static_cast<qlonglong>(c.ints[r]));
    case rkFloat: return QVariant(c.floats[r]);
    case rkText: return QVariant(c.texts[static_cast<size_t>(c.ints[r])]);
    case rkDate: return QVariant(QDate::fromJulianDay(c.ints[r]));
    // A time is stored as milliseconds since midnight, which fits in int.
    case rkTime: return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(c.ints[r])));
    case rkDateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(c.ints[r]));
    default: return QVariant();
    }
}

QString TRowSet::Text(int row, int column) const {
    if (IsNull(row, column)) return QString();
    const TColumn& c = d_->columns[static_cast<size_t>(column)];
    if (c.kind == rkText) return c.texts[static_cast<size_t>(c.ints[static_cast<size_t>(row)])];
    return Value(row, column).toString();
}

qint64 TRowSet::Int(int row, int column) const {
    if (IsNull(row, column)) return 0;
    const TColumn& c = d_->columns[static_cast<size_t>(column)];
    if (c.kind == rkInt) return c.ints[static_cast<size_t>(row)];
    // A float is rounded, so 2.5 gives 3.
    if (c.kind == rkFloat) return qRound64(c.floats[static_cast<size_t>(row)]);
    return Value(row, column).toLongLong();
}

double TRowSet::Float(int row, int column) const {
    if (IsNull(row, column)) return 0;
    const TColumn& c = d_->columns[static_cast<size_t>(column)];
    if (c.kind == rkFloat) return c.floats[static_cast<size_t>(row)];
    if (c.kind == rkInt) return static_cast<double>(c.ints[static_cast<size_t>(row)]);
    return Value(row, column).toDouble();
}

QDate TRowSet::Date(int row, int column) const {
    if (IsNull(row, column)) return QDate();
    const TColumn& c = d_->columns[static_cast<size_t>(column)];
    if (c.kind == rkDate) return QDate::fromJulianDay(c.ints[static_cast<size_t>(row)]);
    return Value(row, column).toDate();
}

QTime TRowSet::Time(int row, int column) const {
    if (IsNull(row, column)) return QTime();
    const TColumn& c = d_->columns[static_cast<size_t>(column)];
    if (c.kind == rkTime) return QTime::fromMSecsSinceStartOfDay(static_cast<int>(c.ints[static_cast<size_t>(row)]));
    return Value(row, column).toTime();
}

// Counts vector capacity rather than size, and 2 bytes per character of each distinct text plus
// its QString. The hash tables are not counted.
std::size_t TRowSet::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const TColumn& c : d_->columns) {
        bytes += c.ints.capacity() * sizeof(int64_t) + c.floats.capacity() * sizeof(double) + c.nulls.capacity();
        for (const QString& t : c.texts) bytes += sizeof(QString) + static_cast<std::size_t>(t.capacity()) * 2;
    }
    return bytes;
}
