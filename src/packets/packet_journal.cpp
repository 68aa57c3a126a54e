/*
 * Records a packet run line by line through a TLineJournal and reads such a file back. Sent and
 * Done each turn one fact into a JSON object and append it as one line. Read checks the header
 * line, parses the remaining lines and folds the entries for each kind and GUID into the last one
 * written.
 */
#include "packets/packet_journal.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/json.h"
#include "core/line_journal.h"

#include <QHash>

namespace {

const QByteArray kHeader = QByteArrayLiteral("{\"PacketRun\":1}");

// dump(-1, ' ', true) gives a compact form with no line breaks and escapes non-ASCII text, so each
// entry fills exactly one journal line.
QByteArray Line(const TJson& entry) { return QByteArray::fromStdString(entry.dump(-1, ' ', true)); }

}  // namespace

TPacketJournal::TPacketJournal(const QString& fileName) : journal_(std::make_unique<TLineJournal>(fileName, kHeader)) {}

TPacketJournal::~TPacketJournal() = default;

void TPacketJournal::Sent(int kind, const QString& guid) {
    TJson entry = TJson::object();
    entry["Kind"] = kind;
    entry["Guid"] = ToStd(guid);
    journal_->Append(Line(entry));
}

// Read takes an entry with an integer "Status" as an outcome; a Sent entry has none and so stays
// not done.
void TPacketJournal::Done(int kind, const QString& guid, int status, const QString& text, bool deleted) {
    TJson entry = TJson::object();
    entry["Kind"] = kind;
    entry["Guid"] = ToStd(guid);
    entry["Status"] = status;
    entry["Text"] = ToStd(text);
    if (deleted) entry["Deleted"] = true;
    journal_->Append(Line(entry));
}

bool TPacketJournal::Remove() { return journal_->Remove(); }

std::vector<TRunJournalEntry> TPacketJournal::Read(const QString& fileName) {
    const QList<QByteArray> lines = TLineJournal::Read(fileName);
    std::vector<TRunJournalEntry> entries;
    if (lines.isEmpty()) return entries;
    if (lines.first() != kHeader)
        throw Exception(Format(QStringLiteral("The file \"%s\" is not a packet run journal."), {fileName}));
    QHash<QString, size_t> index;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Parsing runs without exceptions, so a torn or garbled line gives a value that is not an
        // object and the next check skips it.
        const TJson entry = TJson::parse(lines[i].toStdString(), nullptr, false);
        if (!entry.is_object() || !entry.contains("Kind") || !entry["Kind"].is_number_integer()) continue;
        TRunJournalEntry read;
        read.Kind = entry["Kind"].get<int>();
        read.Guid = JsonString(entry, "Guid");
        if (read.Guid.isEmpty()) continue;
        const auto status = entry.find("Status");
        read.Done = status != entry.end() && status->is_number_integer();
        if (read.Done) read.Status = status->get<int>();
        read.Text = JsonString(entry, "Text");
        read.Deleted = JsonBool(entry, "Deleted");
        // Each kind and GUID pair keeps its first position but takes the latest entry. For
        // example, Sent(1, "A"), Sent(1, "B"), Done(1, "A", ...) reads back as A done first, then
        // B not done.
        const QString key = QString::number(read.Kind) + QLatin1Char(' ') + read.Guid;
        if (const auto at = index.constFind(key); at != index.cend()) {
            entries[*at] = read;
        } else {
            index.insert(key, entries.size());
            entries.push_back(read);
        }
    }
    return entries;
}
