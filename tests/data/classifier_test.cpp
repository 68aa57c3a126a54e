// The reference lists read from a real cache file over a small metadata.

#include "data/classifier.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/security_currency_map.h"
#include "cache/test_cache.h"
#include "core/app_folders.h"
#include "core/log.h"
#include "core/translator.h"
#include "meta/metadata.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The reference tables laid out as the server describes them, with columns the lists do not read.
const char* kReferenceMetadata = R"({"version":"20261212000002",
 "tables":[
  {"name":"MARKETS","fields":[{"name":"MARKETID","type":"CHAR","size":4,"isKey":true},
     {"name":"MARKETNAME","type":"CHAR","size":64},{"name":"STATUS","type":"CHAR","size":1,"enumType":"TStatus"},
     {"name":"LATNAME","type":"CHAR","size":64}]},
  {"name":"BOARDS","fields":[{"name":"BOARDID","type":"CHAR","size":4,"isKey":true},
     {"name":"BOARDNAME","type":"CHAR","size":64},{"name":"STATUS","type":"CHAR","size":1,"enumType":"TStatus"},
     {"name":"ORDERMETHODS","type":"CHAR","size":32},{"name":"DESCRIPTION","type":"CHAR","size":128},
     {"name":"MARKETID","type":"CHAR","size":4},{"name":"LATNAME","type":"CHAR","size":64}]},
  {"name":"INSTRUMENTS","fields":[{"name":"INSTRID","type":"CHAR","size":4,"isKey":true},
     {"name":"INSTRNAME","type":"CHAR","size":64},{"name":"STATUS","type":"CHAR","size":1,"enumType":"TStatus"},
     {"name":"INSTRTYPE","type":"CHAR","size":1},{"name":"QUOTEBASIS","type":"CHAR","size":1}]},
  {"name":"CURRENCY","fields":[{"name":"CURRCODE","type":"CHAR","size":4,"isKey":true},
     {"name":"CURRENCYNAME","type":"CHAR","size":64},{"name":"CROSSRATE","type":"INTEGER","size":12}]},
  {"name":"TRDTIMETYPES","fields":[{"name":"TYPE","type":"CHAR","size":4,"isKey":true},
     {"name":"DESCRIPTION","type":"CHAR","size":128}]},
  {"name":"FIRMS","fields":[{"name":"FIRMID","type":"CHAR","size":12,"isKey":true},
     {"name":"FIRMNAME","type":"CHAR","size":64},{"name":"STATUS","type":"CHAR","size":1},
     {"name":"EDRPOU","type":"CHAR","size":8},{"name":"PHONE","type":"CHAR","size":40},
     {"name":"TYPE","type":"CHAR","size":24}]},
  {"name":"SETTLECODES","fields":[{"name":"SETTLECODE","type":"CHAR","size":12,"isKey":true},
     {"name":"DESCRIPTION","type":"CHAR","size":64},{"name":"SETTLEDATE","type":"DATE","size":10}]},
  {"name":"SECURITIES","fields":[{"name":"SECBOARD","type":"CHAR","size":4,"isKey":true},
     {"name":"SECCODE","type":"CHAR","size":12,"isKey":true},{"name":"SECNAME","type":"CHAR","size":64},
     {"name":"FACEVALUE","type":"INTEGER","size":16},{"name":"FACEUNIT","type":"CHAR","size":4},
     {"name":"DECIMALS","type":"INTEGER","size":2},{"name":"MATDATE","type":"DATE","size":10},
     {"name":"CURRENCYID","type":"CHAR","size":4},{"name":"QUOTEBASIS","type":"CHAR","size":1},
     {"name":"ISIN","type":"CHAR","size":12},{"name":"SECTYPE","type":"CHAR","size":1},
     {"name":"NEXTCOUPON","type":"DATE","size":10}]}],
 "transactions":[],
 "types":[{"name":"TStatus","kind":"COMBO","size":1,"consts":[{"name":"Active","value":"A","caption":"Active"}]}]})";

// Separator placed between the indexed pieces of a cache record. Each piece starts with the
// two-digit index of its field in the table's metadata, so "05FOND" in a BOARDS row sets field 5,
// MARKETID.
const QChar D(127);

// The cache completes the securities' currency from the settlement currencies.
struct TTestCurrencies : ISecurityCurrencyMap {
    // Only BRST gets a currency, USD, and every other code gets an empty string. A security with
    // its own CURRENCYID piece keeps that value, while BRST, which has none, takes USD from here.
    QString CurrencyOf(const QString& code) const override { return code == "BRST" ? "USD" : QString(); }
};

// The fixture sends the log to a temporary home and opens a test cache over the reference
// metadata. It also installs a fresh classifier and the test currency map in the globals the
// classifier reads.
class ClassifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is closed before the new file name is set, so all later lines go to the
        // temporary Debug.log that LogText reads.
        CloseLog();
        logFile = home.Path() + "/Debug.log";
        SetLogFileName(logFile);
        SetLogLevel(llDebug);
        meta = ObjectFactory().CreateObject<TBasicMetaData>();
        meta->LoadText(kReferenceMetadata, "meta.json");
        // The cache is opened with the same version as the metadata text. On failure, the recorded
        // messages are printed.
        ASSERT_TRUE(OpenTestCache(meta.get(), "20261212000002")) << messages.Texts().join('\n').toStdString();
        // The Classifier global takes ownership through release, and TearDown frees it.
        Classifier = ObjectFactory().CreateObject<TClassifier>().release();
        SecurityCurrencyMap = &currencies;
    }

    void TearDown() override {
        // The map global points at a fixture member, so it is cleared first and does not outlive
        // the fixture.
        SecurityCurrencyMap = nullptr;
        FreeAndNil(Classifier);
        CloseTestCache();
        meta.reset();
        CloseLog();
    }

    // Creates the cache table of a list (alias: the table name, or TSECDESCR) and writes its rows.
    void Fill(const QString& table, const QString& params, const std::vector<QStringList>& rows) {
        // A table with no parameters is cached under its own name. Any parameter gives the alias
        // TSECDESCR, which is the alias the securities list, read with DESCRIPTIONS, is cached
        // under here.
        const QString alias = params.isEmpty() ? table : QStringLiteral("TSECDESCR");
        ASSERT_TRUE(CacheData->CreateTable(table, params, alias)) << table.toStdString();
        // Rows get versions 1, 2, 3 and so on in order, and the same number is passed as both
        // version arguments.
        int version = 0;
        for (const QStringList& pieces : rows) {
            ++version;
            ASSERT_TRUE(CacheData->InsertRecordSynch(table, params, true, true, "test", version, version,
                                                     pieces.join(D), alias))
                << pieces.join(' ').toStdString();
        }
    }

    // Every list with rows that reach the edge cases.
    void FillAll() {
        // The rps market has no STATUS piece and a lower-case code. XMKT is a code outside the
        // known market kinds.
        Fill("MARKETS", "",
             {{"00FOND", "01Фондовий ринок", "02A", "03Stock market"},
              {"00rps", "01Ринок РЕПО", "03Repo market"},
              {"00XMKT", "01Інший", "03Other market"}});
        // ORDERMETHODS, piece 03, is read one character per bit. "0001" sets bit 3, the
        // 32-character EQBR string sets bits 0, 1 and 31, and NONE has no piece, which gives 0.
        // X'Y names market NONE, which no market row has.
        Fill("BOARDS", "",
             {{"00TRAN", "01Виведення", "030001", "05FOND", "06Asset withdrawal"},
              {"00EQBR", "01Акції", "0311000000000000000000000000000001", "05FOND", "06Equities"},
              {"00CORR", "01Виправлення", "031", "05FOND", "06Trade correction"},
              {"00CANC", "01Скасування", "0301", "05FOND", "06Trade cancellation"},
              {"00REPO", "01РЕПО", "0300000000001", "05RPS", "06Repo deals"},
              {"00X'Y", "01Лапка", "03001", "05NONE", "06Quote"},
              {"00NONE", "01Без методів", "05FOND", "06No methods"}});
        // The type letters are S, W, Z and the unknown Q, and NOTY has no type at all. STATUS is
        // A, S or a blank.
        Fill("INSTRUMENTS", "",
             {{"00SHRS", "01Shares", "02A", "03S", "04P"},
              {"00NOTY", "01No type", "02A"},
              {"00WRNT", "01Warrants", "02S", "03W", "04Y"},
              {"00GBND", "01Government bonds", "02 ", "03Z"},
              {"00ODD", "01Unknown type", "02A", "03Q"}});
        // USD has no CROSSRATE piece.
        Fill("CURRENCY", "", {{"00UAH", "01Гривня", "02100"}, {"00USD", "01US dollar"}});
        Fill("TRDTIMETYPES", "", {{"00OPEN", "01Start of trading"}, {"00CLOS", "01End of trading"}});
        // For firms, piece 05 is TYPE and piece 03 is EDRPOU. RVX has only the type "1".
        Fill("FIRMS", "",
             {{"00FIRM01", "01Dnipro Capital", "02A", "0341000011", "05001010000000000000000001"},
              {"00RVX", "01Exchange", "051"}});
        Fill("SETTLECODES", "", {{"00T0", "01Same day", "022026-12-12"}, {"00CANCEL", "01Cancellation"}});
        // These pieces start at 01 (SECCODE), so no row has a board. BRST lacks CURRENCYID, NOTYPE
        // lacks SECTYPE, and ODD has the SECTYPE Z.
        Fill("SECURITIES", "DESCRIPTIONS",
             {{"01BRSTB1", "02Borysfen bond", "031000", "04UAH", "052", "062028-06-30", "07UAH", "08P",
               "09UA0000000001", "10C", "112027-01-15"},
              {"01BRST", "02Borysfen Steel", "0325", "04UAH", "054", "08P", "101"},
              {"01NOTYPE", "02No type", "050"},
              {"01ODD", "02Unknown type", "10Z"}});
    }

    // Closing the log flushes it so the file can be read whole. The log is then reopened on the
    // same file at debug level, so later steps keep logging there.
    QString LogText() {
        CloseLog();
        const QString text = QString::fromUtf8(ReadFileBytes(logFile));
        SetLogFileName(logFile);
        SetLogLevel(llDebug);
        return text;
    }

    TTempHome home;
    TMessageRecorder messages;
    TTestCurrencies currencies;
    std::unique_ptr<TBasicMetaData> meta;
    QString logFile;
};

}  // namespace

TEST_F(ClassifierTest, ListsAreReadFromTheCacheSortedAndFoundByCode) {
    FillAll();
    // If Init fails, the recorded messages are printed.
    ASSERT_TRUE(Classifier->Init()) << messages.Texts().join('\n').toStdString();
    // A second load replaces the lists instead of adding to them.
    ASSERT_TRUE(Classifier->Init());
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    // The check runs through the reader's Run, so it sees the reader's data-set holder after both
    // loads.
    CacheData->Reader()->Run(
        [] { EXPECT_EQ(CacheData->Reader()->DataSets().Count(), 0) << "the data-set holder is returned to the pool"; });

    // Each count is the number of rows FillAll writes to that list's table, and a second Init must
    // not double it.
    const int counts[TClassifier::ListCount] = {3, 7, 5, 2, 2, 2, 2, 4};
    for (int i = 0; i < TClassifier::ListCount; ++i) {
        const TClassifierRecords& list = Classifier->List(i);
        EXPECT_EQ(list.Count(), counts[i]) << TClassifier::Records()[static_cast<size_t>(i)].TableName.toStdString();
        // Each neighbour pair must compare strictly below zero ignoring case, which proves the
        // list is sorted and has no duplicate codes.
        for (int j = 1; j < list.Count(); ++j)
            EXPECT_LT(list.ItemAt(j - 1)->Code().compare(list.ItemAt(j)->Code(), Qt::CaseInsensitive), 0);
    }
    const QString log = LogText();
    // Each loaded list logs its table name and item count.
    EXPECT_TRUE(log.contains("Classifier \"BOARDS\" was loaded. Items count: 7.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Classifier \"SECURITIES\" was loaded. Items count: 4.")) << log.toStdString();

    // Markets: the Latin name in English; the kind by the code's place in the known list.
    const TMarkets& markets = Classifier->Markets();
    // "fond" finds FOND because lookup ignores case.
    ASSERT_NE(markets.Find("fond"), nullptr);
    EXPECT_EQ(markets.Find("FOND")->DisplayName(), "Stock market");
    EXPECT_EQ(markets.Find("FOND")->MarketKind(), 1);
    EXPECT_EQ(markets.Find("RPS")->MarketKind(), 3) << "compared ignoring case";
    // XMKT is not in the known list, so its kind is 0.
    EXPECT_EQ(markets.Find("XMKT")->MarketKind(), 0);
    EXPECT_EQ(Classifier->MarketName("FOND"), "Stock market");
    // An unknown or empty code gives an empty name rather than a failure.
    EXPECT_EQ(Classifier->MarketName("NOPE"), "");
    EXPECT_EQ(Classifier->MarketName(""), "");

    // Boards: order methods by character position, regular boards, the SQL list.
    const TBoards& boards = Classifier->Boards();
    const TBoard* tran = boards.Find("TRAN");
    ASSERT_NE(tran, nullptr);
    // The '1' at character 3 of "0001" gives the single bit 3.
    EXPECT_EQ(tran->OrderMethods(), 1u << 3) << "three zeros and a one: method 3 alone";
    EXPECT_EQ(tran->DisplayName(), "Asset withdrawal");
    // TRAN's market is FOND, and the board takes its market's kind, 1.
    EXPECT_EQ(tran->MarketKind(), 1);
    EXPECT_EQ(boards.Find("EQBR")->OrderMethods(), (1u << 0) | (1u << 1) | (1u << 31));
    // REPO names its market RPS while the market row is rps, yet kind 3 still comes through.
    EXPECT_EQ(boards.Find("REPO")->MarketKind(), 3);
    EXPECT_EQ(boards.Find("NONE")->OrderMethods(), 0u);

    struct MethodCase {
        const char* board;
        int method;
        bool has;
    };
    // Methods 32, 33 and -1 fall outside the 32 bits and give false. An unknown or empty board
    // also gives false, and "eqbr" matches EQBR ignoring case.
    const MethodCase methods[] = {{"EQBR", 0, true},   {"EQBR", 31, true},  {"eqbr", 1, true},   {"EQBR", 2, false},
                                  {"EQBR", 32, false}, {"EQBR", 33, false}, {"EQBR", -1, false}, {"TRAN", 3, true},
                                  {"REPO", 10, true},  {"NOPE", 0, false},  {"", 0, false}};
    for (const MethodCase& c : methods)
        EXPECT_EQ(Classifier->HasOrderMethod(c.board, c.method), c.has) << c.board << " " << c.method;

    struct RegularCase {
        const char* board;
        bool regular;
    };
    // Among these boards, only TRAN, CORR and CANC are not regular. NONE, with no methods at all,
    // still counts as regular.
    const RegularCase regular[] = {{"TRAN", false}, {"CORR", false}, {"CANC", false},
                                   {"EQBR", true},  {"REPO", true},  {"NONE", true}};
    for (const RegularCase& c : regular)
        EXPECT_EQ(TClassifier::IsRegularBoard(boards.Find(c.board)), c.regular) << c.board;
    EXPECT_FALSE(TClassifier::IsRegularBoard(nullptr));

    // BoardCodes lists, sorted by code, every board whose methods share a bit with the mask. REPO
    // has bit 10 and X'Y has bit 2; for bit 0, CORR ("1") and EQBR match; bit 5 matches none.
    EXPECT_EQ(Classifier->BoardCodes((1u << 2) | (1u << 10)), QStringList({"REPO", "X'Y"}));
    EXPECT_EQ(Classifier->BoardCodes(1u << 0), QStringList({"CORR", "EQBR"}));
    EXPECT_EQ(Classifier->BoardCodes(1u << 1), QStringList({"CANC", "EQBR"}));
    EXPECT_TRUE(Classifier->BoardCodes(1u << 5).isEmpty());

    // Instruments: the kind letter, the quote basis, the status.
    struct InstrCase {
        const char* code;
        int kind;
        QChar quoteBasis;
        bool active;
    };
    // SHRS, NOTY and ODD share kind 2, so a missing or unknown letter reads as S does, while W
    // gives 1 and Z gives 4. A missing QUOTEBASIS is a space, and only STATUS A counts as active.
    const InstrCase instruments[] = {{"SHRS", 2, 'P', true},
                                     {"NOTY", 2, ' ', true},
                                     {"WRNT", 1, 'Y', false},
                                     {"GBND", 4, ' ', false},
                                     {"ODD", 2, ' ', true}};
    for (const InstrCase& c : instruments) {
        const TInstrument* item = Classifier->Instruments().Find(c.code);
        ASSERT_NE(item, nullptr) << c.code;
        EXPECT_EQ(item->InstrKind(), c.kind) << c.code;
        EXPECT_EQ(item->QuoteBasis(), c.quoteBasis) << c.code;
        EXPECT_EQ(item->Active(), c.active) << c.code;
    }

    EXPECT_EQ(Classifier->Currencies().Find("usd")->DisplayName(), "US dollar");
    EXPECT_EQ(Classifier->TrdTimeTypes().Find("OPEN")->DisplayName(), "Start of trading");

    const TFirm* firm = Classifier->Firms().Find("FIRM01");
    ASSERT_NE(firm, nullptr);
    // In TYPE "001010000000000000000001", the '1's at characters 2 and 4 count. The last '1' lies
    // past character 20 and is dropped.
    EXPECT_EQ(firm->FirmKinds(), (1u << 2) | (1u << 4)) << "only the first 20 characters count";
    EXPECT_EQ(firm->Edrpou(), "41000011");
    // RVX's type "1" sets bit 0 alone.
    EXPECT_EQ(Classifier->Firms().Find("RVX")->FirmKinds(), 1u);

    // SETTLEDATE is read as yyyy-mm-dd, and without the piece the date is null.
    EXPECT_EQ(Classifier->SettleCodes().Find("T0")->SettleDate(), QDate(2026, 12, 12));
    EXPECT_TRUE(Classifier->SettleCodes().Find("CANCEL")->SettleDate().isNull());

    // Securities: the type's position decides the yield column.
    const TSecurity* bond = Classifier->Securities().Find("BRSTB1");
    ASSERT_NE(bond, nullptr);
    EXPECT_EQ(bond->DisplayName(), "Borysfen bond");
    EXPECT_EQ(bond->Decimals(), 2);
    EXPECT_EQ(bond->FaceValue(), 1000.0);
    EXPECT_EQ(bond->FaceUnit(), "UAH");
    // The bond has its own CURRENCYID, so the map is not used.
    EXPECT_EQ(bond->Currency(), "UAH");
    EXPECT_EQ(bond->QuoteBasis(), QChar('P'));
    EXPECT_EQ(bond->MatDate(), QDate(2028, 6, 30));
    EXPECT_EQ(bond->NextCoupon(), QDate(2027, 1, 15));
    // SECTYPE C sits at position 11 of the type string 123456789ABCM used below, and SecType holds
    // that position.
    EXPECT_EQ(bond->SecType(), 11);
    EXPECT_TRUE(TClassifier::HasYield(bond->SecType()));

    const TSecurity* share = Classifier->Securities().Find("BRST");
    // Type 1 is position 0, and BRST's missing currency comes from the test map. NOTYPE with no
    // type and ODD with Z, which is not in the string, also give 0.
    EXPECT_EQ(share->SecType(), 0);
    EXPECT_FALSE(TClassifier::HasYield(share->SecType()));
    EXPECT_EQ(share->Currency(), "USD");
    EXPECT_TRUE(share->NextCoupon().isNull());
    EXPECT_TRUE(share->MatDate().isNull());
    EXPECT_EQ(Classifier->Securities().Find("NOTYPE")->QuoteBasis(), QChar(' '));
    EXPECT_EQ(Classifier->Securities().Find("NOTYPE")->SecType(), 0);
    EXPECT_EQ(Classifier->Securities().Find("ODD")->SecType(), 0);

    // HasYield is true at the positions of 3, 4, 5, 6, 8 and C and false at the rest.
    const QString types = "123456789ABCM";
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(TClassifier::HasYield(i), QString("34568C").contains(types[i])) << types[i].toLatin1();
    // Positions outside 0 to 12 have no yield.
    EXPECT_FALSE(TClassifier::HasYield(-1));
    EXPECT_FALSE(TClassifier::HasYield(13));
}

TEST_F(ClassifierTest, NamesFollowTheInterfaceLanguage) {
    FillAll();
    // With language index 2, markets and boards give MARKETNAME and BOARDNAME instead of LATNAME.
    // The index is set before Init loads the lists.
    Translator->Languages().SetIndex(2);
    ASSERT_TRUE(Classifier->Init());
    EXPECT_EQ(Classifier->MarketName("FOND"), "Фондовий ринок");
    EXPECT_EQ(Classifier->Boards().Find("EQBR")->DisplayName(), "Акції");
    EXPECT_EQ(Classifier->Currencies().Find("UAH")->DisplayName(), "Гривня") << "other lists have one name";
}

TEST_F(ClassifierTest, AMissingCacheTableStopsTheLoadWithTheListsSoFar) {
    // One row per list, so the lists loaded before the failure can be counted.
    Fill("MARKETS", "", {{"00FOND", "01Фондовий ринок", "03Stock market"}});
    Fill("BOARDS", "", {{"00EQBR", "01Акції", "0311", "05FOND", "06Equities"}});
    Fill("INSTRUMENTS", "", {{"00SHRS", "01Shares", "02A", "03S"}});
    Fill("CURRENCY", "", {{"00UAH", "01Гривня"}});
    Fill("TRDTIMETYPES", "", {{"00OPEN", "01Start"}});
    Fill("FIRMS", "", {{"00RVX", "01Exchange"}});
    Fill("SETTLECODES", "", {{"00T0", "01Same day"}});
    // The securities are cached, but not with the parameters the list is read from.
    ASSERT_TRUE(CacheData->CreateTable("SECURITIES", "", "SECURITIES"));

    // SECURITIES is the last list and is read with DESCRIPTIONS. Only the table with empty params
    // is cached, so no alias is found and Init fails.
    EXPECT_FALSE(Classifier->Init());
    const QString text = "Cannot define alias of cache table \"SECURITIES\" with params \"DESCRIPTIONS\".";
    // Exactly one error is shown, carrying the Classifier.Init error prefix, and the same text
    // goes to the log.
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(messages.Messages[0].Text, "Classifier.Init error: " + text);
    EXPECT_TRUE(LogText().contains("Classifier.Init error: " + text));
    EXPECT_EQ(Classifier->SettleCodes().Count(), 1) << "the lists before it stay";
    EXPECT_EQ(Classifier->Securities().Count(), 0);
    // Even after the failure, the reader's data-set holder is back in the pool.
    CacheData->Reader()->Run([] { EXPECT_EQ(CacheData->Reader()->DataSets().Count(), 0); });

    // The first list missing leaves every list empty, also those of the earlier load.
    messages.Messages.clear();
    // Deleting MARKETS from the snapshot's tables makes the first list's lookup fail on the next
    // Init.
    delete CacheSnapshot->Tables().FindTable("MARKETS", "");
    EXPECT_FALSE(Classifier->Init());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.endsWith("cache table \"MARKETS\" with params \"\"."));
    // Every list is emptied, including the settle codes the failed load had kept.
    for (int i = 0; i < TClassifier::ListCount; ++i) EXPECT_EQ(Classifier->List(i).Count(), 0) << i;
}

TEST_F(ClassifierTest, AFailedSelectEndsTheLoadAndCountsTheList) {
    Fill("MARKETS", "", {{"00FOND", "01Фондовий ринок", "03Stock market"}});
    // Registered, but the cache table is not there.
    CacheSnapshot->Tables().Register("BOARDS", "", "TNOBOARDS");
    // The alias resolves, so the failure comes from reading the missing table.
    EXPECT_FALSE(Classifier->Init());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.startsWith("Classifier.Init error: ")) << messages.Texts()[0].toStdString();
    const QString log = LogText();
    EXPECT_TRUE(log.contains("Classifier \"MARKETS\" was loaded. Items count: 1."));
    // BOARDS is still logged, with 0 items, even though its read failed.
    EXPECT_TRUE(log.contains("Classifier \"BOARDS\" was loaded. Items count: 0."));
    EXPECT_EQ(Classifier->Markets().Count(), 1);
    // The checks run on the reader and confirm that the failed read returned its data-set holder
    // and left no transaction open.
    CacheData->Reader()->Run([] {
        CacheData->Reader()->Run([] { EXPECT_EQ(CacheData->Reader()->DataSets().Count(), 0); });
        EXPECT_FALSE(CacheData->Reader()->Connection().InTransaction()) << "no transaction is left open on the reader";
    });
}
