#include "tables/row_set.h"

#include "cache/cache_queries.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {
constexpr uint8_t kNull = 1;
}

void TRowSet::Clear() {
    columns_.clear();
    byName_.clear();
    rows_ = 0;
}

bool TRowSet::Load(TDataSetItem& dataSet, int firstPage, const std::function<void(const TRowSet&)>& onPage,
                   const std::function<bool()>& keepGoing) {
    Clear();
    const int count = dataSet.FieldCount();
    columns_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        columns_[static_cast<size_t>(i)].name = dataSet.FieldName(i).toUpper();
        byName_.insert(columns_[static_cast<size_t>(i)].name, i);  // the last of equal names is found
    }
    while (dataSet.Next()) {
        for (int i = 0; i < count; ++i) Append(columns_[static_cast<size_t>(i)], dataSet.Value(i));
        ++rows_;
        if (rows_ == firstPage && onPage) onPage(*this);
        if (keepGoing && (rows_ & 255) == 0 && !keepGoing()) return false;
    }
    return true;
}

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
    c.nulls.push_back(null ? kNull : 0);
    if (c.kind == rkNone) return;
    if (c.kind == rkFloat) {
        c.floats.push_back(null ? 0.0 : v.toDouble());
        return;
    }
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
    auto it = c.textIndex.constFind(text);
    if (it == c.textIndex.constEnd()) {
        it = c.textIndex.insert(text, static_cast<uint32_t>(c.texts.size()));
        c.texts.push_back(text);
    }
    return *it;
}

bool TRowSet::CanMerge(const TRowSet& fresh) const {
    if (fresh.ColumnCount() != ColumnCount()) return false;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TColumn& a = columns_[i];
        const TColumn& b = fresh.columns_[i];
        if (a.name != b.name) return false;
        if (a.kind != rkNone && b.kind != rkNone && a.kind != b.kind) return false;
    }
    return true;
}

void TRowSet::MergeSorted(const TRowSet& fresh, int keyColumn, const TCompare& compare, const QSet<qint64>& gone) {
    if (fresh.rows_ == 0 && gone.isEmpty()) return;
    QSet<qint64> replaced = gone;
    for (int r = 0; r < fresh.rows_; ++r) replaced.insert(fresh.Int(r, keyColumn));
    // The fresh rows in the table's order (they are few).
    std::vector<int> order(static_cast<size_t>(fresh.rows_));
    for (int r = 0; r < fresh.rows_; ++r) order[static_cast<size_t>(r)] = r;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(fresh, a, fresh, b) < 0; });
    // A column that held only nulls so far takes the kind the fresh rows bring.
    for (size_t c = 0; c < columns_.size(); ++c) {
        TColumn& col = columns_[c];
        if (col.kind != rkNone || fresh.columns_[c].kind == rkNone) continue;
        col.kind = fresh.columns_[c].kind;
        if (col.kind == rkFloat)
            col.floats.assign(col.nulls.size(), 0.0);
        else
            col.ints.assign(col.nulls.size(), 0);
    }
    // The plan: runs of old rows kept as they are, and fresh rows between them.
    struct TStep {
        int from, to;  // old rows [from, to); or a fresh row when from < 0 (to is its number)
    };
    std::vector<TStep> plan;
    const int keyed = keyColumn;
    int i = 0;
    size_t j = 0;
    int runStart = 0, count = 0;
    auto closeRun = [&](int at) {
        if (at > runStart) plan.push_back({runStart, at});
    };
    while (i < rows_ || j < order.size()) {
        if (i < rows_ && replaced.contains(columns_[static_cast<size_t>(keyed)].ints[static_cast<size_t>(i)])) {
            closeRun(i);
            runStart = ++i;
            continue;
        }
        if (j < order.size() && (i == rows_ || compare(fresh, order[j], *this, i) < 0)) {
            closeRun(i);
            runStart = i;
            plan.push_back({-1, order[j++]});
            ++count;
        } else {
            ++i;
            ++count;
        }
    }
    closeRun(i);
    for (size_t c = 0; c < columns_.size(); ++c) {
        TColumn& col = columns_[c];
        std::vector<uint8_t> nulls;
        std::vector<int64_t> ints;
        std::vector<double> floats;
        nulls.reserve(static_cast<size_t>(count));
        if (col.kind == rkFloat)
            floats.reserve(static_cast<size_t>(count));
        else if (col.kind != rkNone)
            ints.reserve(static_cast<size_t>(count));
        for (const TStep& step : plan) {
            if (step.from >= 0) {
                nulls.insert(nulls.end(), col.nulls.begin() + step.from, col.nulls.begin() + step.to);
                if (col.kind == rkFloat)
                    floats.insert(floats.end(), col.floats.begin() + step.from, col.floats.begin() + step.to);
                else if (col.kind != rkNone)
                    ints.insert(ints.end(), col.ints.begin() + step.from, col.ints.begin() + step.to);
                continue;
            }
            const int r = step.to;
            const bool null = fresh.IsNull(r, static_cast<int>(c));
            nulls.push_back(null ? 1 : 0);
            switch (col.kind) {
            case rkNone: break;
            case rkFloat: floats.push_back(null ? 0.0 : fresh.Float(r, static_cast<int>(c))); break;
            case rkText: ints.push_back(null ? 0 : Intern(col, fresh.Text(r, static_cast<int>(c)))); break;
            default: ints.push_back(null ? 0 : fresh.columns_[c].ints[static_cast<size_t>(r)]); break;
            }
        }
        col.nulls.swap(nulls);
        col.ints.swap(ints);
        col.floats.swap(floats);
    }
    rows_ = count;
}

int TRowSet::ColumnIndex(const QString& name) const { return byName_.value(name.trimmed().toUpper(), -1); }

bool TRowSet::IsNull(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= ColumnCount()) return true;
    return columns_[static_cast<size_t>(column)].nulls[static_cast<size_t>(row)] != 0;
}

QVariant TRowSet::Value(int row, int column) const {
    if (IsNull(row, column)) return QVariant();
    const TColumn& c = columns_[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    switch (c.kind) {
    case rkInt: return QVariant(static_cast<qlonglong>(c.ints[r]));
    case rkFloat: return QVariant(c.floats[r]);
    case rkText: return QVariant(c.texts[static_cast<size_t>(c.ints[r])]);
    case rkDate: return QVariant(QDate::fromJulianDay(c.ints[r]));
    case rkTime: return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(c.ints[r])));
    case rkDateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(c.ints[r]));
    default: return QVariant();
    }
}

QString TRowSet::Text(int row, int column) const {
    if (IsNull(row, column)) return QString();
    const TColumn& c = columns_[static_cast<size_t>(column)];
    if (c.kind == rkText) return c.texts[static_cast<size_t>(c.ints[static_cast<size_t>(row)])];
    return Value(row, column).toString();
}

qint64 TRowSet::Int(int row, int column) const {
    if (IsNull(row, column)) return 0;
    const TColumn& c = columns_[static_cast<size_t>(column)];
    if (c.kind == rkInt) return c.ints[static_cast<size_t>(row)];
    if (c.kind == rkFloat) return qRound64(c.floats[static_cast<size_t>(row)]);
    return Value(row, column).toLongLong();
}

double TRowSet::Float(int row, int column) const {
    if (IsNull(row, column)) return 0;
    const TColumn& c = columns_[static_cast<size_t>(column)];
    if (c.kind == rkFloat) return c.floats[static_cast<size_t>(row)];
    if (c.kind == rkInt) return static_cast<double>(c.ints[static_cast<size_t>(row)]);
    return Value(row, column).toDouble();
}

QDate TRowSet::Date(int row, int column) const {
    if (IsNull(row, column)) return QDate();
    const TColumn& c = columns_[static_cast<size_t>(column)];
    if (c.kind == rkDate) return QDate::fromJulianDay(c.ints[static_cast<size_t>(row)]);
    return Value(row, column).toDate();
}

QTime TRowSet::Time(int row, int column) const {
    if (IsNull(row, column)) return QTime();
    const TColumn& c = columns_[static_cast<size_t>(column)];
    if (c.kind == rkTime) return QTime::fromMSecsSinceStartOfDay(static_cast<int>(c.ints[static_cast<size_t>(row)]));
    return Value(row, column).toTime();
}

std::size_t TRowSet::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const TColumn& c : columns_) {
        bytes += c.ints.capacity() * sizeof(int64_t) + c.floats.capacity() * sizeof(double) + c.nulls.capacity();
        for (const QString& t : c.texts) bytes += sizeof(QString) + static_cast<std::size_t>(t.capacity()) * 2;
    }
    return bytes;
}
