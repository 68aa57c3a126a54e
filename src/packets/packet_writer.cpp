/*
 * Writes a packet in two forms. The ".pkt" form is a JSON document holding the transaction name
 * plus the records as their DoSave gives them. The ".csv" form is semicolon-separated text. For
 * CSV, each column name is resolved to a field once. Every record is then visited by moving the
 * record set's current position, with prices scaled by the security's decimals, and the earlier
 * position is put back at the end.
 */
#include "packets/packet_writer.h"

#include "core/exception.h"
#include "core/json.h"
#include "data/classifier.h"
#include "memtable/memory_table.h"
#include "packets/packet.h"
#include "packets/packet_csv.h"
#include "tables/param_set.h"

#include <QLocale>

#include <vector>

TJson PacketElement(const TPacket& packet) {
    // Checked before anything is built, so no element without a name is produced.
    if (packet.TableName().isEmpty()) throw Exception(QStringLiteral("no name of ParamSet"));
    TJson element = TJson::object();
    element["Name"] = ToStd(packet.TableName());
    packet.Records().DoSave(element);
    return element;
}

QByteArray PacketFileText(const TPacket& packet) {
    TJson json = TJson::object();
    json["DialogParams"] = TJson::array({PacketElement(packet)});
    // Indented by two spaces and ended with a newline.
    return QByteArray::fromStdString(json.dump(2) + '\n');
}

namespace {

// The field a file column names: the one in double quotes first, so VALUE is the deal's "VALUE".
TMemField* ColumnField(const TBaseParamSet& records, const QString& column) {
    if (column.isEmpty()) return nullptr;
    // The quoted name is tried first, then the plain one; an empty column gives no field.
    if (TMemField* quoted = records.FindField(QLatin1Char('"') + column + QLatin1Char('"'))) return quoted;
    return records.FindField(column);
}

// The price decimals of the current record's security; the record's own when the security is
// not listed.
int PriceDecimals(const TBaseParamSet& records) {
    const QString code = records.Text(QStringLiteral("SECCODE"));
    // A listed security's decimals win over the record's PRICEDECIMALS; with neither, 0.
    if (const TSecurity* s = Classifier && !code.isEmpty() ? Classifier->Securities().Find(code) : nullptr)
        return s->Decimals();
    const TMemField* own = records.FindField(QStringLiteral("PRICEDECIMALS"));
    return own && !own->IsNull() ? own->AsInteger() : 0;
}

QString ValueText(const TMemField& field, const QString& point) {
    QString text = field.DisplayText();
    // Only floating-point fields get the locale's separator, so under a comma locale "12.5"
    // becomes "12,5".
    if (field.DataType() == mftDouble || field.DataType() == mftSingle) text.replace(QLatin1Char('.'), point);
    return text;
}

}  // namespace

QByteArray PacketCsvText(const TPacket& packet) {
    const QString point = QLocale().decimalPoint();
    TBaseParamSet& records = packet.Records();
    // Lists that end with ";" give a last, empty name: its field is missing, so a ";" is written.
    const QStringList columns = packet.CsvColumns().split(QLatin1Char(';'));
    std::vector<TMemField*> fields;
    for (const QString& column : columns) fields.push_back(ColumnField(records, column));
    QString header = packet.CsvColumns();
    // With columns "A;B;" the header is "A;B" and each row reads "a;b;;". B adds its own
    // separator, then the missing last field writes one more.
    if (header.endsWith(QLatin1Char(';'))) header.chop(1);
    QString text = header + QStringLiteral("\r\n");
    const int saved = records.RecNo();
    // Records are numbered from 1.
    for (int r = 1; r <= records.RecordCount(); ++r) {
        records.SetRecNo(r);
        const int decimals = PriceDecimals(records);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            TMemField* field = fields[static_cast<size_t>(i)];
            if (!field) {
                text += QLatin1Char(';');
                continue;
            }
            if (columns[i].compare(QLatin1String("PRICE"), Qt::CaseInsensitive) == 0) {
                // PRICE holds whole price units, and a null price is written as 0 scaled to the
                // decimals.
                const qint64 units = field->IsNull() ? 0 : field->AsVariant().toLongLong();
                text += PacketCsv::ScaledText(units, decimals, point);
            } else {
                text += PacketCsv::Field(ValueText(*field, point));
            }
            if (i + 1 < columns.size()) text += QLatin1Char(';');
        }
        text += QStringLiteral("\r\n");
    }
    // The position is restored only when there were records and one was current before.
    if (records.RecordCount() > 0 && saved > 0) records.SetRecNo(saved);
    return text.toUtf8();
}
