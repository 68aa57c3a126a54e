#include "core/user_mutex.h"

#include "core/app_folders.h"
#include "core/exception.h"
#include "core/translator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString Text(const char* key, const char* text) {
    return GetText(QStringLiteral("Mutex"), QString::fromLatin1(key), QString::fromLatin1(text));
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

bool TMutex::Acquire(const QString& name) {
    lastError_.clear();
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
        auto lock = std::make_unique<QLockFile>(LockFileName(name));
        lock->setStaleLockTime(0);  // a lock is stale only when its process is gone
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            return true;
        }
        if (lock->error() == QLockFile::LockFailedError) {
            lastError_ = Text("AlreadyExists", "User already working");
            heldElsewhere_ = true;
        } else {
            lastError_ = Text("ErrorCode", "Error code:") + QLatin1Char(' ') + QString::number(int(lock->error()));
        }
    } catch (const std::exception& e) {
        lastError_ = Text("ErrorCode", "Error code:") + QLatin1Char(' ') + ExceptionMessage(e);
    }
    return false;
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
