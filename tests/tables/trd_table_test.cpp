// The table model over the cache: its query, its texts, its filters, its exports.

#include "tables/trd_table.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/atomic_file.h"
#include "memtable/memory_table.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// A table over rows the test writes itself.
class TTestTable : public TTrdTable {
public:
    // Called by DeclareFields to add the test's columns. When unset, the table declares none.
    std::function<void(TTrdFields&)> Declare;
    QString GetServerTableName() const override { return QString(); }
    // There is no server table. The rows come only from TT_ROWS, which the fixture creates in the
    // cache.
    QString GetCacheTableName() const override { return QStringLiteral("TT_ROWS"); }
    int GetIconIndex() const override { return -1; }
    void DeclareFields() override {
        if (Declare) Declare(Fields());
    }
    using TTrdTable::SetRecNo;
};

// Each test gets a fresh TT_ROWS with three rows. Together they cover quotes and ';' in names,
// literal '%' and '_', zero price and quantity, a null date and two securities.
class TradeTable : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        Exec(
            "CREATE TABLE TT_ROWS (ID INTEGER, \"DATE\" DATE, NAME VARCHAR(40) CHARACTER SET UTF8, PRICE BIGINT, "
            "QTY INTEGER, SECCODE CHAR(12) CHARACTER SET UTF8, BUYSELL CHAR(1), VER INTEGER, USR_I INTEGER, "
            "USR_S VARCHAR(10), USR_SGN VARCHAR(10))");
        // Row 1 carries today's date, so its date text depends on the day of the run. Tests
        // compare it with QDate::currentDate() formatted the same way.
        const QDate today = QDate::currentDate();
        Exec("INSERT INTO TT_ROWS VALUES (1, :P1, 'O''Brien; Ltd', 12345, 0, 'PLAG', 'B', 11, 0, NULL, NULL)", {today});
        Exec("INSERT INTO TT_ROWS VALUES (2, :P1, '50%_off', 0, 5, 'PLAG', 'S', 12, 0, NULL, NULL)",
             {QDate(2026, 1, 2)});
        // This call passes no values, so the named overload runs with its empty default list.
        Exec("INSERT INTO TT_ROWS VALUES (3, NULL, 'plain \"quoted\"', 1234567, 1234, 'BRST', 'B', 13, 0, NULL, NULL)");
    }

    std::unique_ptr<TTestTable> Make() {
        auto t = std::make_unique<TTestTable>();
        t->Caption = QStringLiteral("Rows");
        // Columns are declared in this order. The CSV header, the Snapshot texts and the column
        // indexes used by CopyCell and FindRecords all follow it.
        t->Declare = [](TTrdFields& f) {
            f.Add("ID", 40)->SetTypeName("INTEGER")->SetCaption("Id");
            f.Add("DATE", 70)->SetTypeName("DATE")->Include(Opt(foTypedFilter))->SetCaption("Date");
            f.Add("NAME", 90)->SetTypeName("STRING")->Include(Opt(foTypedFilter))->SetCaption("Name");
            // AddPrice makes the text scale by the security's decimals, so 12345 shows as 1.2345
            // for a 4-decimal security. HideZero makes a zero price show as empty text.
            f.AddPrice("PRICE", 80)->Include(Opts(foHideZero, foTypedFilter))->SetCaption("Price");
            f.Add("QTY", 50)->SetTypeName("INTEGER")->Include(Opts(foBlankZero, foTypedFilter))->SetCaption("Qty");
            f.Add("SECCODE", 60)->SetTypeName("CHAR")->Include(Opts(foSecCode, foValueFilter))->SetCaption("Security");
        };
        // The sort gives the fixed row order ID 1, 2, 3 that every expected column list relies on.
        t->SortFields = {{"ID", false}};
        return t;
    }

    // Moves the record position from 1 up to the record count and collects one column's displayed
    // text. The table is left on its last row.
    static QStringList Column(TTrdTable& t, const QString& name) {
        QStringList out;
        const TTrdField* f = t.Fields().FieldByName(name);
        for (int r = 1; r <= t.GetRecordCount(); ++r) {
            t.SetRecNo(r);
            out << t.GetText(f);
        }
        return out;
    }
};

}  // namespace

TEST_F(TradeTable, WhereLinesJoinFixedConditionAndFiltersWithAnd) {
    auto t = Make();
    t->Open();
    t->WaitForRead();
    t->Where = QStringLiteral("(T0.ID > 0)");
    // The filter value is "operator|value": here equality on NAME with a name that holds both a
    // quote and a semicolon.
    t->Fields().FieldByName("NAME")->Filter()->Values = {"0|O'Brien; Ltd"};
    const QString sql = t->BuildSQL();
    EXPECT_TRUE(sql.contains("where\r\n  (T0.ID > 0)\r\n  and (T0.NAME = :P1)\r\n")) << sql.toStdString();
    // The name must not appear in the SQL text, which shows it travels only as parameter :P1.
    EXPECT_FALSE(sql.contains("Brien")) << "values are bound, never written into the text";
    t->Refresh(true);
    t->WaitForRead();
    EXPECT_EQ(Column(*t, "ID"), QStringList({"1"}));
    EXPECT_TRUE(messages.Messages.empty());

    t->Where.clear();
    t->Fields().FieldByName("NAME")->Filter()->Values.clear();
    // QTY "2|1" becomes a greater-than comparison with the value cast to double. The two SECCODE
    // values bind as :P2 and :P3, so numbering goes on across filters. Rows with quantity 5 and
    // 1234 pass; row 1 with 0 does not.
    t->Fields().FieldByName("QTY")->Filter()->Values = {"2|1"};
    t->Fields().FieldByName("SECCODE")->Filter()->Values = {"PLAG", "BRST"};
    const QString two = t->BuildSQL();
    EXPECT_TRUE(
        two.contains("where\r\n  (T0.QTY > CAST(:P1 AS DOUBLE PRECISION))\r\n  and (T0.SECCODE in (:P2,:P3))\r\n"))
        << two.toStdString();
    t->Refresh(true);
    t->WaitForRead();
    EXPECT_EQ(Column(*t, "ID"), QStringList({"2", "3"}));
    // The caption carries the filtered row count, 2 here.
    EXPECT_EQ(t->GetCaption(), "* 2 - Rows");
}

TEST_F(TradeTable, ReservedColumnIsQuotedInSelectWhereAndOrder) {
    auto t = Make();
    t->Open();
    t->WaitForRead();
    // DATE is a reserved word, so it must be quoted in the select list, in the condition and in
    // the order by. ID stays bare.
    t->SetSortText("DATE desc,ID");
    EXPECT_EQ(t->SortText(), "DATE desc,ID");
    // Row 3 has a null date, so this condition leaves rows 1 and 2.
    t->Fields().FieldByName("DATE")->Filter()->Values = {"8|"};  // is not empty
    const QString sql = t->BuildSQL();
    EXPECT_TRUE(sql.contains("  T0.\"DATE\" as \"DATE\",\r\n")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("(T0.\"DATE\" IS NOT NULL)")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("order by\r\n  \"DATE\" desc, ID\r\n")) << sql.toStdString();
    t->Refresh(true);
    t->WaitForRead();
    EXPECT_EQ(Column(*t, "ID"), QStringList({"1", "2"}));
    EXPECT_EQ(Column(*t, "DATE"), QStringList({QDate::currentDate().toString("dd.MM.yyyy"), "02.01.2026"}));
}

TEST_F(TradeTable, TypedConditionsTakeValuesLiterally) {
    struct Case {
        const char* column;
        const char* filter;
        QStringList ids;
    };
    // Price conditions use scaled values. "2|1" keeps rows 1 and 3 (1.2345 and 123.4567 are above
    // 1). "4|1.3" keeps rows 1 and 2 (1.2345 and 0 are below 1.3). "1|plain" keeps all three rows,
    // since no name equals plain exactly.
    const Case cases[] = {
        {"NAME", "6|50%_", {"2"}},  // contains: % and _ are plain characters
        {"NAME", "6|%", {"2"}},          {"NAME", "6|O'B", {"1"}},
        {"NAME", "6|\"quoted\"", {"3"}}, {"NAME", "1|plain", {"1", "2", "3"}},
        {"QTY", "10|1|5", {"2"}},                                // between
        {"QTY", "9|0", {"1"}},                                   // equal or empty
        {"DATE", "0|02.01.2026", {"2"}}, {"DATE", "7|", {"3"}},  // is empty
        {"PRICE", "2|1", {"1", "3"}},  // compared with the price scaled by the security's decimals
        {"PRICE", "4|1.3", {"1", "2"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh table, so a filter set in an earlier case cannot carry over.
        auto t = Make();
        t->Open();
        t->WaitForRead();
        t->Fields().FieldByName(c.column)->Filter()->Values = {c.filter};
        t->Refresh(true);
        t->WaitForRead();
        EXPECT_EQ(Column(*t, "ID"), c.ids) << c.column << " " << c.filter;
    }
    // An empty message list means every condition was built and run without error.
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(TradeTable, BadTypedValueFailsTheQueryWithAClearMessage) {
    auto t = Make();
    t->Open();
    t->WaitForRead();
    // 'five' is not a number for an INTEGER column, so building the SQL fails. The read reports
    // failure, and the table shows no rows but still a caption with count 0.
    t->Fields().FieldByName("QTY")->Filter()->Values = {"0|five"};
    t->Refresh(true);
    EXPECT_FALSE(t->WaitForRead());
    EXPECT_EQ(t->GetRecordCount(), 0);
    EXPECT_EQ(t->GetCaption(), "* 0 - Rows");
    // The failure is reported through the log rather than as a message to the user.
    const QString log = LogText();
    EXPECT_TRUE(log.contains("TrdTable.BuildSQL error")) << log.toStdString();
    EXPECT_TRUE(log.contains("not valid")) << log.toStdString();
}

TEST_F(TradeTable, DisplayTextsScalePricesAndHideZeros) {
    auto t = Make();
    t->Open();
    t->WaitForRead();
    // PLAG and BRST have 4 decimals.
    EXPECT_EQ(Column(*t, "PRICE"), QStringList({"1.2345", "", "123.4567"}));
    // BlankZero turns QTY's zero into a single space, while HideZero turns PRICE's zero into empty
    // text. Thousands are grouped with a space.
    EXPECT_EQ(Column(*t, "QTY"), QStringList({" ", "5", "1 234"}));
    EXPECT_EQ(Column(*t, "SECCODE"), QStringList({"PLAG", "PLAG", "BRST"}));
}

TEST_F(TradeTable, ExportQuotesOnlyFieldsThatNeedIt) {
    auto t = Make();
    t->Open();
    t->WaitForRead();
    // Fields are separated by ';' and lines end with CRLF. A field is quoted only when it holds
    // ';' or '"', and inner quotes are doubled, as row 3's name shows.
    const QString text = t->GetTableCsvText(false);
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 5);  // header, three rows, the empty rest after the last line break
    EXPECT_EQ(lines[0], "Id;Date;Name;Price;Qty;Security");
    // The zero quantity exports as empty, not as the single space the grid shows.
    EXPECT_EQ(lines[1], QString("1;%1;\"O'Brien; Ltd\";1.2345;;PLAG").arg(QDate::currentDate().toString("dd.MM.yyyy")));
    EXPECT_EQ(lines[2], "2;02.01.2026;50%_off;;5;PLAG");
    EXPECT_EQ(lines[3], "3;;\"plain \"\"quoted\"\"\";123.4567;1234;BRST");
    // The clipboard form separates by tabs: a ";" needs no quotes there.
    QString clipboard;
    // The clipboard hook is static, so every table shares it. The capture into a local is removed
    // again below before the local goes away.
    TTrdTable::PutOnClipboard = [&clipboard](const QString& text) { clipboard = text; };
    ASSERT_TRUE(t->CopyTable());
    EXPECT_TRUE(clipboard.contains("\tO'Brien; Ltd\t")) << clipboard.toStdString();
    // The row index 2 lands on ID 3, whose QTY is shown as '1 234' but copied as 1234.
    t->SetCurrentRow(2);
    t->SetCurrentColumn(t->Fields().IndexOf(t->Fields().FieldByName("QTY")));
    ASSERT_TRUE(t->CopyCell());
    EXPECT_EQ(clipboard, "1234") << "numbers without their blanks";
    TTrdTable::PutOnClipboard = nullptr;

    // The saved file reads back with the same columns on every line.
    QTemporaryDir dir;
    const QString file = dir.filePath("rows.csv");
    ASSERT_TRUE(t->SaveTable(file));
    const QString saved = QString::fromUtf8(ReadFileBytes(file));
    // The saved file holds exactly the text built for export.
    EXPECT_EQ(saved, text);
    // Counts ';' outside quotes on the header and each row. Six fields mean five unquoted
    // separators, and the quoted ';' in row 1's name is not counted.
    for (const QString& line : lines.mid(0, 4)) {
        int fields = 1;
        bool quoted = false;
        for (QChar c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ';' && !quoted) ++fields;
        }
        EXPECT_EQ(fields, 6) << line.toStdString();
    }
}

TEST_F(TradeTable, FillParamsTakesColumnsUserValuesAndDefaults) {
    auto t = Make();
    t->Open();
    t->WaitForRead();
    // The target set is a one-row memory table whose KEEP field is preset before filling.
    TMemTable set;
    set.Fields()->BeginDeclare();
    set.Fields()->AddFieldDecls(
        "SECCODE STRING(12)\r\nQTY INTEGER\r\nWHO STRING(12)\r\nNOTE STRING(20)\r\nKEEP STRING(5)");
    set.Fields()->EndDeclare();
    set.Append();
    set.SetAsString("KEEP", "kept");
    t->SetCurrentRow(1);  // the second row
    // Per these checks, a value starting with % takes the current row's column, %% takes a user
    // value (TRADER1 for userid), and other text is copied as is. A % name with no such column
    // leaves the field's value unchanged.
    t->FillParams(
        {{"SECCODE", "%SECCODE"}, {"QTY", "%QTY"}, {"WHO", "%%userid"}, {"NOTE", "as is"}, {"KEEP", "%NOCOLUMN"}}, &set,
        0);
    EXPECT_EQ(set.DisplayText("SECCODE"), "PLAG");
    EXPECT_EQ(set.AsInteger("QTY"), 5);
    EXPECT_EQ(set.DisplayText("WHO"), "TRADER1");
    EXPECT_EQ(set.DisplayText("NOTE"), "as is");
    EXPECT_EQ(set.DisplayText("KEEP"), "kept");

    // Without a current row the table's default (null here) is taken.
    t->SetCurrentRow(-1);
    // With no current row, a column reference gives null, and so does a null value.
    t->FillParams({{"SECCODE", "%SECCODE"}, {"NOTE", QVariant()}}, &set, 0);
    EXPECT_TRUE(set.IsNull("SECCODE"));
    EXPECT_TRUE(set.IsNull("NOTE"));
}

TEST_F(TradeTable, SearchFindsDisplayTexts) {
    auto t = Make();
    t->Open();
    t->WaitForRead();
    const int qty = t->Fields().IndexOf(t->Fields().FieldByName("QTY"));
    // The search runs over display texts: "1 2" matches row 3's grouped '1 234', though the stored
    // quantity is 1234.
    const auto hits = t->FindRecords(qty, "1 2", true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Row, 3);
    EXPECT_EQ(hits[0].Text, "1 234");
    // Lowercase 'brien' finds row 1's O'Brien when the last argument is false.
    EXPECT_EQ(t->FindRecords(t->Fields().IndexOf(t->Fields().FieldByName("NAME")), "brien", false).size(), 1u);
}

TEST_F(TradeTable, RequeriesOncePerStampedVersion) {
    // The real ORDERS window watches a cache table. That table's version stamp decides whether
    // CheckCacheVersion requeries.
    auto orders = TrdTablesBroker->MakeTable("orders", nullptr);
    if (orders) orders->WaitForRead();
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->Watching());
    TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(orders->GetWatchTableName());
    ASSERT_NE(item, nullptr);
    // This first check and wait let any pending read finish, so the count taken next starts from a
    // quiet table.
    orders->CheckCacheVersion();
    orders->WaitForRead();
    const int before = orders->RefreshCount();
    EXPECT_FALSE(orders->CheckCacheVersion());
    orders->WaitForRead();
    // Raising the stamp by one must give exactly one requery. The later checks see the same
    // version and return false, so the count grows by one only.
    item->SetVersion(item->Version() + 1);
    EXPECT_TRUE(orders->CheckCacheVersion());
    orders->WaitForRead();
    EXPECT_FALSE(orders->CheckCacheVersion());
    orders->WaitForRead();
    EXPECT_FALSE(orders->CheckCacheVersion());
    orders->WaitForRead();
    EXPECT_EQ(orders->RefreshCount(), before + 1);

    // The live market: each tick re-reads at most once, and the window ends with the cache's rows.
    server->exchange().setActivity(300);
    // The simulated market runs for 2500 ms at activity 300. After it stops and the cache settles,
    // the window must hold one row per version the cache lists for ORDERS.
    Run(2500);
    server->exchange().setActivity(0);
    Settle();
    const QList<qint64> versions = CacheVersions("ORDERS", "");
    EXPECT_EQ(orders->GetRecordCount(), versions.size());
}

namespace {

// Every row's texts and version, in order.
QStringList Snapshot(TTrdTable& t) {
    // Each row becomes 'VER|text|text...' over all declared fields, so two reads compare by
    // version and by shown texts together.
    QStringList rows;
    for (int r = 1; r <= t.GetRecordCount(); ++r) {
        t.SetRecNo(r);
        QStringList texts{QString::number(t.GetInteger("VER"))};
        for (const auto& f : t.Fields()) texts << t.GetText(f.get());
        rows << texts.join('|');
    }
    return rows;
}

// The first difference only: the tables are long.
void ExpectSameRows(const QStringList& got, const QStringList& want) {
    // Sizes are compared first; then only the first differing row is reported, since a full dump
    // would be thousands of lines.
    EXPECT_EQ(got.size(), want.size());
    for (int i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i]) {
            ADD_FAILURE() << "row " << i << ": " << got[i].toStdString() << "\n  wanted " << want[i].toStdString();
            return;
        }
}

}  // namespace

TEST_F(TradeTable, ReadingOnlyNewerRowsKeepsTheRowsAndOrderOfAFullRead) {
    const QString orders = CacheAlias("ORDERS", "");
    Settle();
    // A thousand and more orders, copies of the market's own with new numbers and versions.
    auto fill = [&](int first) {
        for (int i = 0; i < 1200; ++i)
            Exec(
                "INSERT INTO " + orders +
                    " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, USERID, VER) "
                    "VALUES (:P1, 'O', :P2, 'EQBR', :P3, :P4, :P5, 'TRADER1', :P6)",
                {first + i, i % 3 ? "PLAG" : "BRST", i % 2 ? "B" : "S", 30000 + (i % 13) * 10, i % 50 + 1, 800000 + i});
    };
    TCacheTableItem* item = CacheSnapshot->Tables().FindByAlias(orders);
    ASSERT_NE(item, nullptr);
    // The stamp of a written batch: every row up to it is in the cache.
    auto stamp = [&](int version) { item->SetVersion(version); };
    fill(5000000);
    stamp(900000);
    // A window on active orders only: a row that changed may leave it.
    auto filter = [](TTrdTable& t, bool active) {
        if (active) t.Fields().FieldByName("STATUS")->Filter()->Values = {"O"};
    };
    // For a reference read, incremental refresh is switched off globally while a fresh table reads
    // in full. It is switched back on before the snapshot is taken.
    auto full = [&](const QString& sort, bool active) {
        TTrdTable::IncrementalRefresh = false;
        auto t = TrdTablesBroker->MakeTable("ORDERS", nullptr);
        if (t) t->WaitForRead();
        t->SetSortText(sort);
        filter(*t, active);
        t->Refresh(true);
        t->WaitForRead();
        TTrdTable::IncrementalRefresh = true;
        return Snapshot(*t);
    };
    // Three cases: no sort, a two-column sort, and a price sort over active orders only.
    const std::pair<QString, bool> cases[] = {{"", false}, {"PRICE desc,QUANTITY", false}, {"PRICE", true}};
    for (const auto& [sort, active] : cases) {
        SCOPED_TRACE(sort.toStdString() + (active ? " active only" : ""));
        auto live = TrdTablesBroker->MakeTable("ORDERS", nullptr);
        if (live) live->WaitForRead();
        live->SetSortText(sort);
        filter(*live, active);
        live->Refresh(true);
        live->WaitForRead();
        ASSERT_GE(live->GetRecordCount(), 1200);
        // A check before the changes, so the counters taken below measure only the reaction to
        // them.
        live->CheckCacheVersion();
        live->WaitForRead();
        const int incremental = live->IncrementalCount();

        // Rows change (a new price moves them), new rows come.
        Exec("UPDATE " + orders +
             " SET PRICE = PRICE + 12345, VER = 1000000 + MOD(ORDERNO, 1000) WHERE MOD(ORDERNO, 97) = 0");
        Exec("UPDATE " + orders + " SET STATUS = 'M', VER = 1050000 + MOD(ORDERNO, 1000) WHERE MOD(ORDERNO, 89) = 0");
        Exec("INSERT INTO " + orders +
             " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, VER) "
             "SELECT FIRST 10 ORDERNO + 9000000, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE - 7, QUANTITY, 1100000 + "
             "VER FROM " +
             orders + " ORDER BY ORDERNO");
        stamp(1200000);
        const int queries = live->RefreshCount();
        EXPECT_TRUE(live->CheckCacheVersion());
        live->WaitForRead();
        EXPECT_EQ(live->RefreshCount(), queries + (active ? 2 : 1)) << "a filtered window also asks which rows changed";
        // Exactly one merge of newer rows, whose result must match a full read with the same sort
        // and filter.
        EXPECT_EQ(live->IncrementalCount(), incremental + 1);
        ExpectSameRows(Snapshot(*live), full(sort, active));

        // An emptied table is read whole again.
        CacheData->ClearTableSynch("ORDERS", "", orders);
        Exec("INSERT INTO " + orders +
             " (ORDERNO, STATUS, SECCODE, SECBOARD, BUYSELL, PRICE, QUANTITY, VER) "
             "VALUES (1, 'O', 'PLAG', 'EQBR', 'B', 30000, 1, 1)");
        stamp(1300000);
        EXPECT_TRUE(live->CheckCacheVersion());
        live->WaitForRead();
        EXPECT_EQ(live->IncrementalCount(), incremental + 1);
        EXPECT_EQ(live->GetRecordCount(), 1);
        // Fill it again for the next order.
        Exec("DELETE FROM " + orders);
        fill(1);
        CacheData->NoteCleared(orders);
        stamp(900000);
    }
}

TEST_F(TradeTable, UnsettledTradeScalarFindsTheCounterpartyReport) {
    // Gives the lowest-numbered unsettled trade a counterparty report number and a sell side, then
    // looks it up through the scalar by that number.
    const QString ustrades = CacheAlias("USTRADES", "");
    ASSERT_FALSE(ustrades.isEmpty());
    Exec("UPDATE " + ustrades + " SET CPREPORTNO = 4242, BUYSELL = 'S' WHERE TRADENO = (SELECT MIN(TRADENO) FROM " +
         ustrades + ")");
    auto scalar = ScalarBroker->MakeScalar<TUstradesScalar>();
    scalar->ReportNo = "4242";
    scalar->Execute();
    EXPECT_GT(scalar->AsInt64(), 0);
    // Value2 carries the found trade's side.
    EXPECT_EQ(scalar->Value2.toString(), "S");

    // The report number is a value, never text of the query.
    scalar->ReportNo = "1) OR (1 = 1";
    scalar->Execute();
    EXPECT_TRUE(scalar->Value.isNull());
}
