#pragma once

// The journal of a packet run, beside the packets' file: before a line goes out its GUID is
// appended, its outcome once it is known. A run that ends writes the statuses into the file and
// removes the journal; a journal found when the packets are opened is what a run cut off (a
// crash, the power) left behind, and says which lines went out without an answer.

#include <QString>

#include <memory>
#include <vector>

class TLineJournal;

// What the journal says of one line: its last word.
struct TRunJournalEntry {
    int Kind = 0;
    QString Guid;
    // False: the line went out and its outcome never came.
    bool Done = false;
    int Status = 0;
    QString Text;
    // Entered and then dropped from the packet (the run deleted entered lines).
    bool Deleted = false;
};

class TPacketJournal {
public:
    explicit TPacketJournal(const QString& fileName);
    ~TPacketJournal();
    TPacketJournal(const TPacketJournal&) = delete;
    TPacketJournal& operator=(const TPacketJournal&) = delete;

    // Each raises when the journal can not be written.
    void Sent(int kind, const QString& guid);
    void Done(int kind, const QString& guid, int status, const QString& text, bool deleted);
    bool Remove();

    // Each line's last word, in the order the lines were first named; a line cut off by a crash
    // is passed over. Empty without a file; raises when the file can not be read or is not a run
    // journal.
    static std::vector<TRunJournalEntry> Read(const QString& fileName);

private:
    std::unique_ptr<TLineJournal> journal_;
};
