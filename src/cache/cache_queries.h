#pragma once

// Connections to the cache file and the holders of queries and data sets on them.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// One connection to the cache file; its transaction is shared by its holders,
// which all run on the connection's worker thread one statement at a time.
class TCacheConnection {
public:
    TCacheConnection();
    ~TCacheConnection();
    TCacheConnection(const TCacheConnection&) = delete;
    TCacheConnection& operator=(const TCacheConnection&) = delete;

    // Opens the file, creating it first when it does not exist.
    void Open(const QString& fileName);
    void Close();
    bool IsOpen() const;
    QSqlDatabase& Database() { return db_; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Counts transactions: a statement prepared in an earlier one must be prepared again.
    quint64 TransactionSerial() const { return serial_; }

private:
    QString name_;
    QSqlDatabase db_;
    bool inTransaction_ = false;
    quint64 serial_ = 0;
};

// The connection's transaction for the span of a scope: started here, committed by Commit,
// rolled back when the scope is left without it (an exception, as a rule). Made on the
// connection's worker thread, as every use of the connection is. The connection has one
// transaction: one already open is taken over, and ended here like an own one.
class TTransactionScope {
public:
    explicit TTransactionScope(TCacheConnection& connection);
    ~TTransactionScope();
    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;

    // Once: a later transaction on the connection is not this scope's.
    void Commit();

private:
    TCacheConnection& connection_;
    bool committed_ = false;
};

class TBaseDataSetItem {
public:
    explicit TBaseDataSetItem(TCacheConnection* connection) : connection_(connection) {}
    virtual ~TBaseDataSetItem() = default;
    TCacheConnection& Transaction() { return *connection_; }

    void SetSQL(const QString& sql);
    QString SQL() const { return sql_; }
    // The positions of a named parameter (as written: ID, "OPEN"); empty when the statement has none.
    bool HasParam(const QString& name) const;
    // Binds every position of the name; false when there is none. A null variant is SQL NULL.
    bool SetParam(const QString& name, const QVariant& value);
    bool SetParam(int index, const QVariant& value);
    int ParamCount() const { return static_cast<int>(names_.size()); }

protected:
    // Prepares when needed and binds; raises with the driver's message.
    QSqlQuery& Run();
    [[noreturn]] void Fail(const QString& message) const;

    TCacheConnection* connection_;
    QString sql_;
    QString positional_;
    QStringList names_;
    QHash<QString, std::vector<int>> positions_;  // name as written to its places
    std::vector<QVariant> values_;
    std::unique_ptr<QSqlQuery> query_;
    quint64 preparedIn_ = ~0ull;
    quint64 sqlGeneration_ = 0;  // counts statement changes: positions found for another one are stale
};

class TScriptValues;

class TQueryItem : public TBaseDataSetItem {
public:
    using TBaseDataSetItem::TBaseDataSetItem;
    void Execute();
    // Sets every parameter named by a value ("null" is NULL); values without a parameter are skipped.
    void BindValues(const TScriptValues& values);

private:
    const void* boundKey_ = nullptr;  // the name list the positions below were found for
    quint64 boundGeneration_ = ~0ull;
    std::vector<const std::vector<int>*> slotPositions_;
};

// A select whose rows are read by its user. CHAR values keep their trailing blanks,
// cut to the column's width.
class TDataSetItem : public TBaseDataSetItem {
public:
    using TBaseDataSetItem::TBaseDataSetItem;
    void Open();
    void Close();
    bool Next();
    int FieldCount() const;
    QString FieldName(int index) const;
    QVariant Value(int index) const;
    QVariant Value(const QString& name) const;
    bool Active() const { return active_; }

private:
    std::vector<int> charWidths_;  // per column: characters of a fixed CHAR, 0 otherwise
    QSqlRecord record_;            // the columns of the open query
    bool active_ = false;
};

template <class Item>
class TBaseDataSets {
public:
    explicit TBaseDataSets(TCacheConnection* connection) : connection_(connection) {}
    Item* Add() {
        items_.push_back(std::make_unique<Item>(connection_));
        return items_.back().get();
    }
    void Remove(Item* item) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->get() == item) {
                items_.erase(it);
                return;
            }
    }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Contains(const Item* item) const {
        for (const auto& i : items_)
            if (i.get() == item) return true;
        return false;
    }

private:
    TCacheConnection* connection_;
    std::vector<std::unique_ptr<Item>> items_;
};

using TQueries = TBaseDataSets<TQueryItem>;
using TDataSets = TBaseDataSets<TDataSetItem>;
