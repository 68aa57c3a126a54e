/*
 * Builds a transaction's parameters from its metadata item and turns values set by name into the
 * server's fixed-width text and the log's NAME=value lines. Each parameter starts at its metadata
 * default, so one never set is sent with that default.
 */
#include "meta/transaction.h"

#include <QLocale>

// ---- values ----

void TTransactionParams::Add(const TMDFieldItem* param) {
    TTransactionParamItem item;
    item.param = param;
    item.written = WrittenName(param->name);
    item.value = param->defValue;
    items_.push_back(item);
}

// An exact match wins over a case-insensitive one; null when no parameter has the name.
TTransactionParamItem* TTransactionParams::FindParam(const QString& name) {
    for (auto& item : items_)
        if (item.written == name) return &item;
    for (auto& item : items_)
        if (item.written.compare(name, Qt::CaseInsensitive) == 0) return &item;
    return nullptr;
}

void TTransactionParams::SetValue(const QString& name, const QString& text) {
    // A name no parameter has is ignored.
    if (TTransactionParamItem* item = FindParam(name)) item->value = text;
}

void TTransactionParams::SetValue(const QString& name, qint64 value) { SetValue(name, QString::number(value)); }

void TTransactionParams::SetValue(const QString& name, double value) {
    // Shortest exact decimal text, never with an exponent.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    SetValue(name, text);
}

void TTransactionParams::SetValue(const QString& name, const QDateTime& value) { SetValue(name, DateTimeText(value)); }

// ---- texts ----

QString TTransactionParams::ParamsText() const {
    const QString transaction = owner_ ? owner_->Name() : QString();
    QString text;
    // Pieces follow the order of the Add calls; with no owner, the transaction name given to Piece
    // is empty.
    for (const auto& item : items_) text += Piece(*item.param, item.value, item.empty, transaction);
    return text;
}

QString TTransactionParams::ParamsLines() const {
    QStringList lines;
    // Uses the metadata name, not the written one, so a reserved name appears without its quotes.
    for (const auto& item : items_) lines << item.param->name + QLatin1Char('=') + item.value;
    return lines.join(QStringLiteral("\r\n"));
}

// ---- TBasicTransaction ----

TBasicTransaction::TBasicTransaction(TBasicMetaData* metaData, const TMDTransactionItem* item)
    : metaData_(metaData), item_(item), params_(this) {
    if (item_) {
        for (const auto& p : item_->params) params_.Add(p.get());
    }
}

QString TBasicTransaction::Message() const {
    const QString& m = ResultMessage;
    // "(042) Closed" is longer than six characters and has ")" at index 4, so "Closed" is
    // returned; a text of six characters or fewer is returned whole.
    if (m.size() > 6 && m.startsWith(QLatin1Char('(')) && m[4] == QLatin1Char(')')) return m.mid(6);
    return m;
}
