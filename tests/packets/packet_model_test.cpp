// The user's packets in "packet.json": what survives a save and a load, and a damaged file
// kept for a look rather than written over.

#include "packet_fixture.h"

#include "core/app_folders.h"
#include "core/dobject.h"
#include "core/publisher.h"
#include "meta/metadata.h"
#include "packets/packet_list.h"
#include "packets/packet_model.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace {

// The events a publisher sent.
class TEvents : public TDObject {
public:
    // Keeps every event in the order it arrives, with its parameter, so a test can compare the
    // whole sequence at once.
    void Notify(int32_t eventId, intptr_t param) override { Seen.emplace_back(eventId, param); }
    std::vector<std::pair<int32_t, intptr_t>> Seen;
};

class PacketModel : public TPacketsTest {
protected:
    QString ModelFile() const { return AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("packet.json")); }
    // The files beside "packet.json" whose names begin with "packet.".
    QStringList KeptAside() const {
        const QFileInfo info(ModelFile());
        // The pattern needs text between "packet." and ".json", so packet.json itself is never
        // listed.
        QStringList names = QDir(info.path()).entryList({"packet.*.json"}, QDir::Files);
        return names;
    }
};

TEST_F(PacketModel, GuidsAndStatusesSurviveASaveAndALoad) {
    QStringList guids;
    {
        TPacketModel model;
        TEvents events;
        model.Publisher().Subscribe(&events, evPacketChanged);
        ASSERT_TRUE(model.Init()) << "no file yet: nothing to read";
        // An Init with no file still publishes exactly one evPacketChanged, with 0 as its
        // parameter.
        EXPECT_EQ(events.Seen, (std::vector<std::pair<int32_t, intptr_t>>{{evPacketChanged, 0}}));
        ASSERT_EQ(model.Packets().Count(), 5);
        // The five packets come in kind order: position 0 holds kind 1 and position 4 holds kind
        // 5.
        for (int kind = 1; kind <= 5; ++kind) EXPECT_EQ(model.Packets().At(kind - 1)->Kind(), kind);

        TPacket& orders = *model.PacketOfKind(1);
        AddRecord(orders, {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}, {"PRICE", 32000}});
        AddRecord(orders, {{"SECCODE", "BRST"}, {"SECBOARD", "EQBR"}, {"PRICE", 123450}});
        AddRecord(*model.PacketOfKind(5), {{"SECCODE", "BRST"}, {"SECBOARD", "TRAN"}, {"QUANTITY", 100}});
        orders.SetStatus(0, psEntered);
        orders.SetStatus(1, psFailed);
        guids << orders.Guid(0) << orders.Guid(1) << model.PacketOfKind(5)->Guid(0);
        // Unsubscribed here because events is declared after model, so it is destroyed first while
        // model's destructor still has to run.
        model.Publisher().Unsubscribe(&events, evPacketChanged);
    }  // saved as the model goes

    TPacketModel model;
    ASSERT_TRUE(model.Init());
    const TPacket& orders = *model.PacketOfKind(1);
    ASSERT_EQ(orders.RecordCount(), 2);
    // Compared as lists, so each GUID must come back on its own row and in the same order.
    EXPECT_EQ(QStringList({orders.Guid(0), orders.Guid(1), model.PacketOfKind(5)->Guid(0)}), guids);
    EXPECT_EQ(orders.Status(0), psEntered);
    EXPECT_EQ(orders.Status(1), psFailed);
    EXPECT_EQ(Cell(orders, 1, "PRICE"), "123450");
    EXPECT_EQ(orders.CheckedCount(), 0) << "nothing is checked when the packets open";
    EXPECT_EQ(model.PacketOfKind(2)->RecordCount(), 0);
}

TEST_F(PacketModel, ElementsOfOtherNamesAreIgnored) {
    QDir().mkpath(QFileInfo(ModelFile()).path());
    // Only the element named exactly "ORDER" fills kind 1; "NOTHING" and the lowercase "order" are
    // passed over. Its QUANTITY is a string and its TRANSTATUS a number.
    WriteFileBytes(ModelFile(), R"({"DialogParams": [
        {"Name": "ORDER", "ParamSet": [{"SECCODE": "PLAG", "SECBOARD": "EQBR", "QUANTITY": "7", "TRANSTATUS": 1,
                                        "GUID": "11111111-2222-3333-4444-555555555555"}]},
        {"Name": "NOTHING", "ParamSet": [{"SECCODE": "BRST"}]},
        {"Name": "order", "ParamSet": [{"SECCODE": "KRPE"}]}
    ]})");
    TPacketModel model;
    ASSERT_TRUE(model.Init());
    const TPacket& orders = *model.PacketOfKind(1);
    ASSERT_EQ(orders.RecordCount(), 1);
    EXPECT_EQ(Cell(orders, 0, "SECCODE"), "PLAG");
    EXPECT_EQ(orders.Guid(0), "11111111-2222-3333-4444-555555555555");
    // The TRANSTATUS of 1 in the file is read back as psEntered.
    EXPECT_EQ(orders.Status(0), psEntered);
    for (int kind = 2; kind <= 5; ++kind) EXPECT_EQ(model.PacketOfKind(kind)->RecordCount(), 0) << kind;
}

TEST_F(PacketModel, ADamagedFileIsKeptAsideAndTheUserTold) {
    QDir().mkpath(QFileInfo(ModelFile()).path());
    // The text ends inside a string, so the JSON can not be parsed.
    const QByteArray damaged = R"({"DialogParams": [{"Name": "ORDER", "ParamSet": [{"SECCODE": "PL)";
    WriteFileBytes(ModelFile(), damaged);
    {
        TPacketModel model;
        // Init reports the failure but still leaves the packets in place, empty, so the test can
        // go on using them.
        EXPECT_FALSE(model.Init());
        EXPECT_EQ(model.PacketOfKind(1)->RecordCount(), 0);
        ASSERT_EQ(KeptAside().size(), 1);
        // The error shown names the file that the damaged one was moved to.
        EXPECT_TRUE(Errors().contains(KeptAside().constFirst())) << Errors().toStdString();
        // This is added after the failed load, so the save when this model goes writes a new
        // packet.json holding only this record.
        AddRecord(*model.PacketOfKind(1), {{"SECCODE", "KRPE"}, {"SECBOARD", "EQBR"}});
    }
    // What was kept is the damaged file as it was; the new one holds only what was added since.
    const QString kept = QFileInfo(ModelFile()).path() + "/" + KeptAside().constFirst();
    // The kept file holds the damaged text byte for byte, so it was moved aside and not rewritten.
    EXPECT_EQ(ReadFileBytes(kept), damaged);
    TPacketModel model;
    ASSERT_TRUE(model.Init());
    ASSERT_EQ(model.PacketOfKind(1)->RecordCount(), 1);
    EXPECT_EQ(Cell(*model.PacketOfKind(1), 0, "SECCODE"), "KRPE");
}

TEST_F(PacketModel, APacketTheServerDoesNotDescribeKeepsItsRecordsInTheFile) {
    {
        TPacketModel model;
        ASSERT_TRUE(model.Init());
        AddRecord(*model.PacketOfKind(1), {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}});
        AddRecord(*model.PacketOfKind(3), {{"SECCODE", "KRPE"}, {"SECBOARD", "EQQT"}});
    }
    {
        // Without the metadata no packet can hold a record.
        TMetaData* metaData = MetaData;
        // MetaData is a global. It is put back before the assertion, so a failed assertion can not
        // leave it null for later tests.
        MetaData = nullptr;
        TPacketModel model;
        const bool loaded = model.Init();
        MetaData = metaData;
        ASSERT_TRUE(loaded);
        EXPECT_EQ(model.PacketOfKind(1)->RecordCount(), 0);
    }
    TPacketModel model;
    ASSERT_TRUE(model.Init());
    // The model without metadata was destroyed in between, yet both records are back, so whatever
    // it saved kept them.
    ASSERT_EQ(model.PacketOfKind(1)->RecordCount(), 1);
    ASSERT_EQ(model.PacketOfKind(3)->RecordCount(), 1);
    EXPECT_EQ(Cell(*model.PacketOfKind(3), 0, "SECCODE"), "KRPE");
}

}  // namespace
