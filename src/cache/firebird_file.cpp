#include "cache/firebird_file.h"

#include "core/exception.h"
#include "core/format.h"

#include <ibase.h>

#include <QFile>

void CreateDatabaseFile(const QString& fileName) {
    if (fileName.contains(QLatin1Char('\''))) {
        throw Exception(Format(QStringLiteral("Invalid database file name \"%s\"."), {fileName}));
    }
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray sql = "CREATE DATABASE '" + QFile::encodeName(fileName) + "' DEFAULT CHARACTER SET UTF8";
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) {
        char buffer[512];
        QString message;
        const ISC_STATUS* p = status;
        while (fb_interpret(buffer, sizeof buffer, &p)) {
            if (!message.isEmpty()) message += QStringLiteral(" - ");
            message += QString::fromLocal8Bit(buffer);
        }
        throw Exception(Format(QStringLiteral("Can not create cache data file \"%s\": %s"), {fileName, message}));
    }
    isc_detach_database(status, &db);
    // The cache can always be fetched again: no need to wait for the disk on every commit.
    const char dpb[] = {isc_dpb_version1, isc_dpb_force_write, 1, 0};
    const QByteArray path = QFile::encodeName(fileName);
    db = 0;
    if (!isc_attach_database(status, 0, path.constData(), &db, sizeof dpb, dpb)) isc_detach_database(status, &db);
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
