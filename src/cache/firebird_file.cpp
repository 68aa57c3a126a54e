#include "cache/firebird_file.h"

#include "core/exception.h"
#include "core/format.h"

#include <ibase.h>

#include <QFile>

#include <cstring>

namespace {

QString StatusText(const ISC_STATUS* status) {
    char buffer[512];
    QString message;
    const ISC_STATUS* p = status;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!message.isEmpty()) message += QStringLiteral(" - ");
        message += QString::fromLocal8Bit(buffer);
    }
    return message;
}

// The engine says the file's own bytes are wrong: not a database, another on-disk structure,
// a bad page, or a read past its end (a truncated or empty file).
bool ShowsDamage(const ISC_STATUS* status) {
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS type = *p++;
        if (type == isc_arg_cstring) {
            p += 2;
            continue;
        }
        const ISC_STATUS code = *p++;
        if (type != isc_arg_gds) continue;
        switch (code) {
        case isc_bad_db_format:
        case isc_wrong_ods:
        case isc_badodsver:
        case isc_bad_checksum:
        case isc_page_type_err:
        case isc_db_corrupt:
        case isc_bug_check:
        case isc_io_read_err: return true;
        case isc_io_error:
            // Its first argument names the operation that failed.
            if (p[0] == isc_arg_string && std::strcmp(reinterpret_cast<const char*>(p[1]), "read") == 0) return true;
            break;
        default: break;
        }
    }
    return false;
}

TDatabaseCheck Failed(const ISC_STATUS* status) {
    TDatabaseCheck check;
    check.Ok = false;
    check.Damaged = ShowsDamage(status);
    check.Message = StatusText(status);
    return check;
}

}  // namespace

void CreateDatabaseFile(const QString& fileName) {
    if (fileName.contains(QLatin1Char('\''))) {
        throw Exception(Format(QStringLiteral("Invalid database file name \"%s\"."), {fileName}));
    }
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray sql = "CREATE DATABASE '" + QFile::encodeName(fileName) + "' DEFAULT CHARACTER SET UTF8";
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) {
        throw Exception(
            Format(QStringLiteral("Can not create cache data file \"%s\": %s"), {fileName, StatusText(status)}));
    }
    isc_detach_database(status, &db);
    // The cache can always be fetched again: no need to wait for the disk on every commit.
    const char dpb[] = {isc_dpb_version1, isc_dpb_force_write, 1, 0};
    const QByteArray path = QFile::encodeName(fileName);
    db = 0;
    if (!isc_attach_database(status, 0, path.constData(), &db, sizeof dpb, dpb)) isc_detach_database(status, &db);
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TDatabaseCheck CheckDatabaseFile(const QString& fileName) {
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const QByteArray path = QFile::encodeName(fileName);
    if (isc_attach_database(status, 0, path.constData(), &db, 0, nullptr)) return Failed(status);
    // The header and the system tables: what every open and every statement reads first.
    TDatabaseCheck check;
    isc_tr_handle tr = 0;
    static const char kRead[] =
        "EXECUTE BLOCK AS DECLARE n INTEGER; BEGIN "
        "SELECT COUNT(*) FROM RDB$RELATIONS INTO :n; SELECT COUNT(*) FROM RDB$RELATION_FIELDS INTO :n; END";
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr) ||
        isc_dsql_execute_immediate(status, &db, &tr, 0, kRead, 3, nullptr)) {
        check = Failed(status);
    }
    ISC_STATUS_ARRAY ignored{};
    if (tr) isc_rollback_transaction(ignored, &tr);
    isc_detach_database(ignored, &db);
    return check;
}
