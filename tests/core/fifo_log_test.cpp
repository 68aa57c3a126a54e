/*
 * Tests three things: the FIFO whose handler thread takes items pushed from any thread and runs
 * each step on the main thread in push order, the global log with its file writer, and the Guarded
 * wrapper. TRecordingFifo starts a TRecordingHandler when built and stops it when destroyed. The
 * handler pops one item per step, runs the test's During hook, and records the item's thread, its
 * number and whether the step ran on the main thread. handlersFreed lets a test see an abandoned
 * handler end. TTestLog points the global log at a file in the temporary home, and its Flush
 * closes the log to read the written lines.
 */
#include "core/exception.h"
#include "core/fifo.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/log.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Carries the pushing thread's index and its own sequence number, so order can be checked per
// thread.
struct TNumbered : TQueueItem {
    TNumbered(int t, int n) : thread(t), number(n) {}
    int thread;
    int number;
};

struct TStep {
    int thread;
    int number;
    bool onMain;
};

// Atomic because a handler is freed on its own thread while the test thread reads the count.
std::atomic<int> handlersFreed{0};

class TRecordingFifo;

class TRecordingHandler : public TFifoHandleThread {
public:
    TRecordingHandler(TFifo* fifo, TBaseQueue* queue, TSemaphore* semaphore);
    ~TRecordingHandler() override { ++handlersFreed; }

protected:
    void ProcessItem() override;

private:
    TRecordingFifo* fifo_;
    std::vector<TStep>* steps_;
};

class TRecordingFifo : public TFifo {
public:
    // The handler starts in the constructor, so items pushed right after are processed; steps
    // refers to the test's vector.
    explicit TRecordingFifo(std::vector<TStep>* out) : steps(*out) { StartHandler<TRecordingHandler>(); }
    ~TRecordingFifo() override { StopHandler(); }
    std::vector<TStep>& steps;  // touched on the main thread only
    // Runs in the step before the item is recorded; may raise, or free the FIFO.
    std::function<void(const TNumbered&)> During;
};

TRecordingHandler::TRecordingHandler(TFifo* fifo, TBaseQueue* queue, TSemaphore* semaphore)
    : TFifoHandleThread(queue, semaphore), fifo_(static_cast<TRecordingFifo*>(fifo)), steps_(&fifo_->steps) {}

void TRecordingHandler::ProcessItem() {
    // The popped item is owned here and freed when the step ends, whether or not During throws.
    const std::unique_ptr<TQueueItem> item = Queue()->Pop();
    auto* n = static_cast<TNumbered*>(item.get());
    if (!n) return;
    // During is copied before the call, so a hook that deletes the FIFO does not destroy the
    // function that is still running.
    if (const auto during = fifo_->During) {
        during(*n);
        // When the hook has freed the FIFO, the handler is abandoned, and the step ends without
        // recording the item.
        if (Abandoned()) return;
    }
    steps_->push_back({n->thread, n->number, IsMainThread()});
}

// One ERROR line for a writer, stamped now.
std::unique_ptr<TLogMessage> Message(const char* text) {
    auto m = std::make_unique<TLogMessage>();
    m->Text = QString::fromUtf8(text);
    m->Time = QDateTime::currentDateTime();
    m->Level = llError;
    return m;
}

QStringList LogLines(const QString& file) {
    QStringList lines = QString::fromUtf8(ReadFileBytes(file)).split('\n');
    // Drops the empty piece that split leaves after the last newline, so a file of n lines gives n
    // entries.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Opens the global log on a file of the temporary home and closes it at the end.
struct TTestLog {
    explicit TTestLog(const TTempHome& home) : file(home.Path() + "/Debug.log") {
        // Closes any log already open, so the new name and level apply to a fresh one.
        CloseLog();
        SetLogFileName(file);
        // At this level error, info and warning lines are written and the debug levels are
        // dropped, as LevelsAndLineFormat shows.
        SetLogLevel(llWarning);
    }
    ~TTestLog() { CloseLog(); }
    QStringList Flush() {
        CloseLog();  // writes what is queued
        return LogLines(file);
    }
    QString file;
};

}  // namespace

// Four threads push 250 items each at the same time. Items from different threads may interleave
// freely, but each thread's numbers must come out 0 to 249 in order; next[t] starts at 0 through
// the map's default.
TEST(Fifo, ItemsFromManyThreadsAreProcessedOnTheMainThreadInPushOrder) {
    std::vector<TStep> steps;
    TRecordingFifo fifo(&steps);
    constexpr int kThreads = 4, kPerThread = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&fifo, t] {
            for (int i = 0; i < kPerThread; ++i) fifo.Push(std::make_unique<TNumbered>(t, i));
        });
    }
    for (auto& w : workers) w.join();
    ASSERT_TRUE(WaitUntil([&] { return steps.size() == kThreads * kPerThread; }));
    std::map<int, int> next;
    for (const TStep& s : steps) {
        EXPECT_TRUE(s.onMain);
        EXPECT_EQ(s.number, next[s.thread]++) << "thread " << s.thread;
    }
}

TEST(Fifo, DestroyingWithItemsQueuedProcessesThemAllInOrder) {
    std::vector<TStep> steps;
    {
        // The handler thread waits for the main thread, which is busy destroying the queue.
        TRecordingFifo fifo(&steps);
        for (int i = 0; i < 200; ++i) fifo.Push(std::make_unique<TNumbered>(0, i));
    }
    // Destruction drains all 200 items in order before it returns, each still run on the main
    // thread.
    ASSERT_EQ(steps.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(steps[static_cast<size_t>(i)].number, i);
        EXPECT_TRUE(steps[static_cast<size_t>(i)].onMain);
    }
}

// Items 3 and 7 throw Exception and item 9 throws an int; each is logged and skipped, so 12 - 3 =
// 9 items are recorded.
TEST(Fifo, AStepThatRaisesIsLoggedAndTheLaterItemsFollowInOrder) {
    TTempHome home;
    TTestLog log(home);
    std::vector<TStep> steps;
    {
        TRecordingFifo fifo(&steps);
        fifo.During = [](const TNumbered& n) {
            if (n.number == 3 || n.number == 7) throw Exception(QStringLiteral("item %1").arg(n.number));
            if (n.number == 9) throw 9;
        };
        for (int i = 0; i < 12; ++i) fifo.Push(std::make_unique<TNumbered>(0, i));
        // Waits for all nine before the FIFO is destroyed, so the log holds exactly the three
        // error lines.
        ASSERT_TRUE(WaitUntil([&] { return steps.size() == 9; }));
    }
    std::vector<int> numbers;
    for (const TStep& s : steps) numbers.push_back(s.number);
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 10, 11}));
    const QStringList lines = log.Flush();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith("\tERROR\t        \tFifo.ProcessItem error: item 3")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tFifo.ProcessItem error: item 7")) << lines[1].toStdString();
    // A thrown value that is not an Exception is logged as an unknown exception.
    EXPECT_TRUE(lines[2].endsWith("\tFifo.ProcessItem error: Unknown exception.")) << lines[2].toStdString();
}

// The handler thread waits for the step that frees the FIFO: waiting for the thread
// there would never end.
TEST(Fifo, FreedInsideItsOwnStepReturnsAtOnceAndLogsWhatWasLeft) {
    TTempHome home;
    TTestLog log(home);
    std::vector<TStep> steps;
    const int freedBefore = handlersFreed.load();
    // Made on the heap so the hook can delete it; the test waits for the pointer to become null.
    auto* fifo = new TRecordingFifo(&steps);
    qint64 freeingMs = -1;
    fifo->During = [&](const TNumbered& n) {
        if (n.number != 2) return;
        QElapsedTimer timer;
        timer.start();
        // exchange nulls the test's pointer before delete runs, which is what the WaitUntil below
        // watches for.
        delete std::exchange(fifo, nullptr);
        freeingMs = timer.elapsed();
    };
    for (int i = 0; i < 10; ++i) fifo->Push(std::make_unique<TNumbered>(0, i));
    ASSERT_TRUE(WaitUntil([&] { return fifo == nullptr; }, 5000));
    // The timing shows that freeing from inside the step did not block.
    EXPECT_LT(freeingMs, 1000);
    // The abandoned handler's thread ends after the step and frees it.
    EXPECT_TRUE(WaitUntil([&] { return handlersFreed.load() == freedBefore + 1; }, 5000));
    // Items 0 and 1 were recorded. Item 2's step freed the FIFO, and the seven items 3 to 9 are
    // dropped and reported in one line.
    ASSERT_EQ(steps.size(), 2u);
    const QStringList lines = log.Flush();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(
        lines[0].endsWith("\tERROR\t        \tFifo.StopHandler: 7 queued item(s) dropped; the queue was "
                          "freed inside its own step."))
        << lines[0].toStdString();
}

TEST(Log, LevelsAndLineFormat) {
    TTempHome home;
    TTestLog log(home);
    // llNone writes the bare text with no stamp.
    Log("plain", llNone);
    for (TLogLevel level : {llError, llInfo, llWarning, llDebug, llDebug2, llDebug3})
        Log(QStringLiteral("level %1").arg(int(level)), level);
    // A null error writes nothing: the nine calls yield five lines, namely the plain line, three
    // levels and "boom".
    LogError("Ctx.Op error", nullptr);
    Exception failure(QStringLiteral("boom"));
    LogError("Ctx.Op error", failure);
    const QStringList lines = log.Flush();
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "plain");
    // Date, two spaces, the time with milliseconds, the level, an eight-space source field, then
    // the text, all split by tabs.
    const QRegularExpression line(R"(^\d\d\.\d\d\.\d{4}  \d\d:\d\d:\d\d\.\d{3}\t(ERROR|INFO|WARNING)\t {8}\t(.*)$)");
    const char* expected[][2] = {
        {"ERROR", "level 1"}, {"INFO", "level 2"}, {"WARNING", "level 3"}, {"ERROR", "Ctx.Op error: boom"}};
    for (int i = 0; i < 4; ++i) {
        auto m = line.match(lines[i + 1]);
        ASSERT_TRUE(m.hasMatch()) << lines[i + 1].toStdString();
        EXPECT_EQ(m.captured(1), expected[i][0]);
        EXPECT_EQ(m.captured(2), expected[i][1]);
    }
}

TEST(Log, WorkerLinesCarryTheirSourceNumber) {
    TTempHome home;
    TTestLog log(home);
    // A line from another thread carries a positive source number in the third field; the main
    // thread's field is eight spaces, and an explicit 77 is written as given.
    std::thread([] { Log("from worker", llError); }).join();
    Log("from main", llError);
    Log("explicit", llError, 77);
    const QStringList lines = log.Flush();
    ASSERT_EQ(lines.size(), 3);
    const QString workerSource = lines[0].section('\t', 2, 2);
    EXPECT_GT(workerSource.toInt(), 0) << lines[0].toStdString();
    EXPECT_EQ(lines[1].section('\t', 2, 2), QString(8, ' '));
    EXPECT_EQ(lines[2].section('\t', 2, 2), "77");
}

TEST(Log, WritingResumesAfterFailuresAndCountsTheLostLines) {
    TTempHome home;
    const QString folder = home.Path() + "/later";
    {
        TLogWriter writer;
        // The first three lines fail because the folder does not exist yet, and the writer counts
        // them.
        writer.SetFileName(folder + "/Debug.log");  // the folder does not exist yet
        writer.Push(Message("lost 1"));
        writer.Push(Message("lost 2"));
        writer.Push(Message("lost 3"));
        ASSERT_TRUE(WaitUntil([&] { return writer.LostLines() == 3; }));
        // Once the folder exists, the next write first reports the count as a warning and then
        // goes on.
        QDir().mkpath(folder);
        writer.Push(Message("back"));
        writer.Push(Message("again"));
    }
    const QStringList lines = LogLines(folder + "/Debug.log");
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith("\tWARNING\t        \t3 log line(s) could not be written."))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tback"));
    EXPECT_TRUE(lines[2].endsWith("\tagain"));
}

// Logged the usual way, the writer's own failure would queue behind itself and fail again.
TEST(Log, AFailedLineIsReportedOnceAndTheLinesAfterItAreWritten) {
    TTempHome home;
    const QString file = home.Path() + "/Debug.log";
    {
        TLogWriter writer;
        writer.SetFileName(file);
        // The hook runs for each message before it is written; throwing for "bad" makes just that
        // line fail.
        writer.TestHook = [](const TLogMessage& m) {
            if (m.Text == "bad") throw Exception(QStringLiteral("disk full"));
        };
        for (const char* text : {"one", "bad", "two", "three"}) writer.Push(Message(text));
    }
    const QStringList lines = LogLines(file);
    // The failure is written in place of the bad line: the lost-line count, then the error, then
    // "two" and "three", five lines in all.
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith("\tone"));
    EXPECT_TRUE(lines[1].endsWith("\tWARNING\t        \t1 log line(s) could not be written."))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("\tERROR\t        \tLogWriter.ProcessItem error: disk full"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("\ttwo"));
    EXPECT_TRUE(lines[4].endsWith("\tthree"));
}

TEST(Log, AWriterFreedByItsOwnStepWritesWhatWasQueued) {
    TTempHome home;
    const QString file = home.Path() + "/Debug.log";
    auto* writer = new TLogWriter;
    writer->SetFileName(file);
    writer->TestHook = [&](const TLogMessage& m) {
        // Deleting the writer from its own hook: "close" itself is not written, but the lines
        // queued after it still are.
        if (m.Text == "close") delete std::exchange(writer, nullptr);
    };
    for (const char* text : {"first", "close", "after 1", "after 2"}) writer->Push(Message(text));
    ASSERT_TRUE(WaitUntil([&] { return writer == nullptr; }, 5000));
    const QStringList lines = LogLines(file);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith("\tfirst"));
    EXPECT_TRUE(lines[1].endsWith("\tafter 1"));
    EXPECT_TRUE(lines[2].endsWith("\tafter 2"));
}

// Catch-alls at threads' tops and in destructors log through it: it must never raise.
TEST(Log, ACatchAllLogsWhatItCaughtWhateverItWas) {
    TTempHome home;
    TTestLog log(home);
    // With no exception in flight it writes nothing, and it does not throw.
    LogCurrentException("Ctx.Op error");  // outside a handler: nothing to log
    try {
        throw Exception(QStringLiteral("boom"));
    } catch (...) {
        LogCurrentException("Ctx.Op error");
    }
    try {
        throw 7;
    } catch (...) {
        LogCurrentException("Ctx.Op error");
    }
    const QStringList lines = log.Flush();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith("\tERROR\t        \tCtx.Op error: boom")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tERROR\t        \tCtx.Op error: Unknown exception.")) << lines[1].toStdString();
}

// A value pasted by mistake or a whole table's answer never fills the log whole.
TEST(Log, AVeryLongLineIsCutWithANoteOfHowMuchWasLeftOut) {
    TTempHome home;
    TTestLog log(home);
    // Six characters plus 100 KiB: cut to kLogLineLimit characters, with the number left out
    // appended.
    const QString line = "value " + QString(100 * 1024, 'v');
    Log(line, llError);
    // A line of exactly kLogLineLimit characters is neither cut nor noted.
    Log(QString(kLogLineLimit, 'w'), llError);
    const QStringList lines = log.Flush();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].section('\t', 3),
              line.left(kLogLineLimit) +
                  Format(QStringLiteral("... [%d more characters not logged]"), {line.size() - kLogLineLimit}));
    EXPECT_EQ(lines[1].section('\t', 3), QString(kLogLineLimit, 'w')) << "a line at the limit stays whole";
}

// Whoever plants a link in place of the log must not get lines written wherever it points: the
// link is moved aside under the time, that is logged, and a fresh file takes the lines.
TEST(Log, ALinkInPlaceOfTheFileIsMovedAsideNotWrittenThrough) {
    struct TCase {
        const char* what;
        bool targetExists;
        bool plantedLater;  // after the log had written to the real file
    };
    const TCase cases[] = {
        {"a link to another file", true, false},
        {"a link to nothing", false, false},
        {"a link planted while the log runs", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTempHome home;
        const QString target = home.Path() + "/other.txt";
        if (c.targetExists) WriteFileBytes(target, "keep me\n");
        TTestLog log(home);
        // Here the log writes to the real file first, is closed, and has its file removed, so the
        // link takes the place of a file the log had already written to.
        if (c.plantedLater) {
            Log("before", llError);
            CloseLog();
            SetLogFileName(log.file);
            QFile::remove(log.file);
        }
        ASSERT_TRUE(QFile::link(target, log.file));
        Log("after", llError);
        const QStringList lines = log.Flush();

        if (c.targetExists)
            EXPECT_EQ(ReadFileBytes(target), "keep me\n");
        else
            EXPECT_FALSE(QFileInfo::exists(target)) << "nothing was made where the link pointed";
        EXPECT_FALSE(QFileInfo(log.file).isSymLink());
        // The fresh file is created with mode 0600.
        EXPECT_EQ(FileMode(log.file), 0600u);
        // QDir::System is included so that a dangling link is listed too.
        const QStringList aside = QDir(home.Path()).entryList({"Debug.log.*"}, QDir::System | QDir::Files);
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        // The aside name is the log's name, a dot, eight digits, a dash and six digits.
        EXPECT_TRUE(QRegularExpression(R"(^Debug\.log\.\d{8}-\d{6}$)").match(aside[0]).hasMatch())
            << aside[0].toStdString();
        const QFileInfo moved(home.Path() + "/" + aside[0]);
        EXPECT_TRUE(moved.isSymLink());
        // The moved link still points where it did, and its target, if any, is left as it was.
        EXPECT_EQ(moved.symLinkTarget(), target);
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains("\tWARNING\t")) << lines[0].toStdString();
        EXPECT_TRUE(
            lines[0].endsWith(QStringLiteral("The log file %1 was a symbolic link; the link was moved aside as %2/%3.")
                                  .arg(log.file, home.Path(), aside[0])))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith("\tafter"));
    }
}

// On an Exception, Guarded logs "context (owner): message", dropping the parentheses when the
// owner is empty, and answers false. Only TShowError::Box also shows the message.
TEST(Guard, AFailureIsLoggedUnderItsContextAndOwnerShownWhenAskedAndAnswersFalse) {
    const struct {
        const char* owner;
        TShowError show;
        const char* line;
    } cases[] = {
        {"", TShowError::Box, "CacheData.Op error: boom"},
        {"TableClient", TShowError::Box, "CacheData.Op error (TableClient): boom"},
        {"TableClient", TShowError::No, "CacheData.Op error (TableClient): boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TTempHome home;
        TTestLog log(home);
        TMessageRecorder messages;
        EXPECT_FALSE(Guarded(
            "CacheData.Op error", c.owner, [] { throw Exception(QStringLiteral("boom")); }, c.show));
        const QStringList lines = log.Flush();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tERROR\t        \t") + c.line)) << lines[0].toStdString();
        if (c.show == TShowError::Box) {
            ASSERT_EQ(messages.Messages.size(), 1u);
            EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
            EXPECT_EQ(messages.Messages[0].Text, "boom");
        } else {
            EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
        }
    }
}

TEST(Guard, TheWorksOwnAnswerAndForeignExceptionsPassThroughUnreported) {
    TTempHome home;
    TTestLog log(home);
    TMessageRecorder messages;
    // Work that returns nothing counts as success; a bool work's answer is passed on unchanged.
    EXPECT_TRUE(Guarded("Ctx.Op error", [] {}));
    EXPECT_TRUE(Guarded("Ctx.Op error", [] { return true; }));
    EXPECT_FALSE(Guarded("Ctx.Op error", [] { return false; }));
    // The int leaves Guarded, and nothing is logged or shown for it.
    EXPECT_THROW(Guarded("Ctx.Op error", [] { throw 7; }), int) << "only a std::exception is the guard's to report";
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    EXPECT_TRUE(log.Flush().isEmpty());
}
