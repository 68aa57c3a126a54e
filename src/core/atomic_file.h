#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file in one step: the data goes to a temporary file in the same
// folder, which is then renamed over the old one. The file is private (0600).
// Raises on failure; the old file is then left as it was.
void WriteFileAtomic(const QString& fileName, const QByteArray& data);
