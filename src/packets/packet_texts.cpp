/*
 * Builds the messages the packets show from translated templates. Each function looks up its text
 * by section and key, with a fallback, then fills the placeholders through Format or FormatPlural.
 * File names are cut to their last part, and values quoted from a file are shortened, so messages
 * stay readable with long paths or cells. Most texts sit in the "Packet" section. A few use keys
 * of other sections so their wording matches texts shown elsewhere.
 */
#include "packets/packet_texts.h"

#include "core/format.h"
#include "core/quoted_value.h"
#include "core/translator.h"

#include <QFileInfo>

namespace PacketTexts {

namespace {

// Every key given through this helper belongs to the "Packet" section; the key is read as Latin-1
// and the fallback as UTF-8.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("Packet"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// "C:/data/orders.csv" gives "orders.csv"; an empty name gives an empty string.
QString Short(const QString& fileName) { return QFileInfo(fileName).fileName(); }

// What a file holds, quoted in a message: a long value only in part.
QString Quoted(const QString& value) { return CutLongText(value, 64); }

}  // namespace

QString ClearPacket() {
    return GetText(QStringLiteral("Consts"), QStringLiteral("ClearPacket"), QStringLiteral("Clear packet?"));
}

QString DeletePacket(int count) {
    const QString text = GetText(QStringLiteral("Consts"), QStringLiteral("DeletePacket"),
                                 QStringLiteral("Delete %d %[record;records;records]?"));
    // The count both fills %d and selects among the bracketed forms of the template.
    return FormatPlural(text, {count}, count, count);
}

QString StatusCaption() {
    return GetText(QStringLiteral("Consts"), QStringLiteral("EntryStatusCaption"), QStringLiteral("Status"));
}

QString SuccessStatus() {
    // The status words come from the configuration's enumeration, so they read the same as in the
    // transaction log.
    return GetText(QStringLiteral("config.xml"), QStringLiteral("Enum.TransLogStatus.Y.LongName"),
                   QStringLiteral("Success"));
}

QString FailureStatus() {
    return GetText(QStringLiteral("config.xml"), QStringLiteral("Enum.TransLogStatus.N.LongName"),
                   QStringLiteral("Error"));
}

QString WrongFileFormat() { return Text("WrongFileFormat", "wrong file format"); }

QString ErrorReading(const QString& fileName) {
    return Format(Text("ErrorReading", "error reading %s"), {Short(fileName)});
}

QString NotFound(const QString& fileName) {
    return Format(Text("NotFound", "The file \"%s\" does not exist."), {Short(fileName)});
}

QString TooLarge(const QString& fileName) {
    // The 64 is an argument rather than part of the template, so the translations need not change
    // if the figure does.
    return Format(Text("TooLarge", "The file \"%s\" is larger than %d MiB."), {Short(fileName), 64});
}

QString TooManyLines(const QString& fileName) {
    // The same holds for the line count here and the record count below.
    return Format(Text("TooManyLines", "The file \"%s\" has more than %d lines."), {Short(fileName), 100000});
}

QString TooManyRecords(const QString& fileName) {
    return Format(Text("TooManyRecords", "The file \"%s\" holds more than %d records."), {Short(fileName), 100000});
}

QString LineTooLong(const QString& fileName, int line) {
    // The arguments follow the template's order: line, file, then size.
    return Format(Text("LineTooLong", "Line %d of the file \"%s\" is longer than %d KiB."),
                  {line, Short(fileName), 64});
}

QString NulByte(const QString& fileName) {
    return Format(Text("NulByte", "The file \"%s\" holds a NUL byte: it is not a text file."), {Short(fileName)});
}

QString Refused(const QString& fileName) {
    return Format(Text("Refused", "Nothing was loaded from the file \"%s\":"), {Short(fileName)});
}

QString MoreLines(int count) { return Format(Text("MoreLines", "... and %d more."), {count}); }

QString NotANumber(int line, const QString& value, const QString& column) {
    // Both the value and the column name are shortened, since either may be long text taken from
    // the file.
    return Format(Text("NotANumber", "Line %d: the value \"%s\" of %s is not a number."),
                  {line, Quoted(value), Quoted(column)});
}

QString NotADate(int line, const QString& value, const QString& column) {
    return Format(Text("NotADate", "Line %d: the value \"%s\" of %s is neither a date nor a day count."),
                  {line, Quoted(value), Quoted(column)});
}

QString PriceDecimals(int line, const QString& value, int decimals, const QString& security) {
    // decimals is the security's count, given as a number; the price text is quoted as read.
    return Format(Text("PriceDecimals", "Line %d: the price \"%s\" has more than the %d decimals of %s."),
                  {line, Quoted(value), decimals, Quoted(security)});
}

QString UnknownSecurity(int line, const QString& security) {
    return Format(Text("UnknownSecurity", "Line %d: the security \"%s\" is unknown."), {line, Quoted(security)});
}

QString TooWide(int line, const QString& value, const QString& column, int width) {
    return Format(Text("TooWide", "Line %d: the value \"%s\" of %s is wider than %d characters."),
                  {line, Quoted(value), Quoted(column), width});
}

QString LineReason(int line, const QString& reason) {
    // The reason is inserted whole, not shortened.
    return Format(Text("LineReason", "Line %d: %s"), {line, reason});
}

QString Unclosed(int line) { return Format(Text("Unclosed", "Line %d: a quoted value is not closed."), {line}); }

QString WriteFailed(const QString& fileName) {
    return Format(Text("WriteFailed", "The file \"%s\" could not be written."), {Short(fileName)});
}

QString ModelDamaged(const QString& fileName, const QString& keptAs) {
    return Format(Text("ModelDamaged",
                       "The packets could not be read from \"%s\". The file was kept as \"%s\"; the packets start "
                       "empty."),
                  {Short(fileName), Short(keptAs)});
}

QString SettingsFormatError(const QString& fileName) {
    // Unlike the other file messages, this one keeps the full path. When there is no translation,
    // its fallback text is used exactly as written.
    return Format(GetText(QStringLiteral("PacketSettings"), QStringLiteral("FormatError"),
                          QStringLiteral("Ошибочный формат файла настроек пользователя \"%s\".")),
                  {fileName});
}

}  // namespace PacketTexts
