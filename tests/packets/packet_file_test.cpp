// Packet files (".pkt") and what a file from outside must not do to the terminal.

#include "packet_fixture.h"

#include "core/exception.h"
#include "packets/packet_file.h"
#include "packets/packet_kinds.h"

#include <QFile>
#include <QSet>

#include <functional>

namespace {

class PacketFile : public TPacketsTest {};

// Two orders are saved to a ".pkt" file and loaded twice into one packet. Both loads append in
// file order, and every record gets a GUID unlike the source's.
TEST_F(PacketFile, APacketFileLoadedTwiceAppendsTwiceWithNewGuids) {
    TOrdersPacket orders;
    AddRecord(orders, {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}, {"BUYSELL", "B"}, {"PRICE", 32000}, {"QUANTITY", 5}});
    AddRecord(orders, {{"SECCODE", "BRST"}, {"SECBOARD", "EQBR"}, {"BUYSELL", "S"}, {"PRICE", 123450}});
    ASSERT_TRUE(orders.SaveToFile(FilePath("two.pkt")));

    TOrdersPacket loaded;
    ASSERT_TRUE(loaded.LoadFromFile(FilePath("two.pkt")));
    ASSERT_TRUE(loaded.LoadFromFile(FilePath("two.pkt")));
    ASSERT_EQ(loaded.RecordCount(), 4);
    QSet<QString> guids = {orders.Guid(0), orders.Guid(1)};
    for (int row = 0; row < 4; ++row) guids.insert(loaded.Guid(row));
    EXPECT_EQ(guids.size(), 6) << "every load gives its records GUIDs of their own";
    // Row 2 is the first record of the second load.
    EXPECT_EQ(Cell(loaded, 2, "PRICE"), "32000");
    EXPECT_EQ(Cell(loaded, 3, "SECCODE"), "BRST");

    // The records of another kind's file are not this packet's.
    TQuotesPacket quotes;
    // Loading an order file into a quotes packet succeeds but adds nothing.
    ASSERT_TRUE(quotes.LoadFromFile(FilePath("two.pkt")));
    EXPECT_EQ(quotes.RecordCount(), 0);
}

TEST_F(PacketFile, AFileAppendedASliceAtATimeGivesWhatItGivesWhole) {
    TOrdersPacket source;
    const char* securities[] = {"PLAG", "BRST", "RVIF", "UA4000900011"};
    // 450 records with varied securities, boards, sides, prices and references, saved once in each
    // format.
    for (int i = 0; i < 450; ++i)
        AddRecord(source, {{"SECCODE", securities[i % 4]},
                           {"SECBOARD", i % 4 == 3 ? "BNDS" : "EQBR"},
                           {"ACCOUNT", "T010001"},
                           {"BUYSELL", i % 2 ? "S" : "B"},
                           {"PRICE", 10000 + i},
                           {"QUANTITY", i + 1},
                           {"BROKERREF", QStringLiteral("REF-%1").arg(i)}});
    for (const char* name : {"many.pkt", "many.csv"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(source.SaveToFile(FilePath(name)));
        TOrdersPacket whole;
        ASSERT_TRUE(whole.LoadFromFile(FilePath(name)));
        ASSERT_EQ(whole.RecordCount(), 450);

        // No time to spare: each slice takes what it must, one record (or one part of a ".pkt") at
        // least, and goes on from where the last one stopped.
        TOrdersPacket sliced;
        // Sliced already holds one record, so the file's records must land after it, at rows 1 to
        // 450.
        AddRecord(sliced, {{"SECCODE", "KRPE"}, {"SECBOARD", "EQBR"}});
        const TPacketFileContent content = TPacketFileReader(sliced, FilePath(name)).Read();
        int next = 0, slices = 0;
        while (next < content.RecordCount()) {
            const int from = next;
            // With a time budget of 0, each slice still appends at least one record and returns
            // where the next slice starts. The loop ends when that reaches RecordCount.
            next = sliced.AppendSlice(content, next, 0);
            ASSERT_GT(next, from);
            ++slices;
        }
        // More than one slice was needed.
        EXPECT_GT(slices, 1);
        ASSERT_EQ(sliced.RecordCount(), 451) << "appended after the record there was";
        QSet<QString> guids;
        for (int row = 0; row < 450; ++row) {
            guids.insert(sliced.Guid(row + 1));
            // Every field matches the whole load, so slicing changes nothing except the GUIDs.
            for (const char* field : {"SECCODE", "SECBOARD", "BUYSELL", "PRICE", "QUANTITY", "BROKERREF"})
                ASSERT_EQ(Cell(sliced, row + 1, field), Cell(whole, row, field)) << row << ' ' << field;
        }
        EXPECT_EQ(guids.size(), 450);
        // Every appended record has a GUID that is non-empty and unique.
        EXPECT_FALSE(guids.contains(QString()));
    }
    EXPECT_TRUE(messages.Messages.empty()) << Errors().toStdString();

    // A refused file goes no further than its first slice, and is told once.
    TOrdersPacket refused;
    // "many" is not a number for QUANTITY.
    const QString bad = WriteFile("bad.csv", "SECCODE;SECBOARD;QUANTITY\r\nPLAG;EQBR;many\r\n");
    // A refused file makes AppendSlice return -1, appends nothing and shows exactly one message.
    EXPECT_EQ(refused.AppendSlice(TPacketFileReader(refused, bad).Read(), 0, 10), -1);
    EXPECT_EQ(refused.RecordCount(), 0);
    EXPECT_EQ(messages.Messages.size(), 1u);
}

TEST_F(PacketFile, OnlyPktAndCsvNamesAreFiles) {
    TOrdersPacket orders;
    AddRecord(orders, {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}});
    // The extension check is case-sensitive: ".txt", ".PKT" and no extension throw on both load
    // and save. An empty name only returns false.
    for (const char* name : {"orders.txt", "orders.PKT", "orders"}) {
        EXPECT_THROW(orders.LoadFromFile(WriteFile(name, "{}")), Exception) << name;
        EXPECT_THROW(orders.SaveToFile(FilePath(name)), Exception) << name;
    }
    EXPECT_FALSE(orders.SaveToFile(QString())) << "no name, no file";
}

TEST_F(PacketFile, HostileFilesAreRefusedWithAReasonAndAppendNothing) {
    using TMake = std::function<void(const QString& path)>;
    // Wraps fixed content into a maker that writes it to the case's path.
    auto bytes = [](QByteArray content) {
        return TMake([content](const QString& path) { WriteFileBytes(path, content); });
    };
    const QByteArray header = "SECCODE;SECBOARD;QUANTITY\r\n";
    const QByteArray line = "PLAG;EQBR;1\r\n";
    QByteArray manyRecords = R"({"DialogParams":[{"Name":"ORDER","ParamSet":[)";
    // 100001 empty records, one past the limit.
    for (int i = 0; i <= 100000; ++i) manyRecords += i ? ",{}" : "{}";
    manyRecords += "]}]}";

    struct TCase {
        const char* What;
        const char* Name;
        TMake Make;
        const char* Said;
    };
    const TCase cases[] = {
        {"over 64 MiB", "big.csv",
         [&](const QString& path) {
             WriteFileBytes(path, header + line);
             QFile file(path);
             // One byte past 64 MiB.
             ASSERT_TRUE(file.resize(64LL * 1024 * 1024 + 1));
         },
         "is larger than 64 MiB"},
        {"over 100,000 lines", "lines.csv", bytes(header + line.repeated(100000)), "has more than 100000 lines"},
        {"a line over 64 KiB", "long.csv", bytes(header + "PLAG;EQBR;" + QByteArray(70000, '1') + "\r\n" + line),
         "Line 2 of the file \"long.csv\" is longer than 64 KiB"},
        {"a NUL byte", "nul.csv", bytes(header + QByteArray("PLAG;EQ\0BR;1\r\n", 14)), "holds a NUL byte"},
        {"a NUL byte in a packet file", "nul.pkt", bytes(QByteArray("{\"DialogParams\":[]}\0", 20)),
         "holds a NUL byte"},
        {"no JSON", "broken.pkt", bytes(R"({"DialogParams":[{"Name":"ORDER","ParamSet":[{)"),
         "error reading broken.pkt"},
        {"JSON that is not UTF-8", "latin.pkt",
         bytes("{\"DialogParams\":[{\"Name\":\"ORDER\",\"ParamSet\":[{\"BROKERREF\":\"caf\xE9\"}]}]}"),
         "error reading latin.pkt"},
        {"JSON of something else", "other.pkt", bytes(R"({"Orders":[]})"), "error reading other.pkt"},
        {"over 100,000 records", "many.pkt", bytes(manyRecords), "holds more than 100000 records"},
        {"no file", "missing.csv", [](const QString&) {}, "\"missing.csv\" does not exist"},
    };
    // Each case starts with cleared messages and deletes its file afterwards, so no case sees
    // another's file or errors.
    for (const TCase& c : cases) {
        messages.Messages.clear();
        const QString path = FilePath(c.Name);
        c.Make(path);
        TOrdersPacket orders;
        EXPECT_FALSE(orders.LoadFromFile(path)) << c.What;
        EXPECT_EQ(orders.RecordCount(), 0) << c.What;
        EXPECT_TRUE(Errors().contains(c.Said)) << c.What << ": " << Errors().toStdString();
        QFile::remove(path);
    }
}

}  // namespace
