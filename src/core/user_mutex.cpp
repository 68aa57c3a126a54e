#include "core/user_mutex.h"

#include "core/app_folders.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/translator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

QString Text(const char* key, const char* text) {
    return GetText(QStringLiteral("Mutex"), QString::fromLatin1(key), QString::fromLatin1(text));
}

// Who a lock file names: its lines are the process, the program, the host name, the machine's
// id and its boot id (the last two only from newer writers).
struct TLockHolder {
    bool Readable = false;
    QString Host;
    QByteArray HostId;
};

TLockHolder ReadHolder(const QString& fileName) {
    TLockHolder holder;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return holder;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool numeric = false;
    const qint64 pid = lines.value(0).toLongLong(&numeric);
    holder.Readable = numeric && pid > 0;
    holder.Host = QString::fromUtf8(lines.value(2));
    holder.HostId = lines.value(3);
    return holder;
}

// As the lock file's own rules decide it: the machine's id when both sides know one, else the
// host name.
bool OnThisHost(const TLockHolder& holder) {
    const QByteArray ourId = QSysInfo::machineUniqueId();
    if (!holder.HostId.isEmpty() && !ourId.isEmpty()) return holder.HostId == ourId;
    return holder.Host.isEmpty() || holder.Host == QSysInfo::machineHostName();
}

}  // namespace

TMutex::TMutex() = default;
TMutex::~TMutex() { Release(); }

QString TMutex::LockFileName(const QString& name) {
    const QString folder = AppFolders ? AppFolders->Folder(TAppFolders::fLocal) : TAppFolders::LocalFolder();
    ForcePrivateDirectories(folder);
    // The name may hold any characters; the file is named by its digest.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return folder + QStringLiteral("/") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

bool TMutex::TryLock(QLockFile& lock) {
    if (lock.tryLock(0)) return true;
    if (lock.error() == QLockFile::LockFailedError) {
        lastError_ = Text("AlreadyExists", "User already working");
        heldElsewhere_ = true;
    } else {
        lastError_ = Text("ErrorCode", "Error code:") + QLatin1Char(' ') + QString::number(int(lock.error()));
    }
    return false;
}

bool TMutex::Acquire(const QString& name) {
    lastError_.clear();
    otherHost_.clear();
    heldElsewhere_ = false;
    if (name.isEmpty()) {
        lastError_ = Text("EmptyMutex", "Empty application name");
        return false;
    }
    if (lock_) {
        lastError_ = Text("MutexNotStopped", "Previous application not stopped");
        return false;
    }
    try {
        const QString fileName = LockFileName(name);
        auto lock = std::make_unique<QLockFile>(fileName);
        lock->setStaleLockTime(0);  // a lock is stale only when its process is gone
        bool locked = TryLock(*lock);
        if (!locked && heldElsewhere_) {
            const TLockHolder holder = ReadHolder(fileName);
            if (!holder.Readable) {
                // Names nobody: stale, unless a live holder still has the file locked (it is
                // only now writing its name), which the removal leaves alone.
                if (lock->removeStaleLockFile()) {
                    Log(Format(QStringLiteral("Mutex: the lock file \"%s\" named no holder; it was taken as stale."),
                               {fileName}),
                        llWarning);
                    heldElsewhere_ = false;
                    lastError_.clear();
                    locked = TryLock(*lock);
                }
            } else if (!OnThisHost(holder)) {
                otherHost_ = holder.Host.isEmpty() ? QString::fromLatin1(holder.HostId) : holder.Host;
                lastError_ = Format(Text("OtherHost", "User already working on host %s (lock file \"%s\")"),
                                    {otherHost_, fileName});
            }
        }
        if (!locked) return false;
        lock_ = std::move(lock);
        return true;
    } catch (const std::exception& e) {
        lastError_ = Text("ErrorCode", "Error code:") + QLatin1Char(' ') + ExceptionMessage(e);
    }
    return false;
}

bool TMutex::TakeOver(const QString& name) {
    if (lock_ || name.isEmpty()) return Acquire(name);
    const QString fileName = LockFileName(name);
    const TLockHolder holder = ReadHolder(fileName);
    QLockFile lock(fileName);
    if (QFile::exists(fileName) && !lock.removeStaleLockFile()) return Acquire(name);
    Log(Format(QStringLiteral("Mutex: the lock file \"%s\" of host %s was taken over."), {fileName, holder.Host}),
        llWarning);
    return Acquire(name);
}

void TMutex::Release() {
    if (!lock_) return;
    lock_->unlock();
    lock_.reset();
}

bool TMutex::Exists(const QString& name) {
    if (!Acquire(name)) return true;
    Release();
    return false;
}

TMutex& UserMutex() {
    static TMutex mutex;
    return mutex;
}
