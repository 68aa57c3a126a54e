/*
 * Reads a file that comes from outside into memory under fixed limits and turns its bytes into
 * text. ReadCheckedFile applies its checks in order: existence, open, size, read error, NUL byte,
 * then the line checks. On any failure it returns empty bytes together with the message.
 * DecodeText tries UTF-8 and falls back to a built-in Windows-1251 mapping.
 */
#include "packets/file_text.h"

#include "packets/packet_file.h"
#include "packets/packet_texts.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>

namespace {

// The checks of a line-based file; empty when it passes.
QString CheckLines(const QByteArray& bytes, const QString& fileName) {
    // Each line ends at the next '\n', which does not count toward its length, so a '\r' before it
    // does count. A final newline adds no empty line: "a\nb\n" gives two lines. Each line is
    // counted before its length is checked.
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    int line = 0;
    while (start < size) {
        const void* found = std::memchr(data + start, '\n', static_cast<size_t>(size - start));
        const qsizetype end = found ? static_cast<const char*>(found) - data : size;
        if (++line > PacketFileMaxLines) return PacketTexts::TooManyLines(fileName);
        if (end - start > PacketFileMaxLineBytes) return PacketTexts::LineTooLong(fileName, line);
        start = end + 1;
    }
    return QString();
}

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are А to я.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Bytes below 0x80 stay as they are, and 0x80 to 0xBF go through the table. From 0xC0 upward a
// byte maps to 0x0410 plus its offset, so 0xC5 gives 0x0415. Each byte gives exactly one
// character.
QString FromCp1251(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80)
            *out++ = QChar(b);
        else if (b < 0xC0)
            *out++ = QChar(kCp1251High[b - 0x80]);
        else
            *out++ = QChar(static_cast<char16_t>(0x0410 + (b - 0xC0)));
    }
    return text;
}

}  // namespace

TFileBytes ReadCheckedFile(const QString& fileName, bool lines) {
    TFileBytes result;
    QFile file(fileName);
    if (!file.exists()) {
        result.Error = PacketTexts::NotFound(fileName);
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = PacketTexts::ErrorReading(fileName);
        return result;
    }
    // Read one byte past the limit: a file that grows meanwhile is caught as well.
    result.Bytes = file.read(PacketFileMaxBytes + 1);
    if (result.Bytes.size() > PacketFileMaxBytes) {
        result.Bytes.clear();
        result.Error = PacketTexts::TooLarge(fileName);
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.Bytes.clear();
        result.Error = PacketTexts::ErrorReading(fileName);
        return result;
    }
    if (result.Bytes.contains('\0'))
        result.Error = PacketTexts::NulByte(fileName);
    else if (lines)
        result.Error = CheckLines(result.Bytes, fileName);
    // Any failure clears the bytes, so bytes and an error never come back together.
    if (!result.Error.isEmpty()) result.Bytes.clear();
    return result;
}

bool IsUtf8(const QByteArray& bytes) {
    // Decodes the whole array without state: an invalid or cut-off sequence anywhere makes the
    // result false, and empty input counts as UTF-8.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

QString DecodeText(const QByteArray& bytes) {
    // The mark is removed before either decoding, so it never shows up as characters. If any part
    // is not valid UTF-8, the whole body is read as Windows-1251, never a mix of the two.
    const QByteArray bom("\xEF\xBB\xBF", 3);
    const QByteArray body = bytes.startsWith(bom) ? bytes.mid(3) : bytes;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    return decoder.hasError() ? FromCp1251(body) : text;
}
