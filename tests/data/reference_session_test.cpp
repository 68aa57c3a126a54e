// Reference data against the simulator: its tables through the cache into the
// classifier, and single tables into memory tables.

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "data/classifier.h"
#include "data/mem_table_reader.h"
#include "data/security_currency.h"
#include "memtable/date_time_text.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "net/user_client.h"
#include "support/session_fixture.h"

#include <memory>

namespace {

// The fixture logs on as TRADER1 against the simulator and loads the MetaData global. TearDown
// frees the globals the tests set and then ends the session.
class ReferenceSession : public TSessionTest {
protected:
    void SetUp() override {
        TSessionTest::SetUp();
        User->LogoffPause = 0;
        ASSERT_TRUE(LogOn("TRADER1"));
        auto& f = ObjectFactory();
        // The MetaData global takes ownership through release, and TearDown frees it last among
        // the globals.
        MetaData = f.CreateObject<TMetaData>().release();
        ASSERT_TRUE(MetaData->Init());
    }
    void TearDown() override {
        FreeAndNil(Classifier);
        FreeAndNil(CacheData);
        FreeAndNil(CacheSnapshot);
        FreeAndNil(SecurityCurrency);
        FreeAndNil(MetaData);
        TSessionTest::TearDown();
    }

    // A memory table declared from the metadata, as the callers declare theirs.
    std::unique_ptr<TMemTable> Declared(const QString& name) {
        // The pointer starts null, DefineMemTable fills it, and the returned unique_ptr owns the
        // table.
        TMemTable* table = nullptr;
        EXPECT_TRUE(MetaData->DefineMemTable(name, "", table)) << name.toStdString();
        return std::unique_ptr<TMemTable>(table);
    }
};

}  // namespace

TEST_F(ReferenceSession, TheClassifierReadsTheServersReferenceTablesFromTheCache) {
    auto& f = ObjectFactory();
    // The user's folders are set and created before the cache objects are made.
    AppFolders->SetUser(User->Login());
    AppFolders->CreateFolders();
    SecurityCurrency = f.CreateObject<TSecurityCurrency>().release();
    SecurityCurrency->Init();
    CacheSnapshot = f.CreateObject<TCacheSnapshot>().release();
    CacheSnapshot->Init();
    CacheData = f.CreateObject<TCacheData>().release();
    ASSERT_TRUE(CacheData->Init());

    // Each reference table into its cache table, as the initial load leaves them.
    int rows[TClassifier::ListCount] = {};
    for (int i = 0; i < TClassifier::ListCount; ++i) {
        const TClassifierRec& rec = TClassifier::Records()[static_cast<size_t>(i)];
        // Each list gets its own alias: TREF0, TREF1 and so on.
        const QString alias = QStringLiteral("TREF%1").arg(i);
        QStringList records;
        ASSERT_TRUE(UserClient->LoadTableRecords(User->SessionId(), rec.TableName, rec.Params, records));
        ASSERT_TRUE(CacheData->CreateTable(rec.TableName, rec.Params, alias));
        for (int r = 0; r < records.size(); ++r) {
            // An empty record is the server's mark of an empty table, so it is skipped and not
            // counted.
            if (records[r].isEmpty()) continue;
            // Versions run 1, 2, 3 by row. The flag after true is set only for the last record, so
            // with 5 records it is set when r is 4.
            ASSERT_TRUE(CacheData->InsertRecordSynch(rec.TableName, rec.Params, true, r == records.size() - 1, "test",
                                                     r + 1, 1, records[r], alias));
            ++rows[i];
        }
    }

    Classifier = f.CreateObject<TClassifier>().release();
    ASSERT_TRUE(Classifier->Init()) << messages.Texts().join('\n').toStdString();
    for (int i = 0; i < TClassifier::ListCount; ++i) {
        // Every reference table must have rows in the simulator, or the count check would prove
        // nothing.
        EXPECT_GT(rows[i], 0) << i;
        EXPECT_EQ(Classifier->List(i).Count(), rows[i])
            << TClassifier::Records()[static_cast<size_t>(i)].TableName.toStdString();
    }

    // The server's board methods and firm kinds come through as the sets they stand for.
    const TBoards& boards = Classifier->Boards();
    ASSERT_NE(boards.Find("TRAN"), nullptr);
    // The server's "0001"-style strings come through as bit sets; TRAN has method 3 alone.
    EXPECT_EQ(boards.Find("TRAN")->OrderMethods(), 1u << 3);
    EXPECT_FALSE(TClassifier::IsRegularBoard(boards.Find("TRAN")));
    EXPECT_FALSE(TClassifier::IsRegularBoard(boards.Find("CORR")));
    EXPECT_TRUE(TClassifier::IsRegularBoard(boards.Find("EQBR")));
    EXPECT_EQ(boards.Find("EQBR")->OrderMethods(), (1u << 0) | (1u << 1) | (1u << 4) | (1u << 5) | (1u << 7) |
                                                       (1u << 8) | (1u << 9) | (1u << 14) | (1u << 15));
    EXPECT_EQ(boards.Find("REPO")->MarketKind(), 3);
    // REPO is the only board with method 10.
    EXPECT_EQ(Classifier->BoardCodes(1u << 10), QStringList({"REPO"}));
    EXPECT_EQ(boards.Find("EQBR")->DisplayName(), "Equities: order book");
    EXPECT_EQ(Classifier->MarketName("FOND"), "Stock market");
    EXPECT_EQ(Classifier->Firms().Find("RVX")->FirmKinds(), 1u << 3);
    EXPECT_EQ(Classifier->Firms().Find("FIRM01")->Edrpou(), "41000011");
    EXPECT_FALSE(Classifier->Instruments().Find("WRNT")->Active());
    EXPECT_EQ(Classifier->Instruments().Find("WRNT")->InstrKind(), 1);
    EXPECT_EQ(Classifier->Currencies().Find("USD")->DisplayName().isEmpty(), false);

    const TSecurity* dollarBond = Classifier->Securities().Find("UA4000900029");
    ASSERT_NE(dollarBond, nullptr);
    // The bond's currency is USD, and it has a maturity date and a yield-bearing type.
    EXPECT_EQ(dollarBond->Currency(), "USD");
    EXPECT_EQ(dollarBond->Decimals(), 2);
    EXPECT_TRUE(TClassifier::HasYield(dollarBond->SecType()));
    EXPECT_FALSE(dollarBond->MatDate().isNull());
    const TSecurity* share = Classifier->Securities().Find("BRST");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->Decimals(), 4);
    EXPECT_FALSE(TClassifier::HasYield(share->SecType()));
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(ReferenceSession, MemoryTablesOfOneServerTable) {
    // The firm's orders in full ("table"), then one of them by its number ("read").
    auto orders = Declared("ORDERS");
    // Empty params read the whole ORDERS table.
    ASSERT_TRUE(MakeMemTable("ORDERS", "", *orders));
    ASSERT_GT(orders->RecordCount(), 0);
    orders->First();
    const qint64 orderNo = orders->AsInt64("ORDERNO");

    auto one = Declared("ONEORDER");
    // The parameter is the order number zero-padded to 12 digits, so 42 becomes 000000000042.
    ASSERT_TRUE(MakeMemTable("ONEORDER", QStringLiteral("%1").arg(orderNo, 12, 10, QLatin1Char('0')), *one));
    ASSERT_EQ(one->RecordCount(), 1);
    one->First();
    EXPECT_EQ(one->AsInt64("ORDERNO"), orderNo);
    // Each field shared by both tables must show the same text for this order.
    for (const char* field : {"SECCODE", "SECBOARD", "PRICE", "QUANTITY", "BUYSELL", "ORDERTIME"})
        EXPECT_EQ(one->DisplayText(field), orders->DisplayText(field)) << field;
    EXPECT_NE(DateTimeToDayCount(one->AsDateTime("ORDERTIME")), 0.0) << "times are kept, not zeroed";
    // The single-order fetch is logged under resource "read".
    EXPECT_TRUE(LogText().contains("<< Resource: \"read\""));

    // The settlement codes of a bond on its board.
    auto codes = Declared("SEC_SETTLECODE");
    // The parameter is board BNDS followed by the code space-padded to 12 characters.
    ASSERT_TRUE(MakeMemTable("SEC_SETTLECODE",
                             QStringLiteral("BNDS") + QStringLiteral("UA4000900011").leftJustified(12), *codes));
    ASSERT_GT(codes->RecordCount(), 0);
    // The header has no end test; the loop breaks after the row whose number equals the count, so
    // each row is checked once. The count was asserted above zero.
    for (codes->First();; codes->Next()) {
        EXPECT_EQ(codes->DisplayText("SECCODE"), "UA4000900011");
        EXPECT_TRUE(codes->AsDateTime("SETTLEDATE").isValid());
        if (codes->RecNo() == codes->RecordCount()) break;
    }

    // A failed read leaves the table as it was.
    EXPECT_FALSE(MakeMemTable("ONEORDER", QStringLiteral("999999999999"), *one));
    EXPECT_EQ(one->RecordCount(), 1);
    EXPECT_EQ(one->AsInt64("ORDERNO"), orderNo);
}
