/*
 * Wraps one Qt Firebird (QIBASE) connection to the cache file and runs statements on it.
 * TCacheConnection counts the transactions it starts, and TTransactionScope rolls one back unless
 * Commit was reached. TBaseDataSetItem rewrites named-parameter SQL into positional form and keeps
 * a value per position. Run prepares the query again whenever the SQL or the connection's
 * transaction changed, binds the values and executes. TQueryItem fills those values from script
 * values by name. TDataSetItem reads the resulting rows and trims padded CHAR text.
 */
#include "cache/cache_queries.h"

#include "cache/firebird_file.h"
#include "cache/script.h"
#include "cache/sql_params.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"

#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>

namespace {

// The engine's own message is preferred; Qt's combined text is the fallback when it is empty.
QString DriverMessage(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    return text;
}

// Firebird's type code of fixed-width text.
constexpr int kSqlText = 452;

}  // namespace

// ---- connection ----

TCacheConnection::TCacheConnection()
    : name_(QStringLiteral("cache-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // Qt keeps connections in a global registry by name, so a unique name lets several connections
    // to one file exist side by side.
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
}

TCacheConnection::~TCacheConnection() {
    Close();
    // The handle is dropped before removeDatabase, which Qt expects once no QSqlDatabase still
    // refers to the connection.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void TCacheConnection::Open(const QString& fileName) {
    if (!db_.isValid()) throw Exception(QStringLiteral("DataBase is not created."));
    if (!QFile::exists(fileName)) CreateDatabaseFile(fileName);
    db_.setDatabaseName(fileName);
    if (!db_.open()) {
        throw Exception(Format(QStringLiteral("Can not open cache data file \"%s\": %s"),
                               {fileName, DriverMessage(db_.lastError())}));
    }
}

void TCacheConnection::Close() {
    if (!db_.isOpen()) return;
    // An open transaction is rolled back rather than left to the driver on close.
    if (inTransaction_) Rollback();
    db_.close();
}

bool TCacheConnection::IsOpen() const { return db_.isOpen(); }

void TCacheConnection::StartTransaction() {
    if (inTransaction_) return;
    if (!db_.transaction()) throw Exception(DriverMessage(db_.lastError()));
    inTransaction_ = true;
    // Prepared statements belong to one transaction; Run compares this serial to decide whether to
    // prepare again.
    ++serial_;
}

void TCacheConnection::Commit() {
    if (!inTransaction_) return;
    // The flag is cleared before the commit, so a commit that throws still leaves the connection
    // outside a transaction and the next StartTransaction begins a new one.
    inTransaction_ = false;
    if (!db_.commit()) throw Exception(DriverMessage(db_.lastError()));
}

void TCacheConnection::Rollback() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    db_.rollback();
}

TTransactionScope::TTransactionScope(TCacheConnection& connection) : connection_(connection) {
    connection_.StartTransaction();
}

TTransactionScope::~TTransactionScope() {
    if (committed_) return;
    try {
        connection_.Rollback();
    } catch (...) {
        // Most often the scope is left by an exception: a second one would end the program.
        LogCurrentException(QStringLiteral("CacheConnection.Rollback error"));
    }
}

void TTransactionScope::Commit() {
    if (committed_) return;
    connection_.Commit();
    committed_ = true;
}

// ---- holders ----

void TBaseDataSetItem::SetSQL(const QString& sql) {
    // Resetting the SQL to the same text keeps the prepared query; any other text discards it and
    // rebuilds the parameter map.
    if (sql == sql_ && query_) return;  // prepared text stays valid within its transaction
    sql_ = sql;
    ++sqlGeneration_;
    const TPositionalSql p = ToPositional(sql);
    positional_ = p.sql;
    names_ = p.names;
    positions_.clear();
    // One name can occur several times: for "A = :X or B = :X" the names are [X, X] and X maps to
    // positions [0, 1], so setting X fills both.
    for (int i = 0; i < names_.size(); ++i) positions_[names_[i]].push_back(i);
    values_.assign(static_cast<size_t>(names_.size()), QVariant());
    query_.reset();
    preparedIn_ = ~0ull;
}

namespace {
// Parameter names as the statement holds them: unquoted ones in upper case.
QString ParamKey(const QString& name) { return name.startsWith(QLatin1Char('"')) ? name : name.toUpper(); }
}  // namespace

bool TBaseDataSetItem::HasParam(const QString& name) const { return positions_.contains(ParamKey(name)); }

bool TBaseDataSetItem::SetParam(const QString& name, const QVariant& value) {
    auto it = positions_.constFind(ParamKey(name));
    if (it == positions_.constEnd()) return false;
    for (int i : it.value()) values_[static_cast<size_t>(i)] = value;
    return true;
}

bool TBaseDataSetItem::SetParam(int index, const QVariant& value) {
    if (index < 0 || index >= names_.size()) return false;
    values_[static_cast<size_t>(index)] = value;
    return true;
}

void TBaseDataSetItem::Fail(const QString& message) const { throw Exception(message); }

QSqlQuery& TBaseDataSetItem::Run() {
    const quint64 serial = connection_->TransactionSerial();
    // A query prepared in transaction 5 is prepared again once the connection's serial has moved
    // to 6.
    if (!query_ || preparedIn_ != serial) {
        query_ = std::make_unique<QSqlQuery>(connection_->Database());
        query_->setForwardOnly(true);
        if (!query_->prepare(positional_)) Fail(DriverMessage(query_->lastError()));
        preparedIn_ = serial;
    }
    // Every position is bound on each run, so values set for an earlier execution carry over
    // unless overwritten.
    for (size_t i = 0; i < values_.size(); ++i) query_->bindValue(static_cast<int>(i), values_[i]);
    if (!query_->exec()) Fail(DriverMessage(query_->lastError()));
    return *query_;
}

void TQueryItem::Execute() { Run(); }

void TQueryItem::BindValues(const TScriptValues& values) {
    // The mapping from each value to its statement positions is kept while the names key, the SQL
    // generation and the value count all match; a null key rebuilds it every time.
    const void* key = values.NamesKey();
    if (!key || key != boundKey_ || boundGeneration_ != sqlGeneration_ ||
        static_cast<int>(slotPositions_.size()) != values.Count()) {
        slotPositions_.assign(static_cast<size_t>(values.Count()), nullptr);
        for (int i = 0; i < values.Count(); ++i) {
            auto it = positions_.constFind(ParamKey(values.At(i).Name));
            if (it != positions_.constEnd()) slotPositions_[static_cast<size_t>(i)] = &it.value();
        }
        boundKey_ = key;
        boundGeneration_ = sqlGeneration_;
    }
    for (int i = 0; i < values.Count(); ++i) {
        const std::vector<int>* places = slotPositions_[static_cast<size_t>(i)];
        if (!places) continue;  // USR_I and the like
        const TScriptValueItem& item = values.At(i);
        // The literal text "null" binds SQL NULL, and a typed value is preferred over the text
        // form.
        const QVariant value = item.Value == QLatin1String("null") ? QVariant()
                               : item.Typed.isValid()              ? item.Typed
                                                                   : QVariant(item.Value);
        for (int p : *places) values_[static_cast<size_t>(p)] = value;
    }
}

void TDataSetItem::Open() {
    QSqlQuery& q = Run();
    // Read once: the driver builds the record anew on every call, at a cost per column.
    record_ = q.record();
    const QSqlRecord& record = record_;
    charWidths_.assign(static_cast<size_t>(record.count()), 0);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        // The field length is in bytes at four per UTF8 character, so a CHAR(3) column with length
        // 12 gets width 3.
        if (f.typeID() == kSqlText || f.typeID() == kSqlText + 1) charWidths_[static_cast<size_t>(i)] = f.length() / 4;
    }
    active_ = true;
}

void TDataSetItem::Close() {
    if (query_) query_->finish();
    active_ = false;
}

// Gives false before Open and after Close, whatever the query still holds.
bool TDataSetItem::Next() { return active_ && query_ && query_->next(); }

int TDataSetItem::FieldCount() const { return query_ ? record_.count() : 0; }

QString TDataSetItem::FieldName(int index) const { return query_ ? record_.fieldName(index) : QString(); }

QVariant TDataSetItem::Value(int index) const {
    if (!query_) return QVariant();
    QVariant v = query_->value(index);
    const int width =
        index >= 0 && static_cast<size_t>(index) < charWidths_.size() ? charWidths_[static_cast<size_t>(index)] : 0;
    if (width > 0 && !v.isNull()) {
        // The engine pads UTF8 CHAR to its byte width: keep exactly the column's characters.
        QString text = v.toString();
        // "AB" padded to 12 bytes is cut to "AB " and stays three characters; shorter text is
        // padded out to the width.
        if (text.size() > width) text.truncate(width);
        v = text.leftJustified(width, QLatin1Char(' '));
    }
    return v;
}

// An unknown name gives index -1, which yields an invalid value and no trimming.
QVariant TDataSetItem::Value(const QString& name) const { return query_ ? Value(record_.indexOf(name)) : QVariant(); }
