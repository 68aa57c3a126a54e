#include "meta/transaction.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/translator.h"

#include <QLocale>

namespace {

[[noreturn]] void Refuse(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    throw Exception(Format(GetText(QStringLiteral("Transactions"), QStringLiteral("ValueDoesNotFit"),
                                   QStringLiteral("The value \"%s\" of parameter %s of transaction %s does not fit "
                                                  "its width of %d characters.")),
                           {value, param.name, transaction, param.size}));
}

// An INTEGER value must be whole digits with an optional sign; "1e5" or "1.5"
// would otherwise be padded into a number the server reads differently.
QString WholeNumber(const TMDFieldItem& param, const QString& value, const QString& transaction) {
    const QString text = value.trimmed();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    bool whole = text.isEmpty() || !digits.isEmpty();
    for (const QChar c : digits) whole = whole && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!whole) {
        throw Exception(Format(GetText(QStringLiteral("Transactions"), QStringLiteral("NotWholeNumber"),
                                       QStringLiteral("The value \"%s\" of parameter %s of transaction %s is not a "
                                                      "whole number.")),
                               {value, param.name, transaction}));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

// Zeros on the left up to the width, a leading minus kept in front.
QString PadNumber(const QString& digits, const TMDFieldItem& param, const QString& original,
                  const QString& transaction) {
    const int width = param.size;
    if (digits.size() > width) Refuse(param, original, transaction);
    if (digits.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + digits.mid(1).rightJustified(width - 1, QLatin1Char('0'));
    return digits.rightJustified(width, QLatin1Char('0'));
}

}  // namespace

// ---- values ----

QString TTransactionParams::DateTimeText(const QDateTime& value) {
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QDateTime TTransactionParams::ReadDateTime(const QString& text) {
    const QString t = text.trimmed();
    static const char* formats[] = {"dd.MM.yyyy hh:mm:ss",
                                    "dd.MM.yyyy hh:mm",
                                    "dd.MM.yyyy",
                                    "yyyy-MM-dd hh:mm:ss",
                                    "yyyy-MM-ddThh:mm:ss",
                                    "yyyy-MM-dd",
                                    "yyyyMMdd",
                                    "hh:mm:ss",
                                    "hh:mm"};
    for (const char* f : formats) {
        const QString format = QString::fromLatin1(f);
        if (format.startsWith(QLatin1String("hh"))) {
            const QTime time = QTime::fromString(t, format);
            if (time.isValid()) return QDateTime(QDate(1899, 12, 30), time);
            continue;
        }
        const QDateTime d = QDateTime::fromString(t, format);
        if (d.isValid()) return d;
    }
    return QDateTime();
}

void TTransactionParams::Add(const TMDFieldItem* param) {
    TTransactionParamItem item;
    item.param = param;
    item.value = param->defValue;
    items_.push_back(item);
}

TTransactionParamItem* TTransactionParams::FindParam(const QString& name) {
    for (auto& item : items_)
        if (WrittenName(item.param->name).compare(name, Qt::CaseInsensitive) == 0) return &item;
    return nullptr;
}

void TTransactionParams::SetValue(const QString& name, const QString& text) {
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

QString TTransactionParams::Piece(const TMDFieldItem& param, const QString& value, bool empty,
                                  const QString& transaction) {
    const int width = std::max(0, param.size);
    // Blanks stand for "no value", also in a number's place.
    if (empty || (!value.isEmpty() && value.trimmed().isEmpty())) return QString(width, QLatin1Char(' '));
    const QString type = param.type.trimmed().toUpper();
    if (type == QLatin1String("CHAR")) {
        // Never cut: a shorter text would send another value, a wider one shift every later field.
        QString text = value;
        while (text.size() > width && text.endsWith(QLatin1Char(' '))) text.chop(1);
        if (text.size() > width) Refuse(param, value, transaction);
        return text.leftJustified(width, QLatin1Char(' '));
    }
    if (type == QLatin1String("INTEGER")) {
        return PadNumber(WholeNumber(param, value, transaction), param, value, transaction);
    }
    if (type == QLatin1String("FLOAT")) {
        QString digits = value.trimmed();
        digits.remove(QLatin1Char('.'));
        digits.remove(QLatin1Char(','));
        return PadNumber(digits, param, value, transaction);
    }
    if (type == QLatin1String("FIXED")) {
        QString v = value.trimmed();
        v.replace(QLatin1Char(','), QLatin1Char('.'));
        const int dot = v.indexOf(QLatin1Char('.'));
        const int d = std::max(0, param.decimals);
        QString digits;
        if (dot >= 0) {
            digits = v.left(dot) + v.mid(dot + 1).left(d).leftJustified(d, QLatin1Char('0'));
        } else {
            digits = v + QString(d, QLatin1Char('0'));
        }
        return PadNumber(digits, param, value, transaction);
    }
    if (type == QLatin1String("DATE") || type == QLatin1String("TIME")) {
        if (value.trimmed().isEmpty()) return QString(width, QLatin1Char(' '));  // no date or time given
        const QDateTime d = ReadDateTime(value);
        if (!d.isValid()) {
            throw Exception(Format(GetText(QStringLiteral("Transactions"), QStringLiteral("BadDate"),
                                           QStringLiteral("The value \"%s\" of parameter %s of transaction %s is not a "
                                                          "valid date or time.")),
                                   {value, param.name, transaction}));
        }
        const QString text = type == QLatin1String("DATE") ? d.toString(QStringLiteral("yyyyMMdd"))
                                                           : d.toString(QStringLiteral("hhmmss"));
        if (text.size() > width) Refuse(param, value, transaction);
        return text.rightJustified(width, QLatin1Char('0'));
    }
    return value;
}

QString TTransactionParams::ParamsText() const {
    const QString transaction = owner_ ? owner_->Name() : QString();
    QString text;
    for (const auto& item : items_) text += Piece(*item.param, item.value, item.empty, transaction);
    return text;
}

QString TTransactionParams::ParamsLines() const {
    QStringList lines;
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
    if (m.size() > 6 && m.startsWith(QLatin1Char('(')) && m[4] == QLatin1Char(')')) return m.mid(6);
    return m;
}
