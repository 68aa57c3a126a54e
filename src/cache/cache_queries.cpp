#include "cache/cache_queries.h"

#include "cache/firebird_file.h"
#include "cache/sql_params.h"
#include "core/exception.h"
#include "core/format.h"

#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>

namespace {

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
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
}

TCacheConnection::~TCacheConnection() {
    Close();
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
    if (inTransaction_) Rollback();
    db_.close();
}

bool TCacheConnection::IsOpen() const {
    return db_.isOpen();
}

void TCacheConnection::StartTransaction() {
    if (inTransaction_) return;
    if (!db_.transaction()) throw Exception(DriverMessage(db_.lastError()));
    inTransaction_ = true;
    ++serial_;
}

void TCacheConnection::Commit() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    if (!db_.commit()) throw Exception(DriverMessage(db_.lastError()));
}

void TCacheConnection::Rollback() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    db_.rollback();
}

// ---- holders ----

void TBaseDataSetItem::SetSQL(const QString& sql) {
    if (sql == sql_ && query_) return;  // prepared text stays valid within its transaction
    sql_ = sql;
    const TPositionalSql p = ToPositional(sql);
    positional_ = p.sql;
    names_ = p.names;
    values_.assign(static_cast<size_t>(names_.size()), QVariant());
    query_.reset();
    preparedIn_ = ~0ull;
}

bool TBaseDataSetItem::HasParam(const QString& name) const {
    const bool quoted = name.startsWith(QLatin1Char('"'));
    const QString key = quoted ? name : name.toUpper();
    return names_.contains(key);
}

bool TBaseDataSetItem::SetParam(const QString& name, const QVariant& value) {
    const bool quoted = name.startsWith(QLatin1Char('"'));
    const QString key = quoted ? name : name.toUpper();
    bool found = false;
    for (int i = 0; i < names_.size(); ++i) {
        if (names_[i] == key) {
            values_[static_cast<size_t>(i)] = value;
            found = true;
        }
    }
    return found;
}

bool TBaseDataSetItem::SetParam(int index, const QVariant& value) {
    if (index < 0 || index >= names_.size()) return false;
    values_[static_cast<size_t>(index)] = value;
    return true;
}

void TBaseDataSetItem::Fail(const QString& message) const {
    throw Exception(message);
}

QSqlQuery& TBaseDataSetItem::Run() {
    const quint64 serial = connection_->TransactionSerial();
    if (!query_ || preparedIn_ != serial) {
        query_ = std::make_unique<QSqlQuery>(connection_->Database());
        query_->setForwardOnly(true);
        if (!query_->prepare(positional_)) Fail(DriverMessage(query_->lastError()));
        preparedIn_ = serial;
    }
    for (size_t i = 0; i < values_.size(); ++i) query_->bindValue(static_cast<int>(i), values_[i]);
    if (!query_->exec()) Fail(DriverMessage(query_->lastError()));
    return *query_;
}

void TQueryItem::Execute() {
    Run();
}

void TDataSetItem::Open() {
    QSqlQuery& q = Run();
    const QSqlRecord record = q.record();
    charWidths_.assign(static_cast<size_t>(record.count()), 0);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        if (f.typeID() == kSqlText || f.typeID() == kSqlText + 1) charWidths_[static_cast<size_t>(i)] = f.length() / 4;
    }
    active_ = true;
}

void TDataSetItem::Close() {
    if (query_) query_->finish();
    active_ = false;
}

bool TDataSetItem::Next() {
    return active_ && query_ && query_->next();
}

int TDataSetItem::FieldCount() const {
    return query_ ? query_->record().count() : 0;
}

QString TDataSetItem::FieldName(int index) const {
    return query_ ? query_->record().fieldName(index) : QString();
}

QVariant TDataSetItem::Value(int index) const {
    if (!query_) return QVariant();
    QVariant v = query_->value(index);
    const int width = index >= 0 && static_cast<size_t>(index) < charWidths_.size() ? charWidths_[static_cast<size_t>(index)] : 0;
    if (width > 0 && !v.isNull()) {
        // The engine pads UTF8 CHAR to its byte width: keep exactly the column's characters.
        QString text = v.toString();
        if (text.size() > width) text.truncate(width);
        v = text.leftJustified(width, QLatin1Char(' '));
    }
    return v;
}

QVariant TDataSetItem::Value(const QString& name) const {
    return query_ ? Value(query_->record().indexOf(name)) : QVariant();
}
