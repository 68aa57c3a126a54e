/*
 * File helpers: an atomic private write, moving an unusable file aside, and two background
 * workers. TLatestFileWriter shares one pending slot, guarded by a mutex, between callers and its
 * thread. Write overwrites the slot, so a text not yet taken is replaced by the newer one, and Run
 * writes outside the lock. TFileWorker runs one job per thread and joins the previous thread
 * first.
 */
#include "core/atomic_file.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void WriteFileAtomic(const QString& fileName, const QByteArray& data) {
    QSaveFile file(fileName);
    auto fail = [&](const QString& what) {
        // The reason is read before cancelWriting, which discards the temporary file and leaves
        // the old file as it was.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Exception(Format(QStringLiteral("Can not %s file \"%s\": %s"), {what, fileName, reason}));
    };
    if (!file.open(QIODevice::WriteOnly)) fail(QStringLiteral("create"));
    // Set on the temporary file before any data goes in, and again on the final name after commit.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) fail(QStringLiteral("write"));
    if (!file.commit())
        throw Exception(Format(QStringLiteral("Can not save file \"%s\": %s"), {fileName, file.errorString()}));
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString MoveAside(const QString& fileName, const QString& reason) {
    const QFileInfo info(fileName);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString aside = stem + suffix;
    // When the timestamped name is taken, "-2", "-3", … are tried after the time, before the
    // suffix.
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = stem + QLatin1Char('-') + QString::number(n) + suffix;
    QFile file(fileName);
    if (!file.rename(aside)) {
        throw Exception(Format(QStringLiteral("Can not move file \"%s\" aside: %s"), {fileName, file.errorString()}));
    }
    Log(Format(QStringLiteral("%s The file \"%s\" was moved aside to \"%s\"."), {reason, fileName, aside}), llWarning);
    return aside;
}

// thread_ is the last member, so the mutex, condition and flags exist before Run starts.
TLatestFileWriter::TLatestFileWriter() : thread_([this] { Run(); }) {}

TLatestFileWriter::~TLatestFileWriter() {
    {
        std::lock_guard lock(mutex_);
        // Run returns only once nothing is pending, so a write handed over before stop is still
        // made.
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void TLatestFileWriter::Write(const QString& fileName, const QByteArray& data) {
    {
        std::lock_guard lock(mutex_);
        pending_.emplace(fileName, data);
    }
    cv_.notify_all();
}

void TLatestFileWriter::Flush() {
    std::unique_lock lock(mutex_);
    // Waits both for the slot to empty and for the write in hand to finish; Writes from other
    // threads during the wait extend it.
    cv_.wait(lock, [this] { return !pending_ && !writing_; });
}

void TLatestFileWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return pending_ || stop_; });
        // A pending item wins over stop.
        if (!pending_) return;  // stopping with nothing left
        // The item is taken and the slot cleared under the lock. A Write arriving during the file
        // write therefore refills the slot and is written on the next round.
        auto [fileName, data] = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        try {
            WriteFileAtomic(fileName, data);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("LatestFileWriter.Write error"), e);
        }
        lock.lock();
        writing_ = false;
        // Flush and Run wait on the same condition, so every waiter is woken and rechecks its own
        // predicate.
        cv_.notify_all();
    }
}

TFileWorker::~TFileWorker() { Wait(); }

void TFileWorker::Start(std::function<void()> work) {
    // Assigning to a thread that is still joinable would terminate the program, so the previous
    // work is joined first.
    Wait();
    thread_ = std::thread([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            LogError(QStringLiteral("FileWorker error"), e);
        }
    });
}

void TFileWorker::Wait() {
    if (thread_.joinable()) thread_.join();
}
