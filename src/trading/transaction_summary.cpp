/*
 * Builds a few words that identify a logged transaction, using its NAME=value lines, the metadata
 * for captions, and the classifier for a security's decimals. The lines are parsed once into a
 * map. Side, security, lots and price are taken from it in that fixed order, then every non-zero
 * number field, and the words are joined with blanks.
 */
#include "trading/transaction_summary.h"

#include "data/classifier.h"
#include "meta/metadata.h"
#include "trading/confirmation_model.h"

#include <QHash>
#include <QStringList>

namespace {

// Splits on '\n' and skips a line with no '=' or with '=' first. An empty value is dropped, and
// the name is trimmed and upper-cased. A repeated name keeps its last value, because insert
// replaces the earlier one.
QHash<QString, QString> ValuesOf(const QString& paramLines) {
    QHash<QString, QString> values;
    for (const QString& line : paramLines.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString value = line.mid(eq + 1).trimmed();
        if (!value.isEmpty()) values.insert(line.left(eq).trimmed().toUpper(), value);
    }
    return values;
}

// The enumeration's caption of a value, as the metadata describes the parameter.
QString Caption(const TMDTransactionItem* meta, const QString& param, const QString& value) {
    // The raw value comes back when the parameter, its enumeration type or MetaData is missing, or
    // when GetConstCaption gives an empty caption.
    const TMDFieldItem* field = meta ? meta->params.Find(param) : nullptr;
    if (!field || field->enumType.trimmed().isEmpty() || !MetaData) return value;
    const QString caption = MetaData->GetConstCaption(field->enumType.trimmed(), value);
    return caption.isEmpty() ? value : caption;
}

// A whole number without the zeros the fixed width put before it; anything else as it is.
QString Whole(const QString& value) {
    // "0000000003" gives "3", while "12.5" and "" fail the conversion and come back unchanged.
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok ? QString::number(n) : value;
}

}  // namespace

QString TransactionCaption(const QString& tranName) {
    const TMDTransactionItem* meta = MetaData ? MetaData->FindTransaction(tranName) : nullptr;
    // Both the caption and the fallback name are trimmed; a blank caption counts as none.
    return meta && !meta->caption.trimmed().isEmpty() ? meta->caption.trimmed() : tranName.trimmed();
}

QString TransactionSummary(const QString& tranName, const QString& paramLines) {
    const QHash<QString, QString> values = ValuesOf(paramLines);
    const TMDTransactionItem* meta = MetaData ? MetaData->FindTransaction(tranName) : nullptr;
    QStringList words;
    // Only "B" or "S" add a side word; any other value, a blank included, adds none.
    const QString side = values.value(QStringLiteral("BUYSELL"));
    if (side == QLatin1String("B") || side == QLatin1String("S"))
        words << Caption(meta, QStringLiteral("BUYSELL"), side);
    const QString security = values.value(QStringLiteral("SECCODE"));
    if (!security.isEmpty()) words << security;
    const QString lots = values.value(QStringLiteral("QUANTITY"));
    if (!lots.isEmpty()) words << Whole(lots);
    // A price of whole units of the security's decimals; none for a market order.
    const QString price = values.value(QStringLiteral("PRICE"));
    bool whole = false;
    // For example, "400" is whole and non-zero, so "@" and UnitsText(400, decimals) follow, using
    // 0 decimals when the security is not in the classifier. "0" adds nothing, an empty price
    // fails the conversion and adds nothing, and "12.5" goes out as it stands.
    const qint64 units = price.toLongLong(&whole);
    if (whole && units != 0) {
        const TSecurity* s = Classifier && !security.isEmpty() ? Classifier->Securities().Find(security) : nullptr;
        words << QStringLiteral("@") << TConfirmationModel::UnitsText(units, s ? s->Decimals() : 0);
    } else if (!whole && !price.isEmpty()) {
        words << QStringLiteral("@") << price;
    }
    // Each field adds "#" and its number without leading zeros, so "0001000123" adds "#1000123"; a
    // missing or zero field adds nothing.
    for (const char* number : {"ORDERNO", "QUOTENO", "DEALNO", "REPORTNO", "TRADENO"}) {
        const QString value = Whole(values.value(QString::fromLatin1(number)));
        if (!value.isEmpty() && value != QLatin1String("0")) words << QLatin1Char('#') + value;
    }
    return words.join(QLatin1Char(' '));
}
