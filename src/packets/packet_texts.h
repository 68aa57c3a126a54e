#pragma once

// The texts the packets show, translated; file names are given without their folder.

#include <QString>

namespace PacketTexts {

QString ClearPacket();
// "Delete %d records?" with the plural of the count.
QString DeletePacket(int count);
QString StatusCaption();
QString SuccessStatus();
QString FailureStatus();

QString WrongFileFormat();
QString ErrorReading(const QString& fileName);
QString NotFound(const QString& fileName);
QString TooLarge(const QString& fileName);
QString TooManyLines(const QString& fileName);
QString TooManyRecords(const QString& fileName);
QString LineTooLong(const QString& fileName, int line);
QString NulByte(const QString& fileName);
// The head of the message listing a file's refused lines.
QString Refused(const QString& fileName);
QString MoreLines(int count);
QString NotANumber(int line, const QString& value, const QString& column);
QString NotADate(int line, const QString& value, const QString& column);
QString PriceDecimals(int line, const QString& value, int decimals, const QString& security);
QString UnknownSecurity(int line, const QString& security);
QString TooWide(int line, const QString& value, const QString& column, int width);
// A line refused with a reason the transaction gives.
QString LineReason(int line, const QString& reason);
QString Unclosed(int line);
QString WriteFailed(const QString& fileName);
// "packet.json" could not be read and was moved to `keptAs`.
QString ModelDamaged(const QString& fileName, const QString& keptAs);
QString SettingsFormatError(const QString& fileName);

}  // namespace PacketTexts
