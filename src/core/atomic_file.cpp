#include "core/atomic_file.h"

#include "core/exception.h"
#include "core/format.h"

#include <QFile>
#include <QSaveFile>

void WriteFileAtomic(const QString& fileName, const QByteArray& data) {
    QSaveFile file(fileName);
    auto fail = [&](const QString& what) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Exception(Format(QStringLiteral("Can not %s file \"%s\": %s"), {what, fileName, reason}));
    };
    if (!file.open(QIODevice::WriteOnly)) fail(QStringLiteral("create"));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) fail(QStringLiteral("write"));
    if (!file.commit()) throw Exception(Format(QStringLiteral("Can not save file \"%s\": %s"), {fileName, file.errorString()}));
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
