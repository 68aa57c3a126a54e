#include "core/atomic_file.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"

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
    if (!file.commit())
        throw Exception(Format(QStringLiteral("Can not save file \"%s\": %s"), {fileName, file.errorString()}));
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TLatestFileWriter::TLatestFileWriter() : thread_([this] { Run(); }) {}

TLatestFileWriter::~TLatestFileWriter() {
    {
        std::lock_guard lock(mutex_);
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
    cv_.wait(lock, [this] { return !pending_ && !writing_; });
}

void TLatestFileWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return pending_ || stop_; });
        if (!pending_) return;  // stopping with nothing left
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
        cv_.notify_all();
    }
}
