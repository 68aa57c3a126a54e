#pragma once

// The per-user lock: one terminal per user on this machine.

#include <QString>

#include <memory>

class QLockFile;

class TMutex {
public:
    TMutex();
    ~TMutex();

    // False with LastError set: empty name, a lock already held, or the user already working
    // (here, or on the host that OtherHost names). A lock file that names nobody (empty, or not
    // readable as a lock) is what a power cut leaves: it is taken.
    bool Acquire(const QString& name);
    // After an Acquire refused for another host: takes the lock from that host. Only for when the
    // terminal there has ended; a holder that still has the file locked keeps it.
    bool TakeOver(const QString& name);
    void Release();
    // True when the lock cannot be taken now.
    bool Exists(const QString& name);
    bool Held() const { return lock_ != nullptr; }
    QString LastError() const { return lastError_; }
    // The last Acquire failed because another holder has the lock.
    bool HeldElsewhere() const { return heldElsewhere_; }
    // The host named by the lock that refused the last Acquire, when it is not this one.
    QString OtherHost() const { return otherHost_; }

    // The lock file for a lock name, in the local data folder.
    static QString LockFileName(const QString& name);

private:
    bool TryLock(QLockFile& lock);
    std::unique_ptr<QLockFile> lock_;
    QString lastError_;
    QString otherHost_;
    bool heldElsewhere_ = false;
};

// Created on first use, freed at program end.
TMutex& UserMutex();
