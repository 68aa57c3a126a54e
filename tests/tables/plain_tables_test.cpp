// The plain table windows on a cache filled by a real log-on to the in-process simulator.

#include "tables/plain_tables.h"
#include "cache/cache_data.h"
#include "cache/cache_queries.h"
#include "cache/cache_snapshot.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "data/trade_data.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "ravosim/exchange.h"
#include "table_fixture.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <map>

namespace {

// Splits on single spaces and drops empty pieces, so a column list that is continued across string
// literals gives the same names as one written on one line.
QStringList Words(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

class PlainTablesTest : public TTablesTest {
protected:
    // Set in the constructor so the boards are already in place when the base fixture's SetUp
    // runs.
    PlainTablesTest() { ui.Boards = {"EQBR", "EQN2", "REPO"}; }
    void SetUp() override {
        TTablesTest::SetUp();
        // Settles first and then clears the messages, so each test starts with none from the
        // log-on; the first test expects every window to open without adding any.
        Settle();
        messages.Messages.clear();
    }

    // Returns null for a kind with no plain window, and then skips Open and the wait. Callers
    // dereference the result unchecked, so they pass only kinds that make a table.
    std::unique_ptr<TTrdTable> OpenKind(const char* kind) {
        std::unique_ptr<TTrdTable> table = NewPlainTable(TableKindNumber(QString::fromLatin1(kind)));
        if (table) table->Open();
        if (table) table->WaitForRead();
        return table;
    }

    // Moves to the first row whose columns have the values; false when there is none.
    static bool GoTo(TTrdTable& table, const std::vector<std::pair<QString, QString>>& values) {
        // Record numbers run from 1 to GetRecordCount while CurrentRow counts from 0, so a match
        // on record r leaves the cursor at row r - 1. All pairs must match on the same record.
        for (int r = 1; r <= table.GetRecordCount(); ++r) {
            table.SetRecNo(r);
            bool found = true;
            for (const auto& [column, value] : values) found = found && table.GetString(column) == value;
            if (found) {
                table.CurrentRow = r - 1;
                return true;
            }
        }
        return false;
    }
    static bool GoTo(TTrdTable& table, const QString& column, const QString& value) {
        return GoTo(table, {{column, value}});
    }

    // Collects the context tags FillContext gives for the row the table is on, so callers must
    // move to a row first.
    static QStringList Context(TTrdTable& table) {
        QStringList tags;
        table.FillContext(tags);
        return tags;
    }

    // Goes through GetText, so the result is the formatted display text, not the raw value.
    static QString Text(const TTrdTable& table, const char* column) {
        return table.GetText(table.Fields().FieldByName(QString::fromLatin1(column)));
    }
};

// One expected window per plain kind: Columns holds the exact field names in order, separated by
// spaces.
struct TKindColumns {
    const char* Kind;
    const char* Columns;
    const char* Caption;  // null: the metadata table's caption
};

// Kinds 25 to 29 are absent on purpose; the first test expects no plain table for them.
const TKindColumns KindColumns[] = {
    {"BOARDS", "BOARDNAME BOARDID STATUS MARKETID", nullptr},
    {"TRADETIME", "TIME TYPE STATUS BOARDID SECCODE MARKETID INSTRID", nullptr},
    {"FIRMS", "FIRMNAME FIRMID STATUS EDRPOU PHONE", nullptr},
    {"CURRENCY", "CURRCODE CURRENCYNAME CROSSRATE QUANTITY", nullptr},
    {"SECUNIQ",
     "SECCODE SECNAME FACEVALUE DECIMALS FACEUNIT CURRENCYID MATDATE ISSUESIZE COUPONVALUE "
     "COUPONPERIOD NEXTCOUPON BUYBACKDATE REGNUMBER ISIN SECTYPE QUOTEBASIS",
     "Security Descriptions"},
    {"INDEXES",
     "SHORTNAME INDEXCODE OPENVALUE LASTVALUE CURRENTVALUE CURRENTCHANGE CURRENTTOLAST "
     "CURRENTTOLASTPCT CURRENTTOOPEN CURRENTTOOPENPCT TIME NAME LATNAME",
     nullptr},
    {"TRANSFERS", "TRADETIME ORDERNO SECCODE SECBOARD QUANTITY VALUE ACCOUNT USERID", "Asset Withdrawal"},
    {"BCMESSAGES", "URGENCY FROMUSER MSGTIME MSGTEXT TOUSER TOFIRM FIRMID SENTRECV", nullptr},
    {"USERS", "USERID USERNAME STATUS LOGGEDON IPCLIENT", nullptr},
    {"CLIENTCODES", "CLIENTCODE DETAILS", nullptr},
    {"ALLTRADES",
     "TRADENO TRADETIME PERIOD SECBOARD SECCODE BUYSELL PRICE CURRENCYID YIELD QUANTITY VALUE "
     "ACCRUEDINT VALUE_ACCINT PRICE_ACCINT SETTLECODE REPOTERM REPORATE REPOVALUE REPO2VALUE STATUS",
     nullptr},
    {"SENTREPORTS",
     "REPORTNO REPORTTIME STATUS VALUE CURRENCYID TRDACCID CPFIRMID CPFIRM CPTRDACCID WITHDRAWTIME "
     "USERID REPORTDATE",
     "Sent Reports"},
    {"RECEIVEDREPORTS", "REPORTNO REPORTTIME VALUE CURRENCYID TRDACCID CPFIRMID CPFIRM CPTRDACCID REPORTDATE",
     "Received Reports"},
    {"USTRADES",
     "TRADENO STATUS TYPE CPFIRMID TRADEDATE SETTLEDATE REPOTRADENO SECBOARD SECCODE BUYSELL AMOUNT "
     "BALANCE REPORTNO CPREPORTNO PRICE CURRENCYID QUANTITY VALUE ACCRUEDINT VALUE_ACCINT PRICE_ACCINT "
     "TRDACCID CPTRDACCID BROKERREF PRICE1 PRICE2 CLIENTCODE SETTLECODE REPOTERM REPORATE REPOVALUE "
     "RETURNVALUE REPO2VALUE SETTLETIME ORDERNO",
     nullptr},
    {"SENTNEGDEALS",
     "DEALNO DEALTIME STATUS CPFIRMID SECCODE SECBOARD SETTLECODE PERIOD BUYSELL PRICE CURRENCYID "
     "YIELD QUANTITY VALUE ACCRUEDINT VALUE_ACCINT PRICE_ACCINT ACCOUNT CLIENTCODE BROKERREF "
     "WITHDRAWTIME MATCHREF USERID PRICE2 REPOTERM REPORATE REPOVALUE REPO2VALUE STARTDISCOUNT "
     "LOWERDISCOUNT UPPERDISCOUNT REFUNDRATE EXPIRY ENTRYTYPE",
     "Sent Negdeals"},
    {"RECEIVEDNEGDEALS",
     "DEALNO DEALTIME SECCODE SECBOARD SETTLECODE PERIOD BUYSELL PRICE CURRENCYID YIELD QUANTITY VALUE "
     "ACCRUEDINT VALUE_ACCINT PRICE_ACCINT CPFIRMID CPFIRM MATCHREF PRICE2 REPOTERM REPORATE REPOVALUE "
     "REPO2VALUE STARTDISCOUNT LOWERDISCOUNT UPPERDISCOUNT REFUNDRATE ENTRYTYPE",
     "Received Negdeals"},
    {"POSITIONS", "BANKACCID CURRCODE OPENBAL CURRENTPOS PLANNEDPOS ORDERBUY ORDERSELL NETTO", "Positions by Money"},
    {"SECPOS", "SECCODE OPENBAL CURRENTPOS PLANNEDPOSBUY PLANNEDPOSSELL USQTYB USQTYS", "Positions by Securities"},
    {"SECACCOUNTPOS", "SECCODE ACCOUNT OPENBAL CURRENTPOS PLANNEDPOSBUY PLANNEDPOSSELL PLANNED USQTYB USQTYS",
     "T010001 - Current positions on securities on trading accounts"},
    {"QUOTES",
     "QUOTENO QUOTETIME STATUS SECCODE SECBOARD SETTLECODE PERIOD BUYSELL PRICE CURRENCYID QUANTITY "
     "REPORATE PRICE2 REPOVALUE REPOTERM REPO2VALUE USERID FIRMID",
     nullptr},
    {"ORDERS",
     "ORDERNO ORDERTIME STATUS SECCODE SECBOARD SETTLECODE PERIOD BUYSELL PRICE CURRENCYID YIELD "
     "QUANTITY BALANCE VALUE ACCRUEDINT VALUE_ACCINT PRICE_ACCINT ACCOUNT CLIENTCODE BROKERREF "
     "ACTIVATIONTIME WITHDRAWTIME USERID MKTLIMIT IMMCANCEL SPLITFLAG",
     nullptr},
    {"TRADES",
     "TRADENO TRADETIME ORDERNO SECCODE SECBOARD SETTLECODE PERIOD BUYSELL PRICE CURRENCYID YIELD "
     "QUANTITY VALUE ACCRUEDINT VALUE_ACCINT PRICE_ACCINT ACCOUNT CLIENTCODE BROKERREF USERID CPFIRMID "
     "PRICE2 ACCRUED2 REPOTERM REPORATE REPOVALUE REPO2VALUE SETTLEDATE",
     nullptr},
    {"TRDACC", "TRDACCID CURRENCYID DESCRIPTION STATUS", nullptr},
    {"SECS",
     "SECBOARD SECCODE STATUS TRADINGSTATUS LOTSIZE DECIMALS MINSTEP FACEVALUE FACEUNIT CURRENCYID "
     "MATDATE PREVDATE PREVPRICE ACCRUEDINT QUOTEBASIS ISIN SECTYPE SPREAD BID BIDDEPTH BIDDEPTHT "
     "NUMBIDS OFFER OFFERDEPTH OFFERDEPTHT NUMOFFERS OPEN HIGH LOW LAST YIELD CHANGE QTY TIME VOLTODAY "
     "VALTODAY VALUE HIGHBID LOWOFFER NUMTRADES MARKETPRICE DURATION OPENPERIODPRICE",
     nullptr},
    {"TRANSLOG", "TRANSNO SENT ACTION PARAMETERS STATUS REPLY", nullptr},
    {"BRIDGE_CLIENTS", "CODE NAME", "Bridge clients"},
};

// Column titles that are the window's own rather than the metadata's ("*" for every window).
const std::map<QString, QString> OwnCaptions = {
    {"*.VALUE_ACCINT", "Value plus accured interest"},
    {"*.PRICE_ACCINT", "Price plus accured interest"},
    {"SECUNIQ.CURRENCYID", "Settle currency"},
    {"SECS.CURRENCYID", "Settle currency"},
    {"SECS.SPREAD", "Spread, %"},
    {"SECS.MARKETPRICE", "Control price"},
    {"INDEXES.CURRENTCHANGE", "Last change"},
    {"INDEXES.CURRENTTOLAST", "To close"},
    {"INDEXES.CURRENTTOLASTPCT", "To close, %"},
    {"INDEXES.CURRENTTOOPEN", "To open"},
    {"INDEXES.CURRENTTOOPENPCT", "To open, %"},
    {"BCMESSAGES.FIRMID", "Firm ID"},
    {"BCMESSAGES.SENTRECV", "Incoming/outgoing message"},
    {"SENTREPORTS.CPFIRM", "Cpty. ID"},
    {"RECEIVEDREPORTS.CPFIRM", "Cpty. ID"},
    {"RECEIVEDNEGDEALS.CPFIRM", "Cpty. ID"},
    {"SECACCOUNTPOS.PLANNED", "Planned remainder"},
    {"BRIDGE_CLIENTS.CODE", "Код клієнта"},
};

}  // namespace

TEST_F(PlainTablesTest, EveryPlainKindQueriesTheCacheWithItsColumnsInOrder) {
    // The transaction log's cache table comes with the first transaction sent; make it here.
    ASSERT_TRUE(CacheData->CreateTable("TRANSLOG", QString(), "TRANSLOG"));

    // The books are made elsewhere and kind 29 is refused.
    for (int kind = 25; kind <= 29; ++kind) {
        // Each kind in this range must give no plain table, whatever name it has.
        EXPECT_EQ(NewPlainTable(kind), nullptr) << kind;
    }
    // 0 and 32 fall outside the range of kinds, so both must give null.
    EXPECT_EQ(NewPlainTable(0), nullptr);
    EXPECT_EQ(NewPlainTable(32), nullptr);
    // Kind 21 has no parameter set of its own.
    EXPECT_EQ(NewPlainTableParamSet(21), nullptr);

    for (const TKindColumns& k : KindColumns) {
        SCOPED_TRACE(k.Kind);
        const int kind = TableKindNumber(QString::fromLatin1(k.Kind));
        // Made as a window makes it: by kind name (any case, blanks around), through the broker.
        std::unique_ptr<TBaseParamSet> params = TrdTablesBroker->MakeTableParamSet(QString::fromLatin1(k.Kind));
        // Of the listed kinds, only SECACCOUNTPOS gets a parameter set from the broker. It is
        // given an account and a firm so it can open; every other kind must get none.
        if (kind == TableKindNumber("SECACCOUNTPOS")) {
            ASSERT_NE(params, nullptr);
            params->SetAsString("ACCOUNT", "T010001");
            params->SetAsString("FIRMID", "FIRM01");
        } else {
            EXPECT_EQ(params, nullptr);
        }
        // The name is lower-cased and padded with a blank on each side, so the broker must trim it
        // and match it without regard to case.
        std::unique_ptr<TTrdTable> table =
            TrdTablesBroker->MakeTable(" " + QString::fromLatin1(k.Kind).toLower() + " ", std::move(params));
        // The broker opens the table itself, so only the wait for the first read follows.
        ASSERT_NE(table, nullptr);
        table->WaitForRead();
        // On failure, prints the last 2000 characters of the log to show why the open failed.
        EXPECT_TRUE(table->Active()) << LogText().right(2000).toStdString();
        EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
        // Cleared for each kind so a message is blamed only on the kind that raised it.
        messages.Messages.clear();

        QStringList names;
        for (const auto& f : table->Fields()) names << f->Name;
        // Compares whole lists, so an extra, missing or reordered column fails.
        EXPECT_EQ(names, Words(k.Columns));

        ASSERT_NE(table->MetaTable, nullptr);
        // A null Caption in the row means the window must take the metadata table's caption
        // unchanged.
        EXPECT_EQ(table->Caption, k.Caption ? QString::fromUtf8(k.Caption) : table->MetaTable->caption);
        for (const auto& f : table->Fields()) {
            // Every window field must have a column in the row set it reads.
            EXPECT_GE(table->Rows().ColumnIndex(f->Name), 0) << f->Name.toStdString();
            // The kind-specific entry wins over the "*" one. For example, ALLTRADES.VALUE_ACCINT
            // has no entry of its own, so it falls back to "*.VALUE_ACCINT".
            auto own = OwnCaptions.find(QString::fromLatin1(k.Kind) + "." + f->Name);
            if (own == OwnCaptions.end()) own = OwnCaptions.find("*." + f->Name);
            if (own != OwnCaptions.end()) {
                EXPECT_EQ(f->Caption, own->second) << f->Name.toStdString();
            } else {
                // Looks up by SourceField, not by Name, since a window column can draw on a
                // metadata field of another name.
                const TMDFieldItem* meta = table->MetaTable->fields.Find(f->SourceField);
                ASSERT_NE(meta, nullptr) << f->Name.toStdString();
                EXPECT_EQ(f->Caption, meta->caption) << f->Name.toStdString();
            }
        }
    }
}

// The enumerations' texts are the server's, in the language of the log-on: a change of the
// interface language while logged on leaves them as they are (never empty) until the next log-on.
TEST_F(PlainTablesTest, EnumerationTextsStayAfterALanguageChangeUntilTheNextLogOn) {
    // A positive result means the order was entered, so ORDERS has at least one row with
    // enumeration values.
    ASSERT_GT(EnterOrder(*server, "TRADER1", 'B', 10005, 7), 0);
    Settle();
    // Makes a fresh table on each call, so the texts are read again after every language change
    // rather than taken from an open window. Each entry is "FIELD=text" for every enumeration
    // field and every row.
    const auto texts = [] {
        std::unique_ptr<TTrdTable> table = TrdTablesBroker->MakeTable("ORDERS", nullptr);
        EXPECT_NE(table, nullptr);
        QStringList out;
        // An empty list on a failed read cannot equal the non-empty list taken before, so the
        // comparison fails.
        if (!table || !table->WaitForRead()) return out;
        for (const auto& f : table->Fields())
            if (!f->EnumType.isEmpty())
                for (int r = 1; r <= table->GetRecordCount(); ++r) {
                    table->SetRecNo(r);
                    out << f->Name + '=' + table->GetText(f.get());
                }
        return out;
    };
    const QStringList before = texts();
    ASSERT_FALSE(before.isEmpty());
    // "=," finds an empty text anywhere before the last entry, and endsWith('=') finds it in the
    // last one.
    EXPECT_FALSE(before.join(',').contains("=,") || before.last().endsWith('=')) << before.join(',').toStdString();
    // English comes last, so the texts are also checked after switching back.
    for (const char* language : {"Russian", "Ukrainian", "English"}) {
        Translator->SelectLanguage(QString::fromLatin1(language));
        EXPECT_EQ(texts(), before) << language;
    }
}

TEST_F(PlainTablesTest, AccountPositionsSubscribeTheirAccountAndShowItsHoldings) {
    std::unique_ptr<TBaseParamSet> params = NewPlainTableParamSet(TableKindNumber("SECACCOUNTPOS"));
    // Init comes before the values are set; the values below are written into the initialised set.
    params->Init();
    params->SetAsString("ACCOUNT", "T010001");
    params->SetAsString("FIRMID", "FIRM01");
    const QString key = params->GetKeyText();
    // Each key part is padded to 12 characters: "T010001" takes 5 blanks, "FIRM01" takes 6, and a
    // third, empty part is 12 blanks.
    EXPECT_EQ(key, QString("T010001     FIRM01      ") + QString(12, ' '));
    // With no security set, the title is the account alone.
    EXPECT_EQ(params->GetTitle(), "T010001");
    // 36 characters is the length of a textual UUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(params->Text("GUID").size(), 36);

    std::unique_ptr<TTrdTable> table = NewPlainTable(TableKindNumber("SECACCOUNTPOS"));
    // The parameters must be set before Open, since opening subscribes by their key.
    table->SetParams(std::move(params));
    table->Open();
    table->WaitForRead();
    // Opening must have created the ACCOUNT_BALANCE cache table under this key.
    ASSERT_NE(TradeData->TableList().FindTable("ACCOUNT_BALANCE", key), nullptr);
    // The window reads the alias of that subscribed table rather than a shared table.
    EXPECT_EQ(table->GetCacheTableName(), CacheAlias("ACCOUNT_BALANCE", key));
    // The holdings come from the simulator after the subscription, so they are settled and then
    // read again.
    Settle();
    table->Refresh(false);
    table->WaitForRead();
    ASSERT_TRUE(GoTo(*table, "SECCODE", "BRST"));
    // Display text groups thousands with a space, so 50000 shows as "50 000".
    EXPECT_EQ(Text(*table, "CURRENTPOS"), "50 000");
    // What stays once the planned sales are done.
    EXPECT_EQ(table->GetInteger("PLANNED"), 50000 - table->GetInteger("PLANNEDPOSSELL"));

    // A second window of the same account shares the subscription.
    std::unique_ptr<TBaseParamSet> again = NewPlainTableParamSet(TableKindNumber("SECACCOUNTPOS"));
    // Built the same way as the first set, for the same account and firm.
    again->Init();
    again->SetAsString("ACCOUNT", "T010001");
    again->SetAsString("FIRMID", "FIRM01");
    again->SetAsString("SECCODE", "BRST");
    // With both values set, the title joins account and security with " - ".
    EXPECT_EQ(again->GetTitle(), "T010001 - BRST");
    again->SetAsString("ACCOUNT", "");
    // With the account emptied, only the security is left, with no separator.
    EXPECT_EQ(again->GetTitle(), "BRST");
}

TEST_F(PlainTablesTest, TradingAccountsNeverListTheExchangeAccount) {
    // Checks that the cache does hold EXT, so the negative check below means something.
    ASSERT_EQ(Scalar("select count(*) from TRDACC where TRDACCID = 'EXT'").toInt(), 1) << "the demo firm has one";
    std::unique_ptr<TTrdTable> table = OpenKind("TRDACC");
    ASSERT_GT(table->GetRecordCount(), 0);
    // The window must drop EXT while still showing the firm's other accounts, such as T010001.
    EXPECT_FALSE(GoTo(*table, "TRDACCID", "EXT"));
    EXPECT_TRUE(GoTo(*table, "TRDACCID", "T010001"));
}

TEST_F(PlainTablesTest, BoardTagsListEveryWayInSecuritiesButOnlyTheTradesOwn) {
    // EQBR takes orders; let it take negotiated deals (method 18) as well.
    QString methods = Scalar("select ORDERMETHODS from BOARDS where BOARDID = 'EQBR'").toString();
    // ORDERMETHODS is read as one '0'/'1' flag per method position. Padding to 32 with '0' makes
    // position 18 exist even in a shorter string.
    methods = methods.leftJustified(32, '0');
    // Position 0 must already be on, since the test relies on EQBR taking orders.
    ASSERT_EQ(methods[0], '1');
    methods[18] = '1';
    Exec("update BOARDS set ORDERMETHODS = :M where BOARDID = 'EQBR'", {{"M", methods}});
    // The classifier is initialised again so the changed board methods are seen by the windows
    // opened below.
    ASSERT_TRUE(Classifier->Init());

    // A trade of the user's firm on EQBR, matched by the exchange.
    ravo::sim::OrderEntry sell;
    // A one-lot sell at 123450 from the other firm; the buy below bids 999950, above it, so the
    // two cross.
    sell.firm = "FIRM02", sell.user = "TRADER2", sell.account = "T020001", sell.board = "EQBR";
    sell.security = "BRST", sell.side = 'S', sell.price = 123450, sell.quantity = 1;
    server->exchange().enterOrder(sell);
    // Copies the sell and changes only the side, the firm, the user, the account and the price.
    ravo::sim::OrderEntry buy = sell;
    buy.firm = "FIRM01", buy.user = "TRADER1", buy.account = "T010001", buy.side = 'B', buy.price = 999950;
    server->exchange().enterOrder(buy);
    Settle();

    std::unique_ptr<TTrdTable> secs = OpenKind("SECS");
    ASSERT_TRUE(GoTo(*secs, "BOARDID", "EQBR"));
    const QStringList secTags = Context(*secs);
    // The securities window lists every method the board allows, so the added method 18 shows as
    // Negdeals next to Orders.
    EXPECT_TRUE(secTags.contains("Orders")) << secTags.join(',').toStdString();
    EXPECT_TRUE(secTags.contains("Negdeals")) << secTags.join(',').toStdString();
    EXPECT_FALSE(secTags.contains("Quotes"));
    ASSERT_TRUE(GoTo(*secs, "BOARDID", "REPO"));
    // The REPO board brings its own tag.
    EXPECT_TRUE(Context(*secs).contains("RepoQuotes"));

    std::unique_ptr<TTrdTable> trades = OpenKind("TRADES");
    ASSERT_TRUE(GoTo(*trades, "BOARDID", "EQBR")) << "the matched trade reached the cache";
    // The trade carries only the tag of the way it was made, although its board also allows
    // negotiated deals.
    EXPECT_EQ(Context(*trades), QStringList{"Orders"});
    // The board column shows the board's English name and hands its code on.
    EXPECT_EQ(Text(*trades, "SECBOARD"), "Equities: order book");
    // A parameter filled from SECBOARD gets the board code under the name BOARDID, not the
    // displayed name.
    EXPECT_EQ(trades->MapParamField("SECBOARD"), "BOARDID");
}

TEST_F(PlainTablesTest, UnsettledTradeTagsFollowStatusCounterpartyReportAndBoard) {
    struct TCase {
        const char* Status;
        QVariant CpReportNo;
        const char* Board;
        QStringList Tags;
    };
    // Status P gives Wait and M gives Matched. U gives Unsettled, plus CpWait only when the
    // counterparty report number is set and nonzero (null and 0 both leave it out), plus
    // RepoUsTrade on the REPO board.
    const TCase cases[] = {
        {"P", QVariant(), "EQN2", {"Wait"}},
        {"M", QVariant(), "EQN2", {"Matched"}},
        {"U", qint64(8000001), "EQN2", {"Unsettled", "CpWait"}},
        {"U", QVariant(), "EQN2", {"Unsettled"}},
        {"U", qint64(0), "EQN2", {"Unsettled"}},
        {"U", QVariant(), "REPO", {"Unsettled", "RepoUsTrade"}},
    };
    std::unique_ptr<TTrdTable> table = OpenKind("USTRADES");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Status) + " " + c.CpReportNo.toString().toStdString() + " " + c.Board);
        // Every case rewrites the same trade, and the same window is refreshed, so each case sees
        // only its own values.
        Exec("update USTRADES set STATUS = :S, CPREPORTNO = :C, SECBOARD = :B where TRADENO = 7000003",
             {{"S", c.Status}, {"C", c.CpReportNo}, {"B", c.Board}});
        table->Refresh(false);
        table->WaitForRead();
        ASSERT_TRUE(GoTo(*table, "TRADENO", "7000003"));
        // QStringList equality also checks the order of the tags.
        EXPECT_EQ(Context(*table), c.Tags);
    }
}

TEST_F(PlainTablesTest, ReportParametersTakeTheCounterpartySide) {
    std::unique_ptr<TTrdTable> table = OpenKind("USTRADES");
    // A one-row parameter table holding only BUYSELL; FillParams writes into row 0 of it.
    TMemTable params;
    params.Fields()->BeginDeclare();
    params.Fields()->AddFieldDecl("BUYSELL STRING(1)");
    params.Fields()->EndDeclare();
    params.Append();
    for (const char* side : {"B", "S"}) {
        Exec("update USTRADES set BUYSELL = :S where TRADENO = 7000003", {{"S", side}});
        table->Refresh(false);
        table->WaitForRead();
        ASSERT_TRUE(GoTo(*table, "TRADENO", "7000003"));
        // "%!BUYSELL" writes the opposite side, so a trade bought as B yields S, which is the
        // counterparty's side.
        table->FillParams({{"BUYSELL", "%!BUYSELL"}}, &params, 0);
        EXPECT_EQ(params.DisplayText("BUYSELL"), side == QString("B") ? "S" : "B");
        // Without the "!" the trade's own side is copied unchanged.
        table->FillParams({{"BUYSELL", "%BUYSELL"}}, &params, 0);
        EXPECT_EQ(params.DisplayText("BUYSELL"), side);
    }
}

TEST_F(PlainTablesTest, DescriptionsShowTheFaceValueInMoney) {
    std::unique_ptr<TTrdTable> table = OpenKind("SECUNIQ");
    // The second case shows a face value grouped by thousands with two decimals.
    const std::pair<const char*, const char*> cases[] = {{"BRST", "0.25"},  // 4 decimals
                                                         {"UA4000900011", "1 000.00"}};
    for (const auto& [code, face] : cases) {
        ASSERT_TRUE(GoTo(*table, "SECCODE", code)) << code;
        EXPECT_EQ(Text(*table, "FACEVALUE"), face) << code;
    }
}

TEST_F(PlainTablesTest, PreviousPriceAndChangeOnlyAgainstASaneControlPrice) {
    std::unique_ptr<TTrdTable> table = OpenKind("SECS");
    // The market price is 10000 and the previous price is 10000 times the factor. At 25 and 20
    // times, the previous price and change are hidden; at 19 times both are shown.
    const std::pair<int, bool> cases[] = {{25, false}, {20, false}, {19, true}};
    for (const auto& [factor, shown] : cases) {
        SCOPED_TRACE(factor);
        Exec(
            "update SECURITIES set MARKETPRICE = 10000, PREVPRICE = :P, CHANGE = 500 "
            "where SECBOARD = 'EQBR' and SECCODE = 'BRST'",
            {{"P", qint64(10000) * factor}});
        table->Refresh(false);
        table->WaitForRead();
        ASSERT_TRUE(GoTo(*table, {{"SECCODE", "BRST"}, {"BOARDID", "EQBR"}}));
        EXPECT_EQ(Text(*table, "PREVPRICE").isEmpty(), !shown) << Text(*table, "PREVPRICE").toStdString();
        // Values are shown with four decimals, so the stored 500 reads as 0.0500 and 10000 as
        // 1.0000.
        EXPECT_EQ(Text(*table, "CHANGE"), shown ? "0.0500" : "");
        EXPECT_EQ(Text(*table, "MARKETPRICE"), "1.0000");
    }
}

TEST_F(PlainTablesTest, ZeroDivisorsLeaveTheWindowWithItsRows) {
    std::unique_ptr<TTrdTable> secs = OpenKind("SECS");
    std::unique_ptr<TTrdTable> trades = OpenKind("ALLTRADES");
    const int secRows = secs->GetRecordCount(), tradeRows = trades->GetRecordCount();
    ASSERT_GT(secRows, 0);
    ASSERT_GT(tradeRows, 0);
    // With the market price at zero, the previous price has nothing to be checked against and must
    // show empty.
    Exec(
        "update SECURITIES set MARKETPRICE = 0, PREVPRICE = 100, BID = 30000, OFFER = 40000 "
        "where SECBOARD = 'EQBR' and SECCODE = 'BRST'");
    // KRPE gets a zero bid, so its spread has no base.
    Exec("update SECURITIES set BID = 0 where SECBOARD = 'EQBR' and SECCODE = 'KRPE'");
    // Gives the earliest trade a zero quantity.
    Exec("update ALL_TRADES set QUANTITY = 0 where TRADENO = (select min(TRADENO) from ALL_TRADES)");
    secs->Refresh(false);
    trades->Refresh(false);
    EXPECT_TRUE(secs->WaitForRead());
    EXPECT_TRUE(trades->WaitForRead());
    // Row counts must not change: a zero divisor empties the affected value but keeps the row.
    EXPECT_EQ(secs->GetRecordCount(), secRows);
    EXPECT_EQ(trades->GetRecordCount(), tradeRows);
    ASSERT_TRUE(GoTo(*secs, {{"SECCODE", "BRST"}, {"BOARDID", "EQBR"}}));
    EXPECT_EQ(Text(*secs, "PREVPRICE"), "");
    // (40000 - 30000) / 30000 * 100 = 33.33, so the spread is taken against the bid and keeps two
    // decimals.
    EXPECT_EQ(Text(*secs, "SPREAD"), "33.33") << "a spread keeps its fraction";
    ASSERT_TRUE(GoTo(*secs, {{"SECCODE", "KRPE"}, {"BOARDID", "EQBR"}}));
    // A zero bid leaves the spread empty rather than failing the row.
    EXPECT_EQ(Text(*secs, "SPREAD"), "");
}

TEST_F(PlainTablesTest, MessagesAreSentOrReceivedForTheUserAndUnreadOnesBold) {
    // The logged-on user sends this message to ADMIN1; a zero USR_I would mark a received message
    // as unread.
    Exec(
        "insert into BCMESSAGES (FROMUSER, MSGTIME, URGENCY, TOUSER, TOFIRM, MSGTEXT, VER, USR_I) "
        "values (:F, '11:00:00', 'N', 'ADMIN1', 'RVX', 'from me', 900000001, 0)",
        {{"F", "TRADER1"}});
    std::unique_ptr<TTrdTable> table = OpenKind("BCMESSAGES");
    const TTrdField* sentRecv = table->Fields().FieldByName("SENTRECV");

    ASSERT_TRUE(GoTo(*table, "MSGTEXT", "from me"));
    // A message from the user shows "Out" in the column, with "Outgoing" as its hint.
    EXPECT_EQ(table->GetText(sentRecv), "Out");
    EXPECT_EQ(table->GetHint(sentRecv), "Outgoing");
    EXPECT_FALSE(table->IsBoldRecord()) << "the user's own message";

    // ADMIN1's message is received and still has USR_I at zero.
    ASSERT_TRUE(GoTo(*table, "FROMUSER", "ADMIN1"));
    EXPECT_EQ(table->GetText(sentRecv), "In");
    EXPECT_TRUE(table->IsBoldRecord()) << "received and not read";
    // Setting USR_I to 1 marks the message as read, so it must no longer be bold after the
    // refresh.
    Exec("update BCMESSAGES set USR_I = 1 where FROMUSER = 'ADMIN1'");
    table->Refresh(false);
    table->WaitForRead();
    ASSERT_TRUE(GoTo(*table, "FROMUSER", "ADMIN1"));
    EXPECT_FALSE(table->IsBoldRecord());

    // The user's id reaches the query as a value, never as text.
    EXPECT_FALSE(table->BuildSQL().contains("TRADER1"));
}

TEST_F(PlainTablesTest, TransactionLogNamesTheTransactionAndItsOutcome) {
    ASSERT_TRUE(CacheData->CreateTable("TRANSLOG", QString(), "TRANSLOG"));
    CacheData->Writer()->Run([] {});  // the log-on's own entries are written through its queue
    Exec("delete from TRANSLOG");     // and go
    // At least one transaction must exist in the metadata to give a known action name.
    ASSERT_GT(MetaData->Transactions().Count(), 0);
    const TMDTransactionItem* known = MetaData->Transactions().At(0);
    // A known action with status 1 and an unknown name with status 0 cover both outcomes.
    Exec(
        "insert into TRANSLOG (TRANSNO, SENT, ACTION, PARAMETERS, STATUS, REPLY, VER) "
        "values (1, '11:00:00', :A, 'x', 1, 'done', 1)",
        {{"A", known->name}});
    Exec(
        "insert into TRANSLOG (TRANSNO, SENT, ACTION, PARAMETERS, STATUS, REPLY, VER) "
        "values (2, '11:00:01', 'NO_SUCH', 'y', 0, 'refused', 2)");
    std::unique_ptr<TTrdTable> table = OpenKind("TRANSLOG");
    ASSERT_EQ(table->GetRecordCount(), 2);
    table->SetRecNo(1);
    // A known action shows its metadata caption; an unknown one shows its raw name.
    EXPECT_EQ(Text(*table, "ACTION"), known->caption);
    // Status 1 shows "+" and status 0 shows "-".
    EXPECT_EQ(Text(*table, "STATUS"), "+");
    table->SetRecNo(2);
    EXPECT_EQ(Text(*table, "ACTION"), "NO_SUCH");
    EXPECT_EQ(Text(*table, "STATUS"), "-");
    // No column of the transaction log may be sorted.
    for (const auto& f : table->Fields()) EXPECT_TRUE(f->Has(foNoSort)) << f->Name.toStdString();
}

TEST_F(PlainTablesTest, ValuesTheServerLeftEmptyShowEmpty) {
    // Shares have no maturity and securities without trades no time of the last one: the first
    // load keeps them NULL (not the database's day zero) and the window shows nothing.
    EXPECT_GT(Scalar("select count(*) from SECURITIES where MATDATE is null").toInt(), 0);
    // No date before 1900 may exist, so an empty value cannot have been stored as the day zero.
    EXPECT_EQ(Scalar("select count(*) from SECURITIES where MATDATE < '1900-01-01'").toInt(), 0);
    EXPECT_GT(Scalar("select count(*) from SECURITIES where PRIMARYDIST is null").toInt(), 0);
    std::unique_ptr<TTrdTable> secs = OpenKind("SECS");
    int empty = 0;
    for (int r = 1; r <= secs->GetRecordCount(); ++r) {
        secs->SetRecNo(r);
        const QString code = secs->GetString("SECCODE");
        const QString board = secs->GetString("BOARDID");
        // The window row is matched back to the source on both code and board, and only rows whose
        // source MATDATE is NULL are checked.
        const QVariant matdate =
            Scalar("select MATDATE from SECURITIES where SECCODE = :C and SECBOARD = :B", {{"C", code}, {"B", board}});
        if (!matdate.isNull()) continue;
        ++empty;
        EXPECT_EQ(Text(*secs, "MATDATE"), "") << code.toStdString();
    }
    // At least one NULL row was checked, so the loop's expectations did not pass with nothing to
    // check.
    EXPECT_GT(empty, 0);
}
