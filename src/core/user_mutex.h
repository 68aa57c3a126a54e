#pragma once

// The per-user lock: one terminal per user on this machine.

#include <QString>

#include <memory>

class QLockFile;

class TMutex {
public:
    TMutex();
    ~TMutex();

    // False with LastError set: empty name, a lock already held, or the user already working.
    bool Acquire(const QString& name);
    void Release();
    // True when the lock cannot be taken now.
    bool Exists(const QString& name);
    bool Held() const { return lock_ != nullptr; }
    QString LastError() const { return lastError_; }
    // The last Acquire failed because another holder has the lock.
    bool HeldElsewhere() const { return heldElsewhere_; }

    // The lock file for a lock name, in the local data folder.
    static QString LockFileName(const QString& name);

private:
    std::unique_ptr<QLockFile> lock_;
    QString lastError_;
    bool heldElsewhere_ = false;
};

// Created on first use, freed at program end.
TMutex& UserMutex();
