#pragma once

// The catalogue of table kinds and the broker that makes a window's table by kind name;
// the scalar broker runs one-row queries on the cache.

#include "core/dobject.h"

#include <QString>
#include <QVariant>

#include <memory>

class TBaseParamSet;
class TDataSetItem;
class TTrdTable;

constexpr int TableKindCount = 31;
constexpr int RefusedTableKind = 29;  // REPONEGDEALBOOK
// 1..31 for a kind name (trimmed, any case); 0 for an unknown one.
int TableKindNumber(const QString& name);
// The kind name of a number; empty outside 1..31.
QString TableKindName(int number);

// The plain tables (every kind but the books), made unopened; null for another number.
std::unique_ptr<TTrdTable> NewPlainTable(int kind);
// The four books and their parameter sets; null for another number.
std::unique_ptr<TTrdTable> NewBookTable(int kind);
std::unique_ptr<TBaseParamSet> NewTableParamSet(int kind);

class TTrdTablesBroker : public TDObject {
public:
    // The kind's parameter set, initialised; null for a kind without one or on an error (shown).
    std::unique_ptr<TBaseParamSet> MakeTableParamSet(const QString& kind);
    // The new, opened table; null for an unknown or refused kind (shown). A table whose
    // opening failed is still returned.
    std::unique_ptr<TTrdTable> MakeTable(const QString& kind, std::unique_ptr<TBaseParamSet> params);
};

class TBaseScalar {
public:
    TBaseScalar() = default;
    virtual ~TBaseScalar() = default;
    virtual void PrepareSQL() {}
    // Runs the query on the cache reader's thread and waits for it (a lookup by key);
    // Value (and Value2) from the first row. Raises on failure.
    void Execute();
    qint64 AsInt64() const { return Value.toLongLong(); }
    QVariant Value, Value2;
    QString SQL;
    // Values bound by name.
    std::vector<std::pair<QString, QVariant>> Params;
};

// The unsettled trade of a counterparty report.
class TUstradesScalar : public TBaseScalar {
public:
    using TBaseScalar::TBaseScalar;
    void PrepareSQL() override;
    QString ReportNo;
};

class TScalarBroker : public TDObject {
public:
    TScalarBroker();
    ~TScalarBroker() override;
    bool ActionExecute(TDAction* action) override;
    // Scalars are made between these (after log-on, until log-off).
    void Start() { started_ = true; }
    void Stop() { started_ = false; }
    template <class T>
    std::unique_ptr<T> MakeScalar() const {
        return std::make_unique<T>();
    }

private:
    bool started_ = false;
};

extern TTrdTablesBroker* TrdTablesBroker;
extern TScalarBroker* ScalarBroker;
