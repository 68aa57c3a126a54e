/*
 * Points XDG_DATA_HOME and XDG_CACHE_HOME at the data and cache folders of a temporary folder. The
 * destructor restores the old values and unsets any variable that had not been set. The file also
 * has whole-file read and write helpers, an event-pumping wait and a permission-bit reader.
 */
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

TTempHome::TTempHome() : oldData_(qgetenv("XDG_DATA_HOME")), oldCache_(qgetenv("XDG_CACHE_HOME")) {
    QDir().mkpath(DataHome());
    QDir().mkpath(CacheHome());
    qputenv("XDG_DATA_HOME", DataHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", CacheHome().toLocal8Bit());
}

TTempHome::~TTempHome() {
    if (oldData_.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData_);
    if (oldCache_.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache_);
}

QByteArray ReadFileBytes(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFileBytes(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so a condition that already holds returns true
    // even with a zero timeout. Each round processes events for up to 20 ms and then sleeps 1 ms.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

#include <sys/stat.h>

unsigned FileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    // The mask keeps the permission bits plus setuid, setgid and sticky. A path that stat cannot
    // read gives 0.
    return st.st_mode & 07777;
}
