#pragma once

// Reading a packet file off the main thread: the reader takes what it needs from the packet on
// the main thread, reads and checks the whole file anywhere, and hands back complete records that
// TPacket::Append adds on the main thread. A file with one bad line appends nothing.
//
//   TPacketFileReader reader(packet, fileName);          // main thread; raises "wrong file format"
//   TPacketFileContent content = reader.Read(progress, &cancel);  // any thread
//   packet.Append(content);                               // main thread

#include "core/json_fwd.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TPacket;

// Limits of a file read into a packet.
constexpr qint64 PacketFileMaxBytes = 64LL * 1024 * 1024;
constexpr int PacketFileMaxLines = 100000;  // lines of a ".csv", records of a ".pkt"
constexpr int PacketFileMaxLineBytes = 64 * 1024;

// One value of a record: the field's position in the packet's `Records` and its value as the
// field's type takes it (qint64, double, QString, a day count for a date-time, bool); an invalid
// value empties the field.
struct TPacketFieldValue {
    int Field = -1;
    QVariant Value;
};
using TPacketRecordValues = std::vector<TPacketFieldValue>;

struct TPacketFileContent {
    QString FileName;
    bool Cancelled = false;
    // Why the file was refused, one text a reason (a line each for refused lines).
    QStringList Errors;
    // Of a ".csv": the records in file order.
    std::vector<TPacketRecordValues> Records;
    // Of a ".pkt": {"ParamSet": [...]} holding the records of the packet's transaction.
    std::shared_ptr<const TJson> ParamSets;

    bool Refused() const { return Cancelled || !Errors.isEmpty(); }
    int RecordCount() const;
};

// Called now and then from the reading thread: bytes or lines done of the total.
using TPacketReadProgress = std::function<void(qint64 done, qint64 total)>;

class TPacketFileReader {
public:
    // Main thread: the packet's fields, its transaction's parameters and the securities' price
    // decimals. Raises "wrong file format" unless the name ends in ".pkt" or ".csv".
    TPacketFileReader(const TPacket& packet, const QString& fileName);
    ~TPacketFileReader();
    TPacketFileReader(TPacketFileReader&&) noexcept;

    // Any thread: the whole file read and checked. A set cancel flag ends it without records.
    TPacketFileContent Read(const TPacketReadProgress& progress = {}, const std::atomic<bool>* cancel = nullptr) const;

    struct TLayout;

private:
    std::unique_ptr<const TLayout> layout_;
};

// Whether a name ends in ".csv" (exactly, as the file dialog's filter gives it).
bool IsCsvFileName(const QString& fileName);
bool IsPktFileName(const QString& fileName);
