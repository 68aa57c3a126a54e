/*
 * Keeps the journal's descriptor open for appending and writes through raw POSIX calls. Append
 * opens the file on first use. Open creates it with mode 0600 and fails on a symbolic link; it
 * writes the header into an empty file and ends a cut-off last line before any new line goes out.
 * Close and Remove reset the descriptor to -1, so the next Append reopens the file. Read is static
 * and reads any journal file, whether or not it is open.
 */
#include "core/line_journal.h"

#include "core/exception.h"
#include "core/format.h"

#include <QFile>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

Exception FileError(const QString& what, const QString& fileName) {
    return Exception(Format(QStringLiteral("Can not %s file \"%s\": %s"),
                            {what, fileName, QString::fromLocal8Bit(strerror(errno))}));
}

// Repeats write until every byte is out. It resumes after a short write and retries when
// interrupted by a signal (EINTR); any other failure leaves errno for FileError.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

TLineJournal::TLineJournal(QString fileName, QByteArray header)
    : fileName_(std::move(fileName)), header_(std::move(header)) {}

TLineJournal::~TLineJournal() { Close(); }

void TLineJournal::Open() {
    const QByteArray path = QFile::encodeName(fileName_);
    // O_APPEND puts every write at the current end of the file; O_NOFOLLOW makes open fail when
    // the name is a symbolic link.
    fd_ = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) throw FileError(QStringLiteral("open"), fileName_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // The error is built before Close, whose ::close could change errno.
        const Exception error = FileError(QStringLiteral("open"), fileName_);
        Close();
        throw error;
    }
    QByteArray start;
    // Only an empty file, new or left empty, gets the header.
    if (st.st_size == 0) {
        start = header_ + '\n';
    } else {
        // A line cut off by a crash stays a line of its own: the next one must not join it.
        char last = '\n';
        // pread reads the last byte without moving the offset. When it fails, last stays '\n' and
        // nothing is added.
        if (::pread(fd_, &last, 1, st.st_size - 1) == 1 && last != '\n') start = "\n";
    }
    if (!start.isEmpty() && !WriteAll(fd_, start)) {
        const Exception error = FileError(QStringLiteral("write"), fileName_);
        Close();
        throw error;
    }
}

void TLineJournal::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TLineJournal::Append(const QByteArray& line) {
    // The file opens on the first Append and again after Remove.
    if (fd_ < 0) Open();
    // The line and its break go out as one buffer.
    if (!WriteAll(fd_, line + '\n')) throw FileError(QStringLiteral("write"), fileName_);
}

bool TLineJournal::Remove() {
    Close();
    // False when the file was already gone or could not be deleted.
    return QFile::exists(fileName_) && QFile::remove(fileName_);
}

QList<QByteArray> TLineJournal::Read(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Format(QStringLiteral("Can not read file \"%s\": %s"), {fileName, file.errorString()}));
    QList<QByteArray> lines = file.readAll().split('\n');
    // The break that ends the last whole line leaves an empty piece behind it.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
