// Prices are held as whole units of 10^-DECIMALS of their security, and the decimals differ per
// security: a window sorts and filters them by the value it shows, on a whole read and when newer
// rows are merged into the rows it holds.

#include "cache/cache_snapshot.h"
#include "data/classifier.h"
#include "ravosim/exchange.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "tables/table_broker.h"
#include "tables/trd_table.h"

#include <algorithm>

namespace {

struct TTrade {
    qint64 no;
    const char* security;
    qint64 price;  // whole units of the security's decimals
    double accrued = 0;
    qint64 quantity = 1;
};

class PriceOrder : public TTablesTest {
protected:
    void SetUp() override {
        TTablesTest::SetUp();
        Settle();
        trades = CacheAlias("ALL_TRADES");
        ASSERT_FALSE(trades.isEmpty());
        // The market's securities of two scales.
        ASSERT_NE(Classifier, nullptr);
        for (const auto& [code, decimals] : {std::pair{"PLAG", 4}, {"CHPT", 4}, {"RVIF", 2}, {"UA4000900011", 2}}) {
            const TSecurity* s = Classifier->Securities().Find(code);
            ASSERT_NE(s, nullptr) << code;
            ASSERT_EQ(s->Decimals(), decimals) << code;
        }
    }

    void Put(const TTrade& t, qint64 version) {
        Exec("INSERT INTO " + trades +
                 " (TRADENO, SECBOARD, SECCODE, BUYSELL, PRICE, QUANTITY, ACCRUEDINT, VER) "
                 "VALUES (:P1, 'EQBR', :P2, 'B', :P3, 1, :P4, :P5)",
             {t.no, QString::fromLatin1(t.security), t.price, t.accrued, version});
    }

    std::unique_ptr<TTrdTable> Window(const QString& sort, const QString& filter = {}) {
        auto t = TrdTablesBroker->MakeTable("ALLTRADES", nullptr);
        if (!t) return nullptr;
        t->WaitForRead();
        t->SetSortText(sort);
        if (!filter.isEmpty()) t->Fields().FieldByName("PRICE")->Filter()->Values = {filter};
        t->Refresh(true);
        t->WaitForRead();
        return t;
    }

    static QList<qint64> Numbers(TTrdTable& t) {
        QList<qint64> out;
        for (int r = 1; r <= t.GetRecordCount(); ++r) {
            t.SetRecNo(r);
            out << t.GetInteger("TRADENO");
        }
        return out;
    }

    static QStringList Texts(TTrdTable& t, const char* column) {
        QStringList out;
        const TTrdField* f = t.Fields().FieldByName(column);
        for (int r = 1; r <= t.GetRecordCount(); ++r) {
            t.SetRecNo(r);
            out << t.GetText(f);
        }
        return out;
    }

    // The shown prices read back as numbers.
    static QList<double> Values(TTrdTable& t) {
        QList<double> out;
        for (const QString& text : Texts(t, "PRICE")) out << QString(text).remove(' ').toDouble();
        return out;
    }

    QString trades;
};

using TNumbers = QList<qint64>;

}  // namespace

TEST_F(PriceOrder, ShownValuesOrderAndFilterTheRowsNotTheStoredUnits) {
    Exec("DELETE FROM " + trades);
    // Stored units ascending give 7, 2, 3, 5, 4, 6, 1; the values 4, 7, 2, 3, 6, 1 = 5.
    const TTrade rows[] = {
        {1, "PLAG", 9853300},           // 985.3300
        {2, "UA4000900011", 7530, 30},  // 75.30, with 30.00 accrued: 105.30
        {3, "RVIF", 10075},             // 100.75
        {4, "PLAG", 125000},            // 12.5000
        {5, "UA4000900011", 98533},     // 985.33, the value of 1
        {6, "CHPT", 1007501},           // 100.7501
        {7, "ZZZZ", 50},                // a security the cache does not describe: shown as stored
    };
    for (const TTrade& t : rows) Put(t, 1);

    auto all = Window("TRADENO");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Texts(*all, "PRICE"),
              QStringList({"985.3300", "75.30", "100.75", "12.5000", "985.33", "100.7501", "50"}));

    struct TSort {
        const char* sort;
        QList<qint64> order;
    };
    const TSort sorts[] = {
        {"PRICE", TNumbers{4, 7, 2, 3, 6, 1, 5}},
        {"PRICE desc", TNumbers{1, 5, 6, 3, 2, 7, 4}},    // equal values keep the key's order
        {"PRICE_ACCINT", TNumbers{7, 4, 3, 6, 2, 1, 5}},  // with accrued interest; none without a scale
        {"PRICE_ACCINT desc", TNumbers{1, 5, 2, 6, 3, 4, 7}},
        {"SECCODE,PRICE desc", TNumbers{6, 1, 4, 3, 5, 2, 7}},  // a price as the second sort field
    };
    for (const TSort& s : sorts) {
        auto t = Window(QString::fromLatin1(s.sort));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Numbers(*t), s.order) << s.sort;
    }

    struct TFilter {
        const char* filter;
        QList<qint64> rows;
    };
    const TFilter filters[] = {
        {"2|100.5", TNumbers{1, 3, 5, 6}},         // greater than 100.5
        {"0|75.30", TNumbers{2}},                  // equal
        {"0|100.75", TNumbers{3}},                 // 100.7501 is not 100.75
        {"10|12.5|100.75", TNumbers{2, 3, 4, 7}},  // between
        {"5|100.75", TNumbers{2, 3, 4, 7}},        // at most
        {"1|985.33", TNumbers{2, 3, 4, 6, 7}},     // not equal
        {"9|985.33", TNumbers{1, 5}},              // equal or empty
    };
    for (const TFilter& f : filters) {
        auto t = Window("TRADENO", QString::fromLatin1(f.filter));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Numbers(*t), f.rows) << f.filter;
    }
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

// A window of a thousand trades and more takes the server's next trades by merging them in: they
// must land where the database would have put them, by value.
TEST_F(PriceOrder, NewTradesFromTheServerMergeInByValue) {
    TCacheTableItem* item = CacheSnapshot->Tables().FindTable("ALL_TRADES", "");
    ASSERT_NE(item, nullptr);
    // The rows the cache holds are those up to the server's version now; new trades come above it.
    const qint64 held = std::max<qint64>(1, server->exchange().stats().version);
    item->SetVersion(held);
    const char* securities[] = {"PLAG", "RVIF", "CHPT", "UA4000900011"};
    for (int i = 0; i < 1100; ++i) {
        const char* security = securities[i % 4];
        const bool four = i % 4 == 0 || i % 4 == 2;
        const qint64 hundredths = 100 + (i * 7919) % 200000;  // 1.00 to 2000.99
        Put({900000000 + i, security, four ? hundredths * 100 : hundredths}, 1 + i % held);
    }

    struct TCase {
        const char* sort;
        const char* filter;
        QList<double> added;  // the new trades' prices the window shows
    };
    const TCase cases[] = {{"PRICE", "", {45.80, 75.30, 1184.50}}, {"PRICE desc", "2|50.5", {75.30, 1184.50}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.sort) + " " + c.filter);
        auto live = Window(QString::fromLatin1(c.sort), QString::fromLatin1(c.filter));
        ASSERT_NE(live, nullptr);
        ASSERT_GE(live->GetRecordCount(), 1000);
        // Stored units would order these otherwise: the case says something.
        QList<double> values = Values(*live);
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        if (QLatin1String(c.sort).endsWith(QLatin1String("desc"))) std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(values, sorted);
        live->CheckCacheVersion();
        live->WaitForRead();
        const int merged = live->IncrementalCount();
        const int before = live->GetRecordCount();

        // Trades inside each book's spread, at the previous prices: 45.80, 75.30 and 1184.50, whose
        // units (458000, 753000, 118450) order them the other way round.
        for (const char* security : {"KRPE", "CHPT", "RVIF"}) {
            const qint64 price = QLatin1String(security) == QLatin1String("KRPE")   ? 458000
                                 : QLatin1String(security) == QLatin1String("CHPT") ? 753000
                                                                                    : 118450;
            for (char side : {'S', 'B'}) {
                ravo::sim::OrderEntry order;
                order.firm = "FIRM01";
                order.user = "TRADER1";
                order.account = "T010001";
                order.board = "EQBR";
                order.security = security;
                order.side = side;
                order.price = price;
                order.quantity = 1;
                server->exchange().enterOrder(order);
            }
        }
        Settle();
        live->CheckCacheVersion();
        live->WaitForRead();
        EXPECT_GT(live->IncrementalCount(), merged) << "the new trades were merged in, not read whole";
        EXPECT_EQ(live->GetRecordCount(), before + c.added.size());
        values = Values(*live);
        sorted = values;
        std::sort(sorted.begin(), sorted.end());
        if (QLatin1String(c.sort).endsWith(QLatin1String("desc"))) std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(values, sorted);
        for (const double price : c.added) EXPECT_TRUE(values.contains(price)) << price;

        // The same rows in the same order as the whole query gives.
        TTrdTable::IncrementalRefresh = false;
        auto whole = Window(QString::fromLatin1(c.sort), QString::fromLatin1(c.filter));
        TTrdTable::IncrementalRefresh = true;
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(Numbers(*live), Numbers(*whole));
    }
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

// A big window sorted anew by numbers puts the rows it holds in order instead of asking the
// database again; the order must be the database's to the row, ties and scales included, and the
// next trades must still merge in.
TEST_F(PriceOrder, ABigWindowSortedAnewByNumbersOrdersItsRowsAsTheDatabaseWould) {
    TCacheTableItem* item = CacheSnapshot->Tables().FindTable("ALL_TRADES", "");
    ASSERT_NE(item, nullptr);
    const qint64 held = std::max<qint64>(1, server->exchange().stats().version);
    item->SetVersion(held);
    const char* securities[] = {"PLAG", "RVIF", "CHPT", "UA4000900011"};
    for (int i = 0; i < 1200; ++i) {
        const char* security = securities[i % 4];
        const bool four = i % 4 == 0 || i % 4 == 2;
        // Few distinct values, so that equal values of both scales meet and the key decides.
        const qint64 hundredths = 100 + (i * 7919) % 300;
        Put({900000000 + (i * 37) % 1200, security, four ? hundredths * 100 : hundredths, 0, 1 + i % 7}, 1 + i % held);
    }
    auto live = Window("TRADENO");
    ASSERT_NE(live, nullptr);
    ASSERT_GE(live->GetRecordCount(), 1200);

    auto byDatabase = [&](const char* sort) {
        TTrdTable::SortInMemory = false;
        auto whole = Window(QString::fromLatin1(sort));
        TTrdTable::SortInMemory = true;
        return whole ? Numbers(*whole) : TNumbers{};
    };
    struct TCase {
        const char* sort;
        bool held;  // ordered from the rows held, no query
    };
    const TCase cases[] = {{"PRICE", true},        {"PRICE desc", true}, {"QUANTITY desc,PRICE", true},
                           {"TRADENO desc", true}, {"SECCODE", false},   {"QUANTITY,PRICE desc", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sort);
        live->SetSortText(QString::fromLatin1(c.sort));
        const int queries = live->RefreshCount();
        live->Refresh(false);
        ASSERT_TRUE(live->WaitForRead());
        EXPECT_EQ(live->RefreshCount() == queries, c.held);
        EXPECT_EQ(Numbers(*live), byDatabase(c.sort));
    }

    // Sorted in memory, the window still takes the next trades by merging them in.
    live->SetSortText(QStringLiteral("PRICE desc"));
    live->Refresh(false);
    ASSERT_TRUE(live->WaitForRead());
    live->CheckCacheVersion();
    live->WaitForRead();
    const int merged = live->IncrementalCount();
    for (char side : {'S', 'B'}) {
        ravo::sim::OrderEntry order;
        order.firm = "FIRM01";
        order.user = "TRADER1";
        order.account = "T010001";
        order.board = "EQBR";
        order.security = "CHPT";
        order.side = side;
        order.price = 753000;
        order.quantity = 1;
        server->exchange().enterOrder(order);
    }
    Settle();
    live->CheckCacheVersion();
    live->WaitForRead();
    EXPECT_GT(live->IncrementalCount(), merged);
    EXPECT_EQ(Numbers(*live), byDatabase("PRICE desc"));
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}
