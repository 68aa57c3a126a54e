#include "cache/security_currency_map.h"
#include "cache/sql_params.h"
#include "cache_fixture.h"
#include "core/exception.h"
#include "core/translator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using Cache = TCacheTest;
const QChar D(127);
QString Rec(std::initializer_list<const char*> pieces) {
    QStringList list;
    for (const char* p : pieces) list << QString::fromUtf8(p);
    return list.join(D);
}
}  // namespace

TEST_F(Cache, StatementTexts) {
    const QString a = "T0123456789ABCDEF0123456789ABCD";
    EXPECT_EQ(
        meta->MakeSQL(skCreateTable, "DEALS", "", a),
        "CREATE TABLE T0123456789ABCDEF0123456789ABCD (DEALNO BIGINT NOT NULL, \"DATE\" DATE NOT NULL, "
        "\"OPEN\" DECIMAL(18, 2), \"VALUE\" DOUBLE PRECISION, SIDE CHAR(1) CHARACTER SET UTF8 DEFAULT 'B' COLLATE "
        "UNICODE, NOTE VARCHAR(20) CHARACTER SET UTF8 DEFAULT 'it''s' COLLATE UNICODE, CUR CHAR(3) CHARACTER SET "
        "UTF8 COLLATE UNICODE, QTY SMALLINT, REMARK BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET UTF8 COLLATE "
        "UNICODE, VER INTEGER, USR_I INTEGER, USR_S VARCHAR(32) CHARACTER SET UTF8 COLLATE UNICODE, "
        "USR_SGN VARCHAR(1) CHARACTER SET UTF8 COLLATE UNICODE)");
    EXPECT_EQ(meta->MakeSQL(skPrimaryKey, "DEALS", "", a),
              "ALTER TABLE T0123456789ABCDEF0123456789ABCD ADD CONSTRAINT PK_T0123456789ABCDEF0123456789A PRIMARY KEY "
              "(DEALNO, \"DATE\")");
    EXPECT_EQ(meta->MakeSQL(skComment, "DEALS", "", "DEALS"),
              "COMMENT ON TABLE DEALS IS 'Table: \"DEALS\". Deals of ''today'''");
    EXPECT_EQ(meta->MakeSQL(skComment, "DEALS", "A'B", a),
              "COMMENT ON TABLE T0123456789ABCDEF0123456789ABCD IS 'Table: \"DEALS\", Params: \"A''B\"'");
    EXPECT_EQ(
        meta->MakeSQL(skUpsert, "DEALS", "", "DEALS"),
        "UPDATE OR INSERT INTO DEALS (DEALNO, \"DATE\", \"OPEN\", \"VALUE\", SIDE, NOTE, CUR, QTY, REMARK, VER) VALUES "
        "(:DEALNO, :\"DATE\", :\"OPEN\", :\"VALUE\", :SIDE, :NOTE, :CUR, :QTY, :REMARK, :VER) MATCHING (DEALNO, "
        "\"DATE\")");
    EXPECT_EQ(meta->MakeSQL(skDelete, "DEALS", "", "DEALS"), "DELETE FROM DEALS");
    EXPECT_EQ(meta->MakeSQL(skSelect, "NOKEYS", "", "NOKEYS"), "SELECT A, B, VER, USR_I, USR_S, USR_SGN FROM NOKEYS");
    EXPECT_EQ(meta->MakeSQL(skPrimaryKey, "NOKEYS", "", "NOKEYS"),
              "ALTER TABLE NOKEYS ADD CONSTRAINT PK_NOKEYS PRIMARY KEY (VER)");
    EXPECT_EQ(meta->MakeSQL(skSelect, "NOPE", "", "NOPE"), "") << "a missing table gives nothing";

    EXPECT_EQ(meta->MakeEnumSQL(skEnumCreateTable, "tbuysell"),
              "CREATE TABLE TBUYSELL (LANG CHAR(1) NOT NULL, VAL CHAR(1) NOT NULL, NAME VARCHAR(64) CHARACTER SET UTF8 "
              "COLLATE UNICODE, CAPTION VARCHAR(255) CHARACTER SET UTF8 COLLATE UNICODE)");
    EXPECT_EQ(meta->MakeEnumSQL(skEnumPrimaryKey, "TBuySell"),
              "ALTER TABLE TBUYSELL ADD CONSTRAINT PK_TBUYSELL PRIMARY KEY (LANG, VAL)");
    EXPECT_EQ(meta->MakeEnumSQL(skEnumComment, "TBuySell"),
              "COMMENT ON TABLE TBUYSELL IS 'Enum: \"TBuySell\". Buy or ''sell'''");
    EXPECT_EQ(
        meta->MakeEnumSQL(skEnumUpsert, "TBuySell"),
        "UPDATE OR INSERT INTO TBUYSELL (LANG, VAL, NAME, CAPTION) VALUES (:LANG, :VAL, :NAME, :CAPTION) MATCHING "
        "(LANG, VAL)");

    // The SECURITIES shapes keep only their columns.
    EXPECT_EQ(meta->MakeSQL(skSelect, "SECURITIES", "", "SECURITIES"),
              "SELECT SECBOARD, SECCODE, SECNAME, \"OPEN\", CURRENCYID, VER, USR_I, USR_S, USR_SGN FROM SECURITIES");
    EXPECT_EQ(meta->MakeSQL(skSelect, "SECURITIES", "DESCRIPTIONS", "TSECDESCR"),
              "SELECT SECCODE, SECNAME, COUPONVALUE, CURRENCYID, VER, USR_I, USR_S, USR_SGN FROM TSECDESCR");
    EXPECT_EQ(meta->MakeSQL(skSelect, "SECURITIES", "OTHER", "TSECOTHER"),
              "SELECT SECBOARD, SECCODE, SECNAME, \"OPEN\", COUPONVALUE, CURRENCYID, VER, USR_I, USR_S, USR_SGN FROM "
              "TSECOTHER");

    const TPositionalSql p = ToPositional("UPDATE X SET A = :A, \"B\" = :\"OPEN\", C = ':not', D = :a WHERE E = ?");
    EXPECT_EQ(p.sql, "UPDATE X SET A = ?, \"B\" = ?, C = ':not', D = ? WHERE E = ?");
    EXPECT_EQ(p.names, (QStringList{"A", "\"OPEN\"", "A"}));
}

TEST_F(Cache, TablesAreCreatedOnceAndRegistered) {
    ASSERT_TRUE(CacheData->CreateTable("DEALS", "", "DEALS"));
    ASSERT_TRUE(CacheData->CreateTable("DEALS", "", "DEALS")) << "an existing table is left as it is";
    ASSERT_TRUE(CacheData->CreateTable("NOKEYS", "X", "TNOKEYS01"));
    EXPECT_NE(CacheSnapshot->Tables().FindByAlias("deals"), nullptr);
    EXPECT_NE(CacheSnapshot->Tables().FindTable("nokeys", "X"), nullptr);
    EXPECT_EQ(Rows("select RDB$DESCRIPTION from RDB$RELATIONS where RDB$RELATION_NAME='TNOKEYS01'"),
              QStringList{"Table: \"NOKEYS\", Params: \"X\""});
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // Names that cannot be SQL names are refused before anything runs.
    for (const char* alias : {"T1'; DROP TABLE DEALS; --", "T 1", "", "1ABC", "\"DEALS\""}) {
        messages.Messages.clear();
        EXPECT_FALSE(CacheData->CreateTable("DEALS", "", alias)) << alias;
        EXPECT_EQ(messages.Messages.size(), 1u) << alias;
    }
    EXPECT_FALSE(CacheData->CreateTable("NO_SUCH", "", "NO_SUCH"));
    EXPECT_EQ(messages.Messages.back().Text, "Table \"NO_SUCH\" not found in MetaData.");
    EXPECT_EQ(Rows("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME starting with 'T1'"), QStringList{"0"});
}

TEST_F(Cache, EnumerationRowsPerLanguage) {
    EXPECT_EQ(Rows("select LANG, VAL, NAME, CAPTION from TBUYSELL order by VAL"),
              (QStringList{"E|B|Buy|Покупка", "E|S|Sell|Продажа"}));
    Translator->Languages().SetIndex(1);
    ASSERT_TRUE(CacheData->CreateEnumTables());
    EXPECT_EQ(Rows("select LANG, VAL from TBUYSELL order by LANG, VAL"), (QStringList{"E|B", "E|S", "R|B", "R|S"}));
    EXPECT_EQ(Rows("select '[' || VAL || ']' from TCUR where LANG='E'"), QStringList{"[UA ]"})
        << "CHAR keeps its trailing blank";
}

TEST_F(Cache, RecordStrings) {
    ASSERT_TRUE(CacheData->CreateTable("DEALS", "", "DEALS"));
    // "null" is NULL, "NULL" is text, a later piece wins, VER is the record version whatever a piece says.
    // Every column is listed, so a missing field is NULL even where the column has a default.
    const QString record =
        Rec({"001", "012026-12-31", "02null", "0512345", "05NULL", "06UA", "0715", "08v", "0977", "1088"});
    ASSERT_TRUE(CacheData->InsertRecordSynch("DEALS", "", true, true, "test", 42, 7, record, "DEALS"));
    EXPECT_EQ(Rows("select DEALNO, \"DATE\", \"OPEN\", NOTE, SIDE, CUR, QTY, REMARK, VER, USR_I from DEALS"),
              QStringList{"1|2026-12-31|<null>|NULL|<null>|UA |15|v|42|<null>"});
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("DEALS")->Version(), 7);

    struct Bad {
        QString record;
        const char* message;
    };
    const Bad bad[] = {
        {Rec({"001"}), "Invalid Record string: 001"},
        {Rec({"001", "99x"}), "Field index 99 is out of range"},
        {Rec({"001", "x1y"}), "Cannot extract field index from value \"x1y\"."},
    };
    for (const Bad& b : bad) {
        messages.Messages.clear();
        EXPECT_FALSE(CacheData->InsertRecordSynch("DEALS", "", true, true, "test", 43, 8, b.record, "DEALS"));
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_TRUE(messages.Messages[0].Text.startsWith(b.message)) << messages.Messages[0].Text.toStdString();
    }
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("DEALS")->Version(), 7) << "only the good record stamped its version";

    // Without the last flag the snapshot stays.
    ASSERT_TRUE(
        CacheData->InsertRecordSynch("DEALS", "", true, false, "test", 44, 9, Rec({"002", "0101.01.2027"}), "DEALS"));
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("DEALS")->Version(), 7);

    // Positional records take the fields in order.
    ASSERT_TRUE(CacheData->CreateTable("NOKEYS", "", "NOKEYS"));
    ASSERT_TRUE(CacheData->InsertRecordSynch("NOKEYS", "", false, false, "test", 5, 0, Rec({"AB", "12"}), "NOKEYS"));
    EXPECT_EQ(Rows("select A, B, VER from NOKEYS"), QStringList{"AB|12|5"});
}

TEST_F(Cache, CompletionRules) {
    struct TTestCurrencies : ISecurityCurrencyMap {
        QString CurrencyOf(const QString& code) const override { return code == "SEC1" ? "USD" : QString(); }
    } currencies;
    SecurityCurrencyMap = &currencies;
    struct Case {
        const char* table;
        const char* params;
        QString record;
        const char* expected;  // the values of the upsert that differ from "null", "NAME=value" joined by ","
    };
    const Case cases[] = {
        {"TRDACC", "", Rec({"00T", "01x"}), "TRDACCID=T,F1=x,CURRENCYID=UAH"},          // a short piece
        {"TRDACC", "", Rec({"00T1EUR", "01x"}), "TRDACCID=T1EUR,F1=x,CURRENCYID=UAH"},  // a digit second
        {"TRDACC", "", Rec({"00TEUR01", "01x"}), "TRDACCID=TEUR01,F1=x,CURRENCYID=EUR"},
        {"TRDACC", "", Rec({"00TE", "01x"}), "TRDACCID=TE,F1=x,CURRENCYID=E"},  // whatever is there
        {"POSITIONS", "", Rec({"001", "01XXX", "02a", "03TUSD01  "}), "ID=1,CURRENCY=USD,X=a,ACCOUNT=TUSD01  "},
        {"POSITIONS", "", Rec({"001", "01XXX", "02a", "03T"}), "ID=1,CURRENCY=XXX,X=a,ACCOUNT=T"},
        {"ORDERS", "", Rec({"001", "01SEC1", "02100"}), "ORDERNO=1,SECCODE=SEC1,PRICE=100,CURRENCYID=USD"},
        {"ORDERS", "", Rec({"001", "01OTHER"}), "ORDERNO=1,SECCODE=OTHER,CURRENCYID=UAH"},
        {"ORDERS", "", Rec({"001", "02100"}), "ORDERNO=1,PRICE=100"},  // no SECCODE: nothing appended
        {"ORDERS", "", Rec({"001", "01   "}), "ORDERNO=1,SECCODE=   "},
        // The currency goes to the table's own CURRENCYID, wherever it stands.
        {"TRDACC_CLIENTCODE", "", Rec({"00C1", "01TUSD01"}), "CLIENTCODE=C1,ACCOUNT=TUSD01,CURRENCYID=USD"},
        {"TRDACC_CLIENTCODE", "", Rec({"00C1", "01T0101"}), "CLIENTCODE=C1,ACCOUNT=T0101,CURRENCYID=UAH"},
    };
    for (const Case& c : cases) {
        auto script = CacheData->MakeInsertScript(c.table, c.params, c.record, true, false, "test", 1, 0, c.table);
        QStringList set;
        for (int i = 0; i < script->Values.Count(); ++i) {
            const auto& v = script->Values.At(i);
            if (v.Value != "null" && v.Name != "VER") set << v.Name + "=" + v.Value;
        }
        EXPECT_EQ(set.join(','), QString::fromUtf8(c.expected)) << c.table << " " << c.record.toStdString();
    }
    SecurityCurrencyMap = nullptr;
}

TEST_F(Cache, QueuedScriptsRunOnTheWriterThreadInOrderAndStampAfterCommit) {
    ASSERT_TRUE(CacheData->CreateTable("ORDERS", "", "ORDERS"));
    constexpr int kThreads = 4, kPerThread = 150;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread rewrites its own order: its last write must win.
                const QString record = Rec({QString("00%1").arg(t).toUtf8().constData(), "01SEC",
                                            QString("02%1").arg(i).toUtf8().constData()});
                CacheData->InsertRecord("ORDERS", "", i == kPerThread - 1 && t == 0, "worker", t * 1000 + i, 500,
                                        record, "ORDERS");
            }
        });
    }
    for (auto& w : workers) w.join();
    ASSERT_TRUE(WaitUntil([&] { return Rows("select count(*) from ORDERS") == QStringList{"4"}; }));
    Drain();
    EXPECT_EQ(Rows("select ORDERNO, PRICE from ORDERS order by ORDERNO"),
              (QStringList{"0|149", "1|149", "2|149", "3|149"}));
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("ORDERS")->Version(), 500);

    // A failing script stamps nothing and is reported with the version that still holds; no
    // later stamp moves the table past the lost row until it has been fetched again.
    QStringList failed;
    CacheData->Writer()->OnScriptFailed = [&](const QString& table, const QString&, int32_t held) {
        failed << table + "@" + QString::number(held);
    };
    auto broken = std::make_unique<TScript>();
    broken->SQL = "INSERT INTO ORDERS (ORDERNO) VALUES ('not a number')";
    broken->Alias = "ORDERS";
    broken->Version = 900;
    broken->TableName = "ORDERS";
    CacheData->InsertRecord("ORDERS", "", false, "t", 1, 0, Rec({"0010", "01SEC"}), "ORDERS");
    CacheData->Writer()->PushScript(std::move(broken));
    CacheData->InsertRecord("ORDERS", "", false, "t", 2, 0, Rec({"0011", "01SEC"}), "ORDERS");
    CacheData->StampTableVersion("ORDERS", "", 600, "ORDERS");
    Drain();
    EXPECT_EQ(failed, QStringList{"ORDERS@500"});
    EXPECT_EQ(Rows("select count(*) from ORDERS"), QStringList{"6"}) << "the good rows of the batch stay";
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("ORDERS")->Version(), 500);
    EXPECT_TRUE(CacheData->Writer()->IsHeldBack("ORDERS"));
    CacheData->Writer()->OnScriptFailed = nullptr;
}

TEST_F(Cache, AStampedVersionNeverRunsAheadOfTheRowsCommittedUnderConcurrentWrites) {
    ASSERT_TRUE(CacheData->CreateTable("ORDERS", "", "ORDERS"));
    ASSERT_TRUE(CacheData->CreateTable("NOKEYS", "", "NOKEYS"));
    constexpr int kRows = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> observed{0};
    // One fetch after another: rows of versions 1..n, each fetch's last row carrying its version.
    // Every 500 rows the fetcher waits until the main thread has seen that version, so the
    // checks below see the table mid-way however fast this machine writes.
    std::thread fetcher([&] {
        for (int v = 1; v <= kRows; ++v) {
            const bool last = v % 50 == 0;
            CacheData->InsertRecord("ORDERS", "", last, "f", v, v,
                                    Rec({QString("00%1").arg(v).toUtf8().constData(), "01SEC"}), "ORDERS",
                                    TFetchTag{v - 50, NextFetchSerial()});
            if (v % 500 == 0) {
                QElapsedTimer wait;
                wait.start();
                while (observed < v && wait.elapsed() < 20000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        done = true;
    });
    // Other tables' writes crowd the same queue.
    std::thread noise([&] {
        for (int i = 0; !done; ++i)
            CacheData->InsertRecord("NOKEYS", "", i % 20 == 0, "n", i + 1, i + 1,
                                    Rec({"AB", QString::number(i).toUtf8().constData()}), "NOKEYS");
    });
    // Whenever the main thread sees a version, every row up to it is in the database.
    int checks = 0, lastSeen = 0;
    QElapsedTimer timer;
    timer.start();
    while (lastSeen < kRows && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int seen = static_cast<int>(CacheSnapshot->Tables().FindByAlias("ORDERS")->Version());
        EXPECT_GE(seen, lastSeen) << "versions are stamped in order";
        lastSeen = seen;
        if (seen == 0) continue;
        observed = seen;
        const QStringList count = Rows(QString("select count(*) from ORDERS where VER <= %1").arg(seen));
        EXPECT_EQ(count, QStringList{QString::number(seen)});
        ++checks;
    }
    fetcher.join();
    noise.join();
    EXPECT_EQ(lastSeen, kRows);
    EXPECT_GT(checks, 3);
}

TEST_F(Cache, ALostRowHoldsTheVersionUntilAFetchFromTheHeldVersionIsWrittenWhole) {
    ASSERT_TRUE(CacheData->CreateTable("ORDERS", "", "ORDERS"));
    CacheSnapshot->Tables().FindByAlias("ORDERS")->SetVersion(100);
    QStringList told;
    TCacheWriter* writer = CacheData->Writer();
    writer->OnScriptFailed = [&](const QString&, const QString&, int32_t held) {
        told << "lost@" + QString::number(held);
    };
    writer->OnTableRecovered = [&](const QString&, const QString&) { told << "recovered"; };
    // The row of version 150 fails once, on the database itself (a code too long for its column).
    bool spoiled = false;
    writer->TestHook = [&](TScript& s) {
        TScriptValueItem* no = s.Values.Find("ORDERNO");
        if (!spoiled && no && no->Value == "150") {
            spoiled = true;
            s.Values.Find("SECCODE")->Value = QString(40, 'X');
        }
    };
    // A fetch: rows from `from` up to `to`, the last carrying the table version.
    auto fetch = [&](int from, int to, std::initializer_list<int> rows) {
        const TFetchTag tag{from, NextFetchSerial()};
        int i = 0;
        for (int v : rows) {
            const bool last = ++i == static_cast<int>(rows.size());
            CacheData->InsertRecord("ORDERS", "", last, "t", v, to,
                                    Rec({QString("00%1").arg(v).toUtf8().constData(), "01SEC"}), "ORDERS", tag);
        }
    };
    auto version = [] { return CacheSnapshot->Tables().FindByAlias("ORDERS")->Version(); };

    fetch(100, 160, {110, 150, 160});  // 150 is lost: nothing past 100 holds
    fetch(160, 200, {170, 200});       // a later fetch, already running: its version must not be stamped
    // A row that cannot even be made into a statement counts as lost as well.
    const TFetchTag tag{200, NextFetchSerial()};
    EXPECT_FALSE(CacheData->InsertRecord("ORDERS", "", true, "t", 210, 210, Rec({"00210", "x1y"}), "ORDERS", tag));
    Drain();
    EXPECT_EQ(version(), 100);
    told.removeDuplicates();  // told once per writer's step
    EXPECT_EQ(told, QStringList{"lost@100"});
    EXPECT_EQ(Rows("select count(*) from ORDERS"), QStringList{"4"}) << "the rows written stay";

    CacheData->StampTableVersion("ORDERS", "", 220, "ORDERS", TFetchTag{210, NextFetchSerial()});
    Drain();
    EXPECT_EQ(version(), 100) << "a fetch from above the held version does not hold the lost row";

    fetch(100, 230, {110, 150, 160, 170, 200, 230});  // fetched again from the held version
    Drain();
    EXPECT_EQ(version(), 230);
    told.removeDuplicates();
    EXPECT_EQ(told, (QStringList{"lost@100", "recovered"}));
    EXPECT_FALSE(writer->IsHeldBack("ORDERS"));
    EXPECT_EQ(Rows("select count(*) from ORDERS"), QStringList{"6"});
    writer->TestHook = nullptr;
    writer->OnScriptFailed = nullptr;
    writer->OnTableRecovered = nullptr;
}

TEST_F(Cache, FreeingTheWriterWritesWhatIsQueued) {
    ASSERT_TRUE(CacheData->CreateTable("ORDERS", "", "ORDERS"));
    for (int i = 0; i < 300; ++i)
        CacheData->InsertRecord("ORDERS", "", false, "t", i, 0,
                                Rec({QString("00%1").arg(i).toUtf8().constData(), "01S"}), "ORDERS");
    const QString file = CacheData->FileName();
    FreeAndNil(CacheData);  // returns after the queue is written
    CacheData = ObjectFactory().CreateObject<TCacheData>().release();
    CacheData->SetMeta(meta.get());
    ASSERT_TRUE(CacheData->Init());
    EXPECT_EQ(CacheData->FileName(), file);
    EXPECT_EQ(Rows("select count(*) from ORDERS"), QStringList{"300"});
}

TEST_F(Cache, FirstSecuritiesLoadInOneTransaction) {
    ASSERT_TRUE(CacheData->CreateTable("SECURITIES", "", "SECURITIES"));
    // The fixed statement needs the full table: make one with every column it names.
    EXPECT_TRUE(TCacheData::SecuritiesInsertSQL().startsWith("INSERT INTO SECURITIES (SECBOARD,SECCODE,SECNAME,"));
    EXPECT_TRUE(TCacheData::SecuritiesInsertSQL().endsWith(":66,:67,:68,:VER)"));
    messages.Messages.clear();
    // The small test table lacks most columns: the load fails whole and says so.
    EXPECT_FALSE(CacheData->InsertSecurityRecordSynch(Rec({"00EQBR", "01SEC1"}), 5, true, true, "test", 1));
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(Rows("select count(*) from SECURITIES"), QStringList{"0"});
}

TEST_F(Cache, DropDeletesTheFile) {
    const QString file = CacheData->FileName();
    FreeAndNil(CacheData);
    EXPECT_TRUE(QFile::exists(file));
    auto fresh = ObjectFactory().CreateObject<TCacheData>();
    EXPECT_TRUE(fresh->Drop());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(fresh->Drop()) << "nothing to delete is no error";
}

TEST_F(Cache, BulkLoadCommitsOnceAndStampsAfterOrNotAtAll) {
    ASSERT_TRUE(CacheData->CreateTable("NOKEYS", "", "NOKEYS"));
    CacheData->BeginBulk();
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(CacheData->InsertRecordSynch("NOKEYS", "", false, i == 3, "t", i, 30,
                                                 Rec({"AB", QString::number(i).toUtf8().constData()}), "NOKEYS"));
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("NOKEYS")->Version(), 0) << "stamped only after the commit";
    EXPECT_TRUE(CacheData->EndBulk());
    EXPECT_EQ(Rows("select count(*) from NOKEYS"), QStringList{"3"});
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("NOKEYS")->Version(), 30);

    // A row the database refuses gives up the whole load: nothing of it is kept or stamped.
    CacheData->BeginBulk();
    EXPECT_TRUE(CacheData->ClearTableSynch("NOKEYS", "", "NOKEYS"));
    EXPECT_TRUE(CacheData->InsertRecordSynch("NOKEYS", "", false, false, "t", 4, 40, Rec({"CD", "4"}), "NOKEYS"));
    // The statements go to the writer in chunks: the refusal shows when the load ends.
    CacheData->InsertRecordSynch("NOKEYS", "", false, false, "t", 5, 40, Rec({"TOO LONG", "5"}), "NOKEYS");
    CacheData->InsertRecordSynch("NOKEYS", "", false, true, "t", 6, 40, Rec({"EF", "6"}), "NOKEYS");
    EXPECT_FALSE(CacheData->EndBulk());
    EXPECT_EQ(Rows("select count(*) from NOKEYS"), QStringList{"3"}) << "the old rows stay";
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("NOKEYS")->Version(), 30);
    EXPECT_EQ(messages.Messages.size(), 1u);

    // So does a record that cannot be made into a statement.
    ASSERT_TRUE(CacheData->CreateTable("DEALS", "", "DEALS"));
    CacheData->BeginBulk();
    EXPECT_TRUE(
        CacheData->InsertRecordSynch("DEALS", "", true, false, "t", 7, 50, Rec({"001", "012026-12-31"}), "DEALS"));
    EXPECT_FALSE(CacheData->InsertRecordSynch("DEALS", "", true, false, "t", 8, 50, Rec({"002", "x1y"}), "DEALS"));
    EXPECT_FALSE(
        CacheData->InsertRecordSynch("DEALS", "", true, true, "t", 9, 50, Rec({"003", "012026-12-31"}), "DEALS"));
    EXPECT_FALSE(CacheData->EndBulk());
    EXPECT_EQ(Rows("select count(*) from DEALS"), QStringList{"0"});
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("DEALS")->Version(), 0);
}

TEST_F(Cache, AFirstLoadIntoAnEmptyTableInsertsAndARowHeldTwiceEndsAsTheUpsertWritesIt) {
    ASSERT_TRUE(CacheData->CreateTable("DEALS", "", "DEALS"));
    ASSERT_TRUE(CacheData->TableIsEmpty("DEALS"));
    CacheData->BeginBulk();
    CacheData->BulkIntoEmpty("DEALS");
    // Numbers are converted before they reach the writer: prices that are no exact binary
    // fraction, a negative, an exponent, a number column left as text where it is none.
    const char* rows[][5] = {
        {"001", "012026-12-31", "020.29", "031.5", "0715"},
        {"002", "012026-12-31", "02-0.07", "03-2.5e3", "07-3"},
        {"003", "012026-12-31", "021.13", "03null", "07 12"},
        {"001", "012026-12-31", "0299.99", "030.25", "0716"},  // the first row again: the later one wins
    };
    for (int version = 1; version <= 4; ++version) {
        const auto& r = rows[version - 1];
        ASSERT_TRUE(CacheData->InsertRecordSynch("DEALS", "", true, version == 4, "t", version, 60,
                                                 Rec({r[0], r[1], r[2], r[3], r[4]}), "DEALS"));
    }
    EXPECT_TRUE(CacheData->EndBulk()) << messages.Texts().join('\n').toStdString();
    // The stored decimals read as text, so that no double stands between.
    EXPECT_EQ(Rows("select DEALNO, cast(\"OPEN\" as varchar(20)), \"VALUE\", QTY, VER from DEALS order by DEALNO"),
              (QStringList{"1|99.99|0.25|16|4", "2|-0.07|-2500|-3|2", "3|1.13|<null>|12|3"}));
    EXPECT_EQ(CacheSnapshot->Tables().FindByAlias("DEALS")->Version(), 60);
    EXPECT_FALSE(CacheData->TableIsEmpty("DEALS"));
    EXPECT_EQ(CacheData->LastBulkTimes().rows, 4);
}

TEST_F(Cache, AUsersMarkOutlivesItsTableSentAgainWhole) {
    // Keyed on the version alone, as the messages are; its SQL name is not the table's.
    ASSERT_TRUE(CacheData->CreateTable("NOKEYS", "", "MSGS"));
    auto queued = [](std::initializer_list<int> versions, int tableVersion) {
        int n = 0;
        for (int v : versions) {
            const QByteArray b = "01" + QByteArray::number(v);
            CacheData->InsertRecord("NOKEYS", "", ++n == int(versions.size()), "t", v, tableVersion,
                                    Rec({"00AB", b.constData()}), "MSGS");
        }
    };
    const QString marks = "select VER, USR_I from MSGS order by VER";
    queued({1, 2, 3}, 3);
    Drain();
    bool written = false;
    ASSERT_TRUE(CacheData->MarkRow("NOKEYS", "", 2, 1, [&] { written = true; }));
    ASSERT_TRUE(WaitUntil([&] { return written; }));
    EXPECT_EQ(Rows(marks), (QStringList{"1|<null>", "2|1", "3|<null>"}));

    // The refresh empties the table and writes every row again: the row that came back keeps its mark.
    ASSERT_TRUE(CacheData->ClearTable("NOKEYS", "", "t", "MSGS"));
    queued({1, 2, 3, 4}, 4);
    Drain();
    EXPECT_EQ(Rows(marks), (QStringList{"1|<null>", "2|1", "3|<null>", "4|<null>"}));

    // So does the log-on's load, in one transaction, and a row that does not come back takes
    // its mark with it.
    ASSERT_TRUE(CacheData->MarkRow("NOKEYS", "", 4, 1));
    Drain();
    CacheData->BeginBulk();
    ASSERT_TRUE(CacheData->ClearTableSynch("NOKEYS", "", "MSGS"));
    ASSERT_TRUE(CacheData->InsertRecordSynch("NOKEYS", "", false, false, "t", 2, 5, Rec({"AB", "2"}), "MSGS"));
    ASSERT_TRUE(CacheData->InsertRecordSynch("NOKEYS", "", false, true, "t", 5, 5, Rec({"AB", "5"}), "MSGS"));
    ASSERT_TRUE(CacheData->EndBulk());
    EXPECT_EQ(Rows(marks), (QStringList{"2|1", "5|<null>"}));

    // And a synchronous write outside a load.
    ASSERT_TRUE(CacheData->ClearTableSynch("NOKEYS", "", "MSGS"));
    ASSERT_TRUE(CacheData->InsertRecordSynch("NOKEYS", "", false, true, "t", 2, 6, Rec({"AB", "2"}), "MSGS"));
    EXPECT_EQ(Rows(marks), (QStringList{"2|1"}));
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}
