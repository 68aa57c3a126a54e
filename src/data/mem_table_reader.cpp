/*
 * Turns the server's record strings into memory-table rows. Each record is split on a separator
 * character into pieces. The first two digits of a piece give the field's position in the table's
 * metadata, and the rest is the value, converted by the field's data type. MakeMemTable fetches
 * the records for the current session and hands them to FillMemTable. FillMemTable clears the
 * table only after the metadata is found; an exception while filling is logged and shown, and the
 * row being filled is dropped.
 */
#include "data/mem_table_reader.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "net/user_client.h"

#include <QTime>

namespace {

const QChar kFieldSeparator(127);

// The two-digit field number a piece starts with, or -1.
int PieceIndex(const QString& piece) {
    // Both of the first two characters must be digits: "05abc" gives 5 and "5abc" gives -1. Field
    // positions therefore run from 0 to 99.
    if (piece.size() < 2 || !piece.at(0).isDigit() || !piece.at(1).isDigit()) return -1;
    return piece.left(2).toInt();
}

// Dates come as "yyyy-mm-dd"; TIME fields, declared as DATETIME too, as "hh:nn:ss".
QDateTime DateTimeOf(const QString& value) {
    // Anything that neither form parses becomes an invalid date-time, and that is what the field
    // receives.
    const QDateTime dateTime = ParseServerDateTime(value);
    if (dateTime.isValid()) return dateTime;
    const QTime time = QTime::fromString(value, QStringLiteral("hh:mm:ss"));
    if (time.isValid()) return QDateTime(QDate(1899, 12, 30), time);  // day count 0 plus the time
    return QDateTime();
}

void SetValue(TMemField& field, const QString& value) {
    // The exact text "null" always makes the field null, whatever the field's type.
    if (value == QLatin1String("null")) {
        field.SetNull(true);
        return;
    }
    switch (field.DataType()) {
    case mftInteger:
        field.SetAsInteger(value.toInt());  // 0 when not a number
        break;
    case mftInt64: field.SetAsInt64(value.toLongLong()); break;
    case mftDouble:
        field.SetAsDouble(value.toDouble());  // "." whatever the system's settings
        break;
    case mftDateTime: field.SetAsDateTime(DateTimeOf(value)); break;
    case mftChar:
        // Only the first character is kept. An empty value, as from the piece "05", leaves the
        // field unchanged.
        if (!value.isEmpty()) field.SetAsChar(value.at(0));
        break;
    case mftString:
    case mftText: field.SetAsString(value); break;
    default: break;  // kinds the server does not send
    }
}

}  // namespace

bool FillMemTable(const TBasicMetaData* meta, const QString& tableName, const QStringList& records, TMemTable& table) {
    const TMDTableItem* md = meta ? meta->FindTable(tableName) : nullptr;
    if (!md) {
        Log(Format(QStringLiteral("TTradeData.MakeMemTable ParseResponse MDTableItem with name \"%s\" not found"),
                   {tableName}),
            llError);
        return false;
    }
    // complete turns false when a piece has no field number. The row is still kept and the next
    // piece is read.
    bool complete = true;
    bool filling = false;  // a row is appended and not yet filled
    try {
        table.Clear();
        for (const QString& record : records) {
            // The server marks an empty table with an empty record.
            if (record.trimmed().isEmpty()) continue;
            QStringList pieces;
            // Pieces are trimmed and empty ones dropped, so doubled separators or separators at
            // the ends add no pieces.
            for (const QString& piece : record.split(kFieldSeparator)) {
                const QString trimmed = piece.trimmed();
                if (!trimmed.isEmpty()) pieces << trimmed;
            }
            // A record with fewer than two pieces ends the whole parse with false, and the rows
            // appended before it stay.
            if (pieces.size() < 2) {
                Log(QStringLiteral("TTradeData.MakeMemTable ParseResponse error: wrong records params"), llError);
                return false;
            }
            table.Append();
            // filling marks the appended row as unfinished, so the catch deletes it when a field
            // throws.
            filling = true;
            for (const QString& piece : pieces) {
                const int index = PieceIndex(piece);
                if (index < 0) {
                    Log(Format(QStringLiteral("TTradeData.MakeMemTable ParseResponse error: index < 0 at value=\"%s\""),
                               {piece}),
                        llError);
                    complete = false;
                    continue;
                }
                // An index past the metadata's fields throws, and the row being filled is then
                // removed.
                if (index >= md->fields.Count()) {
                    throw Exception(Format(QStringLiteral("Field index %d is out of the %d fields of table \"%s\"."),
                                           {index, md->fields.Count(), md->name}));
                }
                // The field is found under the metadata field's written name, so the caller must
                // declare the memory fields under those names.
                TMemField* field = table.FieldByName(WrittenName(md->fields.At(index)->name));
                // mid(2) drops the two-digit number: "03ABC" sets field 3 from "ABC".
                SetValue(*field, piece.mid(2));
            }
            filling = false;
        }
        return complete;
    } catch (const std::exception& e) {
        // A half-filled row would pass for the server's: drop it.
        if (filling && table.RecNo() > 0) table.Delete();
        LogError(QStringLiteral("TTradeData.MakeMemTable error"), e);
        ShowError(QStringLiteral("TTradeData.MakeMemTable error: ") + ExceptionMessage(e));
        return false;
    }
}

bool MakeMemTable(const QString& tableName, const QString& params, TMemTable& table) {
    // Without a client or a user nothing is requested, and the table keeps its records.
    if (!UserClient || !User) return false;
    QStringList records;
    if (!UserClient->LoadTableRecords(User->SessionId(), tableName, params, records)) return false;
    // MetaData may be null. FillMemTable then logs and returns false before the table is cleared.
    return FillMemTable(MetaData, tableName, records, table);
}
