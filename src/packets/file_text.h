#pragma once

// A file that comes from outside read whole, within limits, as text: refused when it is too
// large, holds a NUL byte or (for line-based files) has too many or too long lines.

#include <QByteArray>
#include <QString>

struct TFileBytes {
    QByteArray Bytes;
    QString Error;  // empty when the file was read
};

// The bytes of the file, checked; `lines` adds the checks of a line-based file.
TFileBytes ReadCheckedFile(const QString& fileName, bool lines);

// UTF-8 text without its byte-order mark; text that is no valid UTF-8 is read as Windows-1251,
// as files from Windows workstations come.
QString DecodeText(const QByteArray& bytes);
// Whether the bytes are valid UTF-8.
bool IsUtf8(const QByteArray& bytes);
