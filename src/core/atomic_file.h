#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file in one step: the data goes to a temporary file in the same
// folder, which is then renamed over the old one. The file is private (0600).
// Raises on failure; the old file is then left as it was.
void WriteFileAtomic(const QString& fileName, const QByteArray& data);

// Renames a file that can not be used to its name with the time before its extension
// ("translog.20261214-101500.json"), beside it, so that a new one can take its place and the
// old one stays for a look; a number follows the time when that name is taken. Logs it as a
// warning with the reason, and returns the new name; raises when the file can not be renamed.
QString MoveAside(const QString& fileName, const QString& reason);

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes a file that changes often, off the calling thread: only the latest text handed over is
// written (each write atomic as above); a failure is logged. Flush waits for what is handed over.
class TLatestFileWriter {
public:
    TLatestFileWriter();
    ~TLatestFileWriter();  // writes what is pending, then ends its thread
    TLatestFileWriter(const TLatestFileWriter&) = delete;
    TLatestFileWriter& operator=(const TLatestFileWriter&) = delete;

    void Write(const QString& fileName, const QByteArray& data);
    void Flush();

private:
    void Run();
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<std::pair<QString, QByteArray>> pending_;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// One piece of file work at a time off the calling thread, for a file too big to write while the
// user waits: Start waits for the piece before it, Wait for the one under way. The work reports
// its own failures (a worker's message waits for the main thread).
class TFileWorker {
public:
    TFileWorker() = default;
    ~TFileWorker();  // waits for the work under way
    TFileWorker(const TFileWorker&) = delete;
    TFileWorker& operator=(const TFileWorker&) = delete;

    void Start(std::function<void()> work);
    void Wait();

private:
    std::thread thread_;
};
