/*
 * Runs the process-wide debug log. A single TLogWriter, created under writerLock by the first call
 * that needs it, receives the TLogMessage items that Log pushes from any thread. Its
 * TLogWriteThread pops them and appends each formatted line by opening, writing and closing the
 * file. Failures are counted rather than raised: lost_ counts lines the file refused and
 * unqueuedLines those Log could not queue, and the next successful write puts a warning with the
 * total in front of its line. A symbolic link at the log's name is renamed aside and reported in
 * the file.
 */
#include "core/log.h"

#include "core/app_folders.h"
#include "core/exception.h"
#include "core/format.h"

#include <QFile>
#include <QThread>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Guards only the writer pointer; the writer's level, file name and counters have their own
// atomics and lock.
std::mutex writerLock;
TLogWriter* writer = nullptr;
// Worker threads get 1, 2, ... in the order they first log; the main thread is always 0.
std::atomic<int32_t> nextSource{0};
// Lines that could not be queued; the writer counts them as lost with the next line queued.
std::atomic<int> unqueuedLines{0};

// llNone and values outside the enum give an empty name.
const char* LevelName(TLogLevel level) {
    switch (level) {
    case llError: return "ERROR";
    case llInfo: return "INFO";
    case llWarning: return "WARNING";
    case llDebug: return "DEBUG";
    case llDebug2: return "DEBUG2";
    case llDebug3: return "DEBUG3";
    default: return "";
    }
}

// The roaming folder is used when no user folder name is set, the per-user roaming folder
// otherwise.
QString DefaultLogFileName() {
    if (!AppFolders) return QString();
    try {
        const int index =
            AppFolders->UserFolderName().isEmpty() ? int(TAppFolders::fRoaming) : int(TAppFolders::fUserRoaming);
        return AppFolders->FileName(index, QStringLiteral("Debug.log"));
    } catch (const std::exception&) {
        return QString();  // no folder for the file: lines are discarded, there is nowhere to say so
    }
}

}  // namespace

// ---- TLogWriter ----

TLogWriter::TLogWriter() { StartHandler<TLogWriteThread>(); }

TLogWriter::~TLogWriter() { StopHandler(); }

QString TLogWriter::FileName() const {
    std::lock_guard lock(fileNameLock_);
    return fileName_;
}

void TLogWriter::SetFileName(const QString& fileName) {
    std::lock_guard lock(fileNameLock_);
    fileName_ = fileName;
}

// An llNone line is the text alone. The others are time, level, source and text separated by tabs,
// with 8 blanks as the source when it is not positive.
QString TLogWriter::FormatLine(const TLogMessage& message) {
    if (message.Level == llNone) return message.Text;
    const QString source = message.Source > 0 ? QString::number(message.Source) : QString(8, QLatin1Char(' '));
    return message.Time.toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss.zzz")) + QLatin1Char('\t') +
           QLatin1String(LevelName(message.Level)) + QLatin1Char('\t') + source + QLatin1Char('\t') + message.Text;
}

namespace {

// A name beside the file for what stood in its place: the name, a dot and the time, with a
// number after it when that name is taken too.
QByteArray AsideName(const QByteArray& path) {
    const QByteArray base =
        path + '.' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")).toLatin1();
    QByteArray name = base;
    struct stat st {};
    // lstat treats a link as a taken name without following it; the names tried are base, base-1,
    // base-2 and so on.
    for (int n = 1; ::lstat(name.constData(), &st) == 0; ++n) name = base + '-' + QByteArray::number(n);
    return name;
}

}  // namespace

int TLogWriter::OpenFile(const QString& fileName, QString& note) {
    const QByteArray path = QFile::encodeName(fileName);
    // Never through a link: whoever planted one would have the log written wherever it points.
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.constData(), flags, 0600);
    // Only ELOOP, which is O_NOFOLLOW meeting a link, leads to moving the file aside; any other
    // failure returns -1 at once.
    if (fd >= 0 || errno != ELOOP) return fd;
    const QByteArray aside = AsideName(path);
    // rename moves the link itself, not what it points to.
    if (::rename(path.constData(), aside.constData()) != 0) return -1;
    note = Format(QStringLiteral("The log file %s was a symbolic link; the link was moved aside as %s."),
                  {fileName, QFile::decodeName(aside)});
    // O_EXCL makes this open fail, rather than follow anything, if something took the name again
    // after the rename.
    fd = ::open(path.constData(), flags | O_EXCL, 0600);
    return fd;
}

// Each call opens, writes and closes the file, so a log file that is moved or deleted between
// lines is created anew at the name.
bool TLogWriter::AppendLine(const QString& fileName, const QByteArray& line) {
    QString note;
    const int fd = OpenFile(fileName, note);
    if (fd < 0) return false;
    QByteArray bytes;
    if (!note.isEmpty()) {
        TLogMessage message;
        message.Time = QDateTime::currentDateTime();
        message.Level = llWarning;
        message.Text = note;
        bytes = FormatLine(message).toUtf8() + '\n';
    }
    // The note goes in the same buffer as the line, so it lands directly before it.
    bytes += line;
    qsizetype done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += n;
    }
    // A failing close also makes the write count as failed.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool TLogWriter::WriteMessage(const TLogMessage& message) {
    const QString fileName = FileName();
    // Without a file name the line is dropped but reported as written, so it adds nothing to
    // lost_.
    if (fileName.isEmpty()) return true;
    QByteArray bytes;
    // lost is read once, and only that amount is subtracted after success, so lines lost meanwhile
    // stay counted: with lost_ at 3 and a concurrent failure raising it to 4, success leaves 1.
    const int lost = lost_.load();
    if (lost > 0) {
        // Say what was lost as soon as the file takes lines again.
        TLogMessage note;
        note.Time = QDateTime::currentDateTime();
        note.Level = llWarning;
        note.Text = Format(QStringLiteral("%d log line(s) could not be written."), {lost});
        bytes = FormatLine(note).toUtf8() + '\n';
    }
    bytes += FormatLine(message).toUtf8() + '\n';
    if (!AppendLine(fileName, bytes)) {
        // The note failed with the line; it is written later with the larger count.
        ++lost_;
        return false;
    }
    lost_ -= lost;
    return true;
}

void TLogWriter::WriteStepError(const QString& text) {
    // The line of the failing step is counted before this write, so the note in front of the error
    // includes it.
    ++lost_;
    TLogMessage message;
    message.Text = text;
    message.Time = QDateTime::currentDateTime();
    message.Level = llError;
    WriteMessage(message);
}

void TLogWriteThread::ProcessItem() {
    Continue = true;
    // Items that are not a TLogMessage are popped and discarded.
    const std::unique_ptr<TQueueItem> item = Queue()->Pop();
    auto* message = dynamic_cast<TLogMessage*>(item.get());
    if (!message) return;
    if (writer_->TestHook) {
        const auto hook = writer_->TestHook;  // the hook may free the writer, and itself with it
        hook(*message);
        // When Abandoned() is true after the hook, writer_ is not touched again.
        if (Abandoned()) return;
    }
    writer_->WriteMessage(*message);
}

void TLogWriteThread::StepFailed(const std::exception& error) {
    writer_->WriteStepError(QStringLiteral("LogWriter.ProcessItem error: ") + ExceptionMessage(error));
}

void TLogWriteThread::DropQueued() {
    // The writer still exists here: its lines are written at once rather than dropped.
    while (const std::unique_ptr<TQueueItem> item = Queue()->Pop())
        if (auto* message = dynamic_cast<TLogMessage*>(item.get())) writer_->WriteMessage(*message);
}

// ---- global operations ----

QString LogLineText(const QString& text) {
    // Texts up to kLogLineLimit QChar units pass whole.
    if (text.size() <= kLogLineLimit) return text;
    qsizetype keep = kLogLineLimit;
    if (text.at(keep - 1).isHighSurrogate()) --keep;  // never half a character
    // The note counts the characters cut, with a surrogate pair as one: 8200 plain characters keep
    // 8192 and note 8 more.
    return text.left(keep) +
           Format(QStringLiteral("... [%d more characters not logged]"), {CharacterCount(QStringView(text).mid(keep))});
}

int32_t CurrentLogSource() {
    if (IsMainThread()) return 0;
    // The number is taken on the thread's first call and kept for the thread's life.
    thread_local int32_t source = ++nextSource;
    return source;
}

void OpenLog() {
    const QString fileName = DefaultLogFileName();
    std::lock_guard lock(writerLock);
    // An existing writer is kept and only given the new file name. An empty name, when there is no
    // folder, makes WriteMessage drop every line.
    if (!writer) writer = new TLogWriter;
    writer->SetFileName(fileName);
}

void CloseLog() {
    TLogWriter* gone;
    {
        std::lock_guard lock(writerLock);
        gone = writer;
        writer = nullptr;
    }
    delete gone;  // writes what is still queued
}

void SetLogLevel(TLogLevel level) {
    std::lock_guard lock(writerLock);
    // Creates the writer when needed, as SetLogFileName does, so a level set before OpenLog is
    // kept.
    if (!writer) writer = new TLogWriter;
    writer->SetLevel(level);
}

void SetLogFileName(const QString& fileName) {
    std::lock_guard lock(writerLock);
    if (!writer) writer = new TLogWriter;
    writer->SetFileName(fileName);
}

TLogLevel LogLevel() {
    std::lock_guard lock(writerLock);
    return writer ? writer->Level() : llNone;
}

bool LogIsOpen() {
    std::lock_guard lock(writerLock);
    return writer != nullptr;
}

QString LogFileName() {
    std::lock_guard lock(writerLock);
    return writer ? writer->FileName() : QString();
}

namespace {
std::atomic<int> errorLines{0};
}  // namespace

// Counts the ERROR lines Log accepted, whether or not they reached the file.
int LoggedErrors() { return errorLines.load(); }

void Log(const QString& text, TLogLevel level, int32_t source) {
    try {
        std::lock_guard lock(writerLock);
        // Lines above the writer's level are dropped here, and so is every line before a writer
        // exists. llNone (0) passes at any level.
        if (!writer || writer->Level() < level) return;
        if (level == llError) ++errorLines;
        auto message = std::make_unique<TLogMessage>();
        message->Text = LogLineText(text);
        message->Time = QDateTime::currentDateTime();
        message->Level = level;
        message->Source = source == LogSourceAuto ? CurrentLogSource() : source;
        // Earlier failures to queue are moved into the writer's lost count, so its next written
        // line reports them.
        if (unqueuedLines.load(std::memory_order_relaxed) > 0) writer->CountLost(unqueuedLines.exchange(0));
        writer->Push(std::move(message));
    } catch (...) {
        // Logging must not raise: destructors and the tops of threads log their failures.
        // The line is lost, and the file says so with the next line written.
        ++unqueuedLines;
    }
}

void LogFmt(const QString& format, const QVariantList& args, int32_t source, TLogLevel level) {
    Log(Format(format, args), level, source);
}

void LogError(const QString& context, const std::exception* error, int32_t source) {
    // A null pointer logs nothing.
    if (!error) return;
    Log(context + QStringLiteral(": ") + ExceptionMessage(*error), llError, source);
}

void LogError(const QString& context, const std::exception& error, int32_t source) {
    LogError(context, &error, source);
}

void LogCurrentException(const QString& context, int32_t source) noexcept {
    const std::exception_ptr current = std::current_exception();
    // Outside a catch handler there is no current exception.
    if (!current) return;
    try {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            LogError(context, e, source);
        } catch (...) {
            LogError(context, Exception(QStringLiteral("Unknown exception.")), source);
        }
    } catch (...) {
        ++unqueuedLines;  // not even the line could be made
    }
}

void LogSeparator() {
    // Three text-only lines, written at every level since llNone is never above the writer's
    // level.
    for (int i = 0; i < 3; ++i) Log(QString(), llNone, 0);
}

void LogBlankLine() {
    // Only at the debug levels, which lie above llWarning.
    if (LogLevel() > llWarning) Log(QString(), llNone, 0);
}
