#pragma once

// The rows of a query result, held column by column in compact form so that a
// window of a hundred thousand rows stays small: numbers as 64-bit values,
// texts as indexes into each column's list of distinct texts. Copies share the values until
// one of them changes (a copy is cheap; a changed copy pays for itself).

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataSetItem;

class TRowSet {
public:
    enum TKind : uint8_t { rkNone, rkInt, rkFloat, rkText, rkDate, rkTime, rkDateTime };

    void Clear();
    // Reads every row of an open data set; after `firstPage` rows (when more than 0) it hands
    // what it holds to onPage once. False when keepGoing said to stop (asked every 256 rows).
    // Where a load's time went: the database's rows, and turning their values into this store.
    struct TLoadTimes {
        qint64 fetchNs = 0, convertNs = 0;
    };
    bool Load(TDataSetItem& dataSet, int firstPage = 0, const std::function<void(const TRowSet&)>& onPage = {},
              const std::function<bool()>& keepGoing = {}, TLoadTimes* times = nullptr);

    int RowCount() const { return d_->rows; }
    int ColumnCount() const { return static_cast<int>(d_->columns.size()); }
    // -1 when there is no such column; names compare ignoring case.
    int ColumnIndex(const QString& name) const;
    QString ColumnName(int column) const { return d_->columns.at(static_cast<size_t>(column)).name; }
    TKind Kind(int column) const { return d_->columns.at(static_cast<size_t>(column)).kind; }

    bool IsNull(int row, int column) const;
    QVariant Value(int row, int column) const;
    QString Text(int row, int column) const;
    qint64 Int(int row, int column) const;
    double Float(int row, int column) const;
    QDate Date(int row, int column) const;
    QTime Time(int row, int column) const;

    // Rows of another result of the same query can be merged in: same columns, kinds that agree.
    bool CanMerge(const TRowSet& fresh) const;
    // Orders rows: negative, zero or positive as row a of set A comes before, with or after row b of B.
    using TCompare = std::function<int(const TRowSet& a, int ra, const TRowSet& b, int rb)>;
    // Drops the rows whose key (an integer column) comes again in fresh and places every fresh
    // row where `compare` puts it. The rows held are in `compare`'s order, and so is the result.
    // Rows whose keys are in `gone` are dropped as well (rows that changed and left the query).
    void MergeSorted(const TRowSet& fresh, int keyColumn, const TCompare& compare, const QSet<qint64>& gone = {});

    // The same rows in another order: row i of the result is row order[i] of this one.
    TRowSet Permuted(const std::vector<int>& order) const;

    // Bytes held by the values (for measurements).
    std::size_t MemoryBytes() const;

private:
    struct TColumn {
        QString name;
        TKind kind = rkNone;
        std::vector<int64_t> ints;  // int, date (julian day), time (ms), date-time (ms since epoch), text index
        std::vector<double> floats;
        std::vector<uint8_t> nulls;
        std::vector<QString> texts;  // distinct texts of a text column
        QHash<QString, uint32_t> textIndex;
    };
    struct TData {
        std::vector<TColumn> columns;
        QHash<QString, int> byName;
        int rows = 0;
    };
    static void Append(TColumn& c, const QVariant& v);
    static uint32_t Intern(TColumn& c, const QString& text);
    // The values, shared by copies until one of them changes: a window's rows go to another
    // thread without a copy, and that thread's changes make one there.
    TData& Own();
    std::shared_ptr<TData> d_ = std::make_shared<TData>();
};
