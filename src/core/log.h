#pragma once

// The debug log: lines are queued from any thread and written on the main
// thread, one file open and close per line.

#include "core/fifo.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

enum TLogLevel : uint8_t {
    llNone = 0,  // the text alone, without time or level
    llError = 1,
    llInfo = 2,
    llWarning = 3,
    llDebug = 4,
    llDebug2 = 5,
    llDebug3 = 6,
};

// Source number meaning "the calling thread": 0 on the main thread, the worker's number elsewhere.
constexpr int32_t LogSourceAuto = -1;

class TLogMessage : public TQueueItem {
public:
    QString Text;
    QDateTime Time;
    TLogLevel Level = llNone;
    int32_t Source = 0;
};

class TLogWriter : public TFifo {
public:
    TLogWriter();
    ~TLogWriter() override;

    TLogLevel Level() const { return level_.load(); }
    void SetLevel(TLogLevel level) { level_.store(level); }
    QString FileName() const;
    void SetFileName(const QString& fileName);
    // Lines that could not be written since the last successful write.
    int LostLines() const { return lost_.load(); }
    // Lines that never reached the queue; the file tells of them with the lost ones.
    void CountLost(int lines) { lost_ += lines; }

    // One line as the file holds it (without the line break).
    static QString FormatLine(const TLogMessage& message);
    // Appends one line; false when the file could not be written.
    bool WriteMessage(const TLogMessage& message);
    // A step of the writer failed: the line it held counts as lost, and the error goes
    // straight to the file (through the queue it would land behind the failing step).
    void WriteStepError(const QString& text);

    // Tests only: called on each line before it is written; may raise, or free the writer.
    std::function<void(const TLogMessage&)> TestHook;

private:
    // The file opened for appending, never through a symbolic link: a link found there is moved
    // aside, and `note` tells of it. -1 when the file cannot be opened.
    static int OpenFile(const QString& fileName, QString& note);
    bool AppendLine(const QString& fileName, const QByteArray& line);
    std::atomic<TLogLevel> level_{llWarning};
    mutable std::mutex fileNameLock_;
    QString fileName_;
    std::atomic<int> lost_{0};
};

class TLogWriteThread : public TFifoHandleThread {
public:
    TLogWriteThread(TFifo* writer, TBaseQueue* queue, TSemaphore* semaphore)
        : TFifoHandleThread(queue, semaphore), writer_(static_cast<TLogWriter*>(writer)) {}

protected:
    void InitHandler() override { WaitTimeout = 100; }
    void ProcessItem() override;
    void StepFailed(const std::exception& error) override;
    void DropQueued() override;

private:
    TLogWriter* writer_;
};

// Global log operations; safe from any thread.
void OpenLog();
void CloseLog();
void SetLogLevel(TLogLevel level);
// Points the log at another file (creates the writer if needed).
void SetLogFileName(const QString& fileName);
TLogLevel LogLevel();
QString LogFileName();
// Whether a writer exists (lines logged before that are discarded).
bool LogIsOpen();
// The longest text a log line holds: a longer one (a whole table's answer, a value pasted by
// mistake) is cut there, with a note of how much was left out.
constexpr int kLogLineLimit = 8192;
QString LogLineText(const QString& text);
void Log(const QString& text, TLogLevel level = llInfo, int32_t source = LogSourceAuto);
void LogFmt(const QString& format, const QVariantList& args, int32_t source = LogSourceAuto, TLogLevel level = llInfo);
// "<context>: <message>" at level ERROR.
void LogError(const QString& context, const std::exception* error, int32_t source = LogSourceAuto);
void LogError(const QString& context, const std::exception& error, int32_t source = LogSourceAuto);
// For a catch-all: logs the exception being handled as LogError does, one that is no
// std::exception as "<context>: Unknown exception.". Raises nothing, so destructors and the
// tops of threads may use it; outside a handler it does nothing.
void LogCurrentException(const QString& context, int32_t source = LogSourceAuto) noexcept;
// ERROR lines logged since the start (tools end with a failure code when any was).
int LoggedErrors();
void LogSeparator();
void LogBlankLine();

// The number written in the source column for the calling thread.
int32_t CurrentLogSource();
