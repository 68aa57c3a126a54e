#pragma once

// A transaction made from the metadata, with its parameter values and the two
// text forms: the fixed-width text the server takes and the lines the log keeps.

#include "meta/metadata_classes.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class TBasicMetaData;
class TBasicTransaction;

struct TTransactionParamItem {
    const TMDFieldItem* param = nullptr;
    // The parameter's name as written (a reserved one in double quotes).
    QString written;
    QString value;
    bool empty = false;  // sent as blanks
};

class TTransactionParams {
public:
    explicit TTransactionParams(TBasicTransaction* owner) : owner_(owner) {}
    int Count() const { return static_cast<int>(items_.size()); }
    TTransactionParamItem& At(int i) { return items_.at(static_cast<size_t>(i)); }
    const TTransactionParamItem& At(int i) const { return items_.at(static_cast<size_t>(i)); }
    void Add(const TMDFieldItem* param);

    // By written name, ignoring case: a reserved name only in double quotes.
    TTransactionParamItem* FindParam(const QString& name);
    void SetValue(const QString& name, const QString& text);
    void SetValue(const QString& name, qint64 value);
    void SetValue(const QString& name, double value);
    void SetValue(const QString& name, const QDateTime& value);

    // The fixed-width text; raises for a value that does not fit its width.
    QString ParamsText() const;
    // NAME=value lines joined by CR LF.
    QString ParamsLines() const;

    // One parameter's fixed-width piece (raises when it does not fit).
    static QString Piece(const TMDFieldItem& param, const QString& value, bool empty, const QString& transaction);
    // Dates and times as the parameter values hold them.
    static QString DateTimeText(const QDateTime& value);
    static QDateTime ReadDateTime(const QString& text);

private:
    TBasicTransaction* owner_;
    std::vector<TTransactionParamItem> items_;
};

class TBasicTransaction {
public:
    TBasicTransaction(TBasicMetaData* metaData, const TMDTransactionItem* item);
    virtual ~TBasicTransaction() = default;

    TBasicMetaData* MetaData() const { return metaData_; }
    const TMDTransactionItem* Item() const { return item_; }
    QString Name() const { return item_ ? item_->name : QString(); }
    TTransactionParams& Params() { return params_; }
    const TTransactionParams& Params() const { return params_; }

    int32_t ResultCode = 0;
    QString ResultMessage;
    // The result message without a leading "(nnn) " code.
    QString Message() const;

private:
    TBasicMetaData* metaData_;
    const TMDTransactionItem* item_;
    TTransactionParams params_;
};

class TTransaction : public TBasicTransaction {
public:
    using TBasicTransaction::TBasicTransaction;
};
