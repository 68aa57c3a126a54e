/*
 * Runs packet files from the command line the way the packet and execution dialogs would.
 * RunPacketFiles first turns every line list into sorted line numbers with PacketLineNumbers and
 * sets every confirmation to be answered yes. For each file it then finds the packet with
 * PacketOfFile, fills it with Load and enters it with Run, which waits for the run and prints one
 * line per record. All files share one packet model with its own file, so a packet used by two
 * files is emptied before the second. The exit code is 1 if any file was unusable, otherwise 3 if
 * any line failed or ended unknown, otherwise 0.
 */
#include "probe/packet_probe.h"

#include "core/app_folders.h"
#include "core/exception.h"
#include "core/guard.h"
#include "core/json.h"
#include "packets/packet.h"
#include "packets/packet_file.h"
#include "packets/packet_list.h"
#include "packets/packet_model.h"
#include "packets/packet_run.h"
#include "tables/param_set.h"
#include "trading/confirmation_model.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <set>

namespace {

// Upper bound for any number in a line list; it also bounds the loop that expands a range, so
// "1-2000000000" is rejected instead of inserting two billion numbers.
constexpr int kMaxLineNumber = 1000000;

// Flushes after every line so each result appears at once even when stdout is a block-buffered
// pipe.
void Print(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Returns 1 so callers can write "return Refuse(...)" or "code = Refuse(...)".
int Refuse(const QString& text) {
    std::fprintf(stderr, "ravo-probe: %s\n", text.toUtf8().constData());
    return 1;
}

// Any status other than the three named, such as a line the run never reached, prints as "not
// entered".
QString StatusWord(int status) {
    switch (status) {
    case psEntered: return QStringLiteral("entered");
    case psFailed: return QStringLiteral("failed");
    case psUnknown: return QStringLiteral("unknown");
    default: return QStringLiteral("not entered");
    }
}

// The packet a file belongs to: a ".pkt" names its transaction, a ".csv" has its kind's columns.
TPacket* PacketOfFile(const TPacketList& packets, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("can not read %1.").arg(fileName));
    if (IsCsvFileName(fileName)) {
        // The header is only the first line, up to 64 KiB, with any UTF-8 byte-order mark and
        // surrounding whitespace dropped. It is compared case-insensitively with each packet's
        // columns minus their trailing ';', so "SecCode;Price" matches "SECCODE;PRICE;". The first
        // packet in list order that matches wins.
        QString header = QString::fromUtf8(file.readLine(64 * 1024));
        if (header.startsWith(QChar(0xFEFF))) header.remove(0, 1);
        header = header.trimmed();
        for (int i = 0; i < packets.Count(); ++i) {
            QString columns = packets.At(i)->CsvColumns();
            if (columns.endsWith(QLatin1Char(';'))) columns.chop(1);
            if (header.compare(columns, Qt::CaseInsensitive) == 0) return packets.At(i);
        }
        throw Exception(QStringLiteral("the columns of %1 are those of no packet.").arg(fileName));
    }
    if (IsPktFileName(fileName)) {
        // The reader checks the whole file; here only the packet its first element names is found.
        const TJson json = TJson::parse(file.read(PacketFileMaxBytes).toStdString(), nullptr, false);
        // The parse is told not to throw. Malformed JSON, a non-object, a missing or empty
        // DialogParams array, a first element that is not an object, and a name that no packet has
        // all end in the same "holds no packet" exception.
        const auto params = json.is_object() ? json.find("DialogParams") : json.end();
        if (json.is_object() && params != json.end() && params->is_array() && !params->empty() &&
            params->front().is_object())
            if (TPacket* packet = packets.FindByTableName(JsonString(params->front(), "Name"))) return packet;
        throw Exception(QStringLiteral("%1 holds no packet.").arg(fileName));
    }
    throw Exception(QStringLiteral("%1 is neither a .pkt nor a .csv file.").arg(fileName));
}

// Reads the file into the packet, emptied first; the lines picked are checked.
bool Load(TPacket& packet, const QString& fileName, const QList<int>& lines) {
    // Packets are reused across files, so a second file of the same kind must not add to the first
    // one's lines.
    packet.Records().Clear();
    packet.Selection.Clear();
    const TPacketFileContent content = TPacketFileReader(packet, fileName).Read();
    // A refused file is reported with all reader errors joined by "; "; when Append fails, Load
    // adds no message.
    if (content.Refused()) {
        Refuse(QStringLiteral("%1 was refused: %2").arg(fileName, content.Errors.join(QStringLiteral("; "))));
        return false;
    }
    if (!packet.Append(content)) return false;
    // Numbers arrive sorted, unique and at least 1, so only the upper bound is checked. With lines
    // {1,3} on a five-line packet, rows 0 and 2 are checked and RunAll is false; an empty list
    // leaves RunAll true and the whole file runs.
    for (const int line : lines) {
        if (line > packet.RecordCount()) {
            Refuse(QStringLiteral("%1 has %2 lines, not %3.").arg(fileName).arg(packet.RecordCount()).arg(line));
            return false;
        }
        packet.SetChecked(line - 1, true);
    }
    packet.RunAll = lines.isEmpty();
    return true;
}

// The run as the execution dialog starts it, waited for; the lines printed.
int Run(TPacket& packet) {
    packet.Options = TInputProcessInfo{};
    packet.AskConfirmation = false;
    TPacketRun run(packet);
    // The connection is made before Start so an asynchronous finish cannot be missed. exec is
    // entered only while the run is still going, because a run that finished inside Start has
    // already emitted Finished and the loop would wait forever.
    QEventLoop loop;
    QObject::connect(&run, &TPacketRun::Finished, &loop, &QEventLoop::quit);
    run.Start();
    if (run.Running()) loop.exec();
    int code = 0;
    for (int row = 0; row < packet.RecordCount(); ++row) {
        const int status = packet.Status(row);
        if (status == psFailed || status == psUnknown) code = 3;
        const QString text = packet.ResultText(row);
        Print(QStringLiteral("line %1: %2%3")
                  .arg(row + 1)
                  .arg(StatusWord(status), text.isEmpty() ? QString() : ": " + text));
    }
    return code;
}

}  // namespace

// Parses comma-separated numbers and ranges into a sorted list without duplicates: "5,3-5" gives
// 3,4,5. The whole list fails if any piece is empty, is not a number, is below 1, is a reversed
// range such as "5-3", or exceeds kMaxLineNumber. On success error is left untouched, so callers
// must pass it in empty.
QList<int> PacketLineNumbers(const QString& list, QString& error) {
    std::set<int> numbers;
    for (const QString& piece : list.split(QLatin1Char(','))) {
        const QString range = piece.trimmed();
        const int dash = static_cast<int>(range.indexOf(QLatin1Char('-')));
        // lastOk starts true so that a piece without a dash, where last is simply first, passes
        // the check.
        bool firstOk = false, lastOk = true;
        const int first = (dash < 0 ? range : range.left(dash)).trimmed().toInt(&firstOk);
        const int last = dash < 0 ? first : range.mid(dash + 1).trimmed().toInt(&lastOk);
        if (!firstOk || !lastOk || first < 1 || last < first || last > kMaxLineNumber) {
            error = QStringLiteral("\"%1\" is not a list of line numbers such as 1,3-5.").arg(list);
            return {};
        }
        for (int n = first; n <= last; ++n) numbers.insert(n);
    }
    return QList<int>(numbers.begin(), numbers.end());
}

int RunPacketFiles(const QStringList& files, const QStringList& lineLists) {
    // More lists than files means some --packet-lines has no file to apply to.
    if (lineLists.size() > files.size()) return Refuse(QStringLiteral("--packet-lines without its --packet."));
    std::vector<QList<int>> picked;
    // All lists are parsed before any file is opened, so a bad list stops the probe with nothing
    // entered.
    for (const QString& list : lineLists) {
        QString error;
        picked.push_back(PacketLineNumbers(list, error));
        if (!error.isEmpty()) return Refuse(error);
    }
    // Confirmations are answered yes, as a user entering the packet would.
    SetConfirmUI([](TConfirmationModel&) { return static_cast<int>(crYes); });
    // Any unusable file sets 1, even after a failed run; a run's 3 is kept only while no earlier
    // problem has set a code.
    int code = 0;
    Guarded(QStringLiteral("Probe.Packet error"), [&] {
        // A packet of the probe's own: the user's packet.json stays as it is. Its journal is kept
        // beside it like the user's, so a probe cut off leaves no line to be sent twice.
        TPacketModel model(AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("probe-packet.json")));
        model.Init();
        for (qsizetype i = 0; i < files.size(); ++i) {
            // The absolute path is what the reader receives and what the summary line prints.
            const QString file = QFileInfo(files[i]).absoluteFilePath();
            TPacket* packet = nullptr;
            try {
                packet = PacketOfFile(model.Packets(), file);
            } catch (const std::exception& e) {
                code = Refuse(ExceptionMessage(e));
                continue;
            }
            // The i-th list goes with the i-th file; files past the last list get an empty list
            // and run whole.
            if (!Load(*packet, file, i < static_cast<qsizetype>(picked.size()) ? picked[i] : QList<int>())) {
                code = 1;
                continue;
            }
            Print(QStringLiteral("packet %1: %2 lines").arg(file).arg(packet->RecordCount()));
            if (const int run = Run(*packet); run != 0 && code == 0) code = run;
        }
    });
    // Clears the automatic yes installed above once every file is done.
    SetConfirmUI(nullptr);
    return code;
}
