#pragma once

// An append-only file of one entry a line, for state that changes too often to rewrite whole:
// each line goes out in one write before Append returns, so a crash loses at most the line being
// written. The file is private (0600) and never opened through a link.

#include <QByteArray>
#include <QList>
#include <QString>

class TLineJournal {
public:
    // The header is the first line of every new journal: it names what the entries belong to.
    TLineJournal(QString fileName, QByteArray header);
    ~TLineJournal();
    TLineJournal(const TLineJournal&) = delete;
    TLineJournal& operator=(const TLineJournal&) = delete;

    const QString& FileName() const { return fileName_; }
    // Appends one line (it may hold no line break). Raises when the file can not be written.
    void Append(const QByteArray& line);
    // Closes and deletes the file; the next Append starts a new one. True when there was a file.
    bool Remove();

    // The lines of a journal, the header first; a last line without its line break (cut off by a
    // crash) is among them as it is. Empty when there is no file; raises when it can not be read.
    static QList<QByteArray> Read(const QString& fileName);

private:
    void Open();
    void Close();

    QString fileName_;
    QByteArray header_;
    int fd_ = -1;
};
