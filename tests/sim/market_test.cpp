// The matching engine and what follows from a trade, seen through the tables the terminal reads.
#include "sim_client.h"
#include "small_market.h"

#include <gtest/gtest.h>

#include <thread>

using namespace simtest;
using nlohmann::json;
using ravo::sim::OrderEntry;

namespace {

// Fixture for the market tests. Each test gets its own server loaded from the kSmallMarket
// scenario, two sessions a and b for users UA and UB, and a Schema that turns raw records into
// named fields. Orders go straight into the exchange, while every check reads back through the
// HTTP table interface.
class SimMarket : public ::testing::Test {
protected:
    void SetUp() override {
        ravo::sim::ServerOptions o;
        o.scenarioText = kSmallMarket;
        // The client is built from the running server's rootUrl, so the server must be started
        // first.
        server = startServer(o);
        client = std::make_unique<Client>(server->rootUrl());
        // a is UA's session of firm FA and b is UB's of firm FB. Tables answer per session, which
        // is how the tests compare what each firm sees.
        a = client->login("UA");
        b = client->login("UB");
        // The schema comes from a's metadata answer and serves both sessions. rows and the tests
        // decode every record with it, so it must exist before any table is read.
        schema = std::make_unique<Schema>(parse(client->post("metadata", json{{"sessionid", a}}).body));
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the client goes first, then the server
        // stops.
        client.reset();
        server->stop();
    }
    // Places an order directly on the exchange rather than through a transaction. The user's
    // second letter picks firm and account: 'A' gives FA/TA and anything else gives FB/TB. Board
    // and security are always BOOK and AAA, and the defaults ' ' and 'L' make a plain limit order.
    // Returns the order number that enterOrder assigns.
    int64_t order(const char* user, char side, const char* price, int64_t lots, char immCancel = ' ',
                  char mktLimit = 'L') {
        OrderEntry e;
        e.firm = user[1] == 'A' ? "FA" : "FB";
        e.user = user;
        e.account = user[1] == 'A' ? "TA" : "TB";
        e.board = "BOOK";
        e.security = "AAA";
        e.side = side;
        // The decimal text becomes integer hundredths, so "10.10" becomes 1010. A product such as
        // 10.05 * 100 may come out a hair off in double, and llround brings it to 1005 where a
        // plain cast could give 1004.
        e.price = std::llround(std::stod(price) * 100);
        e.quantity = lots;
        e.immCancel = immCancel;
        e.mktLimit = mktLimit;
        return server->exchange().enterOrder(e);
    }
    // Posts a table request for a session. ver 0 asks for the whole table, and a previous answer's
    // "ver" asks only for what changed since then. The answer holds "records", each with a version
    // "v", a raw row "r" and a whole-set flag "f", plus the answer's own "ver".
    json answer(int64_t sid, const std::string& name, const std::string& params = "", int64_t ver = 0) {
        return parse(
            client->post("table", json{{"sessionid", sid}, {"name", name}, {"params", params}, {"ver", ver}}).body);
    }
    // Rows of a table as named fields, keyed by the given field.
    std::map<std::string, std::map<std::string, std::string>> rows(int64_t sid, const std::string& name,
                                                                   const std::string& key,
                                                                   const std::string& params = "") {
        // Reads the whole table (ver 0), decodes each row by field name and keys it by one field's
        // text. If two rows share a key, the later one replaces the earlier.
        std::map<std::string, std::map<std::string, std::string>> out;
        json ans = answer(sid, name, params);
        for (const auto& r : ans["records"]) {
            // A negative version marks the empty-set record, which has no row to decode, as the
            // empty-book test shows.
            if (r["v"].get<int64_t>() < 0) continue;
            auto row = schema->named(name, r["r"]);
            out[row[key]] = row;
        }
        return out;
    }
    std::unique_ptr<ravo::sim::Server> server;
    std::unique_ptr<Client> client;
    std::unique_ptr<Schema> schema;
    int64_t a = 0, b = 0;
    // EXT_ORDERBOOK params that name board BOOK and security AAA in the fixed-width form the book
    // table reads.
    const std::string book = "BOOKAAA           N";
};

}  // namespace

// Three sells rest, then FB buys 10 at 10.10 and sweeps them. It takes 4 lots of a2 at the better
// 10.05 first, then 5 of a1, which is older than b1 at 10.10, then the last 1 lot of b1, leaving
// b1 with 2. That last fill is FB buying from itself.
TEST_F(SimMarket, PriceThenTimePriorityAndEverythingATradeMoves) {
    int64_t a1 = order("UA", 'S', "10.10", 5);
    int64_t b1 = order("UB", 'S', "10.10", 3);
    int64_t a2 = order("UA", 'S', "10.05", 4);
    int64_t buy = order("UB", 'B', "10.10", 10);

    // Best price first, then the older order at the same price.
    json all = answer(a, "ALL_TRADES");
    // Trades are kept in answer order, so the expected vector also requires them to come back in
    // the order they matched.
    std::vector<std::tuple<std::string, std::string, std::string>> trades;
    for (const auto& r : all["records"]) {
        auto t = schema->named("ALL_TRADES", r["r"]);
        trades.emplace_back(t["PRICE"], t["QUANTITY"], t["BUYSELL"]);
    }
    // Each trade shows B, the side of the incoming buy that took the resting sells.
    EXPECT_EQ(trades, (decltype(trades){{"1005", "4", "B"}, {"1010", "5", "B"}, {"1010", "1", "B"}}));

    auto ordersA = rows(a, "ORDERS", "ORDERNO"), ordersB = rows(b, "ORDERS", "ORDERNO");
    EXPECT_EQ(ordersA.size(), 2u);  // a firm sees only its own orders
    EXPECT_EQ(ordersA[std::to_string(a2)]["STATUS"], "M");
    EXPECT_EQ(ordersA[std::to_string(a1)]["STATUS"], "M");
    EXPECT_EQ(ordersA[std::to_string(a1)]["BALANCE"], "0");
    EXPECT_EQ(ordersB[std::to_string(buy)]["STATUS"], "M");
    // b1 gave up only 1 of its 3 lots, so it stays open with 2 left, while a1 and a2 are fully
    // matched.
    EXPECT_EQ(ordersB[std::to_string(b1)]["STATUS"], "O");
    EXPECT_EQ(ordersB[std::to_string(b1)]["BALANCE"], "2");
    // 1010.00 is 10 lots at 10.10 with 10 securities per lot, the same lot size that turns 10
    // traded lots into VOLTODAY 100.
    EXPECT_EQ(ordersB[std::to_string(buy)]["VALUE"], "1010.00");  // the order's value at its price

    // Each firm's own trades, with its own side and account.
    auto tradesA = rows(a, "TRADES", "TRADENO");
    // FA took part only in the fills against a1 and a2, each as seller on account TA.
    ASSERT_EQ(tradesA.size(), 2u);
    for (const auto& [no, t] : tradesA) {
        EXPECT_EQ(t.at("BUYSELL"), "S");
        EXPECT_EQ(t.at("ACCOUNT"), "TA");
    }
    EXPECT_EQ(answer(b, "TRADES")["records"].size(), 4u);  // FB bought thrice and sold once: a row per own side

    // The remaining level, with the viewing firm's own lots.
    auto bookA = rows(a, "EXT_ORDERBOOK", "PRICE", book), bookB = rows(b, "EXT_ORDERBOOK", "PRICE", book);
    ASSERT_EQ(bookA.size(), 1u);
    // Only b1's 2 lots remain on the book. MYORDERS counts them for FB and gives 0 for FA, and
    // VOLUME 20 is 2 lots of 10.
    EXPECT_EQ(bookA["1010"]["QUANTITY"], "2");
    EXPECT_EQ(bookA["1010"]["BUYSELL"], "S");
    EXPECT_EQ(bookA["1010"]["MYORDERS"], "0");
    EXPECT_EQ(bookB["1010"]["MYORDERS"], "2");
    EXPECT_EQ(bookB["1010"]["VOLUME"], "20");

    // The day's statistics of the security.
    auto sec = rows(a, "SECURITIES", "SECBOARD")["BOOK"];
    // Worked values: VALTODAY 1008.00 is 40 × 10.05 + 60 × 10.10 = 402 + 606. WAPRICE 1008 is
    // 1008.00 / 100 securities, in hundredths. CHANGE 10 is LAST 1010 less 1000. QTY 1 is the last
    // fill's lots, and OFFER with OFFERDEPTH is b1's 2 lots at 1010.
    std::map<std::string, std::string> expected = {{"LAST", "1010"},
                                                   {"OPEN", "1005"},
                                                   {"HIGH", "1010"},
                                                   {"LOW", "1005"},
                                                   {"NUMTRADES", "3"},
                                                   {"VOLTODAY", "100"},
                                                   {"VALTODAY", "1008.00"},
                                                   {"CHANGE", "10"},
                                                   {"OFFER", "1010"},
                                                   {"OFFERDEPTH", "2"},
                                                   {"QTY", "1"},
                                                   {"WAPRICE", "1008"},
                                                   {"MARKETPRICE", "1000"},
                                                   {"NUMBIDS", "0"},
                                                   {"BIDDEPTHT", "0"},
                                                   // the bid side is empty: no best bid, nothing at it
                                                   {"BID", "null"},
                                                   {"BIDDEPTH", "null"}};
    for (const auto& [field, value] : expected) EXPECT_EQ(sec[field], value) << field;

    // Securities and money changed hands; the resting sell order holds securities and money.
    auto holdA = rows(a, "FIRM_HOLDING_TOTAL", "SECCODE", std::string(24, ' '));
    auto holdB = rows(b, "FIRM_HOLDING_TOTAL", "SECCODE", std::string(24, ' '));
    // FA sold 9 lots of 10, so 1000 − 90 = 910. FB gained the same 90, since its trade with itself
    // moves nothing. PLANNEDPOSSELL 20 is the 2 lots b1 still offers.
    EXPECT_EQ(holdA["AAA"]["CURRENTPOS"], "910");
    EXPECT_EQ(holdB["AAA"]["CURRENTPOS"], "1090");
    EXPECT_EQ(holdB["AAA"]["PLANNEDPOSSELL"], "20");
    auto moneyA = rows(a, "POSITIONS", "BANKACCID", std::string(12, ' '));
    auto moneyB = rows(b, "POSITIONS", "BANKACCID", std::string(12, ' '));
    // FA received 402.00 + 505.00 = 907.00 and FB paid the same. ORDERSELL 202.00 is b1's 2 lots ×
    // 10 × 10.10, and NETTO −907.00 is FB's money change.
    EXPECT_EQ(moneyA["MA"]["CURRENTPOS"], "100907.00");
    EXPECT_EQ(moneyB["MB"]["CURRENTPOS"], "99093.00");
    EXPECT_EQ(moneyB["MB"]["ORDERSELL"], "202.00");
    EXPECT_EQ(moneyB["MB"]["NETTO"], "-907.00");
    // Params name account TB, firm FB and security AAA in fixed-width fields. PLANNED 1070 is the
    // 1090 held less the 20 that b1 would sell.
    auto balance = rows(b, "ACCOUNT_BALANCE", "SECCODE", "TB          FB          AAA         ");
    EXPECT_EQ(balance["AAA"]["PLANNED"], "1070");

    // The index follows its member's last price.
    auto idx = rows(a, "INDEXES", "INDEXCODE")["IDX"];
    EXPECT_EQ(idx["CURRENTVALUE"], "10100");
}

// The immediate-or-cancel buy of 5 meets only FB's 2 lots at 10.10, so its 3-lot remainder is
// cancelled rather than left on the book. The market sell finds no bid and is cancelled whole.
// Only the plain limit buy at 9.50 rests.
TEST_F(SimMarket, RemaindersFollowTheOrdersConditions) {
    order("UB", 'S', "10.10", 2);
    int64_t ioc = order("UA", 'B', "10.10", 5, 'N');
    int64_t mkt = order("UA", 'S', "0", 3, ' ', 'M');  // nobody bids
    int64_t rest = order("UA", 'B', "9.50", 7);
    auto orders = rows(a, "ORDERS", "ORDERNO");
    EXPECT_EQ(orders[std::to_string(ioc)]["STATUS"], "C");
    EXPECT_EQ(orders[std::to_string(ioc)]["BALANCE"], "3");
    EXPECT_EQ(orders[std::to_string(mkt)]["STATUS"], "C");
    EXPECT_EQ(orders[std::to_string(mkt)]["PRICE"], "null");  // a market order has no price
    EXPECT_EQ(orders[std::to_string(mkt)]["YIELD"], "null");
    EXPECT_EQ(orders[std::to_string(mkt)]["MKTLIMIT"], "M");
    EXPECT_EQ(orders[std::to_string(rest)]["STATUS"], "O");
    auto holdA = rows(a, "FIRM_HOLDING_TOTAL", "SECCODE", std::string(24, ' '));
    // PLANNEDPOSBUY 70 counts only the resting 7 lots of 10; cancelled remainders add nothing.
    EXPECT_EQ(holdA["AAA"]["PLANNEDPOSBUY"], "70");

    // Withdrawal succeeds once, and a second withdrawal of the same order returns false. The order
    // then shows W, and its planned purchase is released to 0.
    EXPECT_TRUE(server->exchange().withdrawOrder(rest));
    EXPECT_FALSE(server->exchange().withdrawOrder(rest));
    EXPECT_EQ(rows(a, "ORDERS", "ORDERNO")[std::to_string(rest)]["STATUS"], "W");
    EXPECT_EQ(rows(a, "FIRM_HOLDING_TOTAL", "SECCODE", std::string(24, ' '))["AAA"]["PLANNEDPOSBUY"], "0");
}

// The book table answers with a whole set each time. An empty set comes as one record with
// negative v and f set, and a non-empty set comes as full rows with f set.
TEST_F(SimMarket, ABookThatEmptiesIsAnsweredWithTheEmptyMarker) {
    json first = answer(a, "EXT_ORDERBOOK", book);
    ASSERT_EQ(first["records"].size(), 1u);  // empty from the start
    EXPECT_LT(first["records"][0]["v"].get<int64_t>(), 0);
    EXPECT_TRUE(first["records"][0]["f"].get<bool>());

    int64_t no = order("UA", 'B', "9.90", 1);
    // Asking from the previous answer's ver: any change to the book resends the whole set rather
    // than a difference.
    json one = answer(a, "EXT_ORDERBOOK", book, first["ver"]);
    ASSERT_EQ(one["records"].size(), 1u);
    EXPECT_TRUE(one["records"][0]["f"].get<bool>());  // the book is keyed on versions: always a whole set
    EXPECT_GT(one["records"][0]["v"].get<int64_t>(), 0);

    server->exchange().withdrawOrder(no);
    json empty = answer(a, "EXT_ORDERBOOK", book, one["ver"]);
    ASSERT_EQ(empty["records"].size(), 1u);
    EXPECT_TRUE(empty["records"][0]["f"].get<bool>());
    EXPECT_LT(empty["records"][0]["v"].get<int64_t>(), 0);
    // Going empty is itself a change, so the marker comes back under a higher ver.
    EXPECT_GT(empty["ver"].get<int64_t>(), one["ver"].get<int64_t>());
    // With nothing changed since the last ver, the answer has no records at all, not even the
    // marker.
    EXPECT_TRUE(answer(a, "EXT_ORDERBOOK", book, empty["ver"])["records"].empty());
}

// An increment holds one record per changed order, ordered by each order's latest version. x was
// entered before y, but its withdrawal came after, so x comes second and shows W. Increment rows
// carry f false, and no v exceeds the answer's ver.
TEST_F(SimMarket, OrderIncrementsCarryOnlyTheChangedRowsInVersionOrder) {
    order("UA", 'B', "9.00", 1);
    json held = answer(a, "ORDERS");
    int64_t x = order("UA", 'B', "9.05", 1), y = order("UA", 'B', "9.10", 1);
    server->exchange().withdrawOrder(x);
    json inc = answer(a, "ORDERS", "", held["ver"]);
    ASSERT_EQ(inc["records"].size(), 2u);  // x changed twice but is sent once, after y
    auto first = schema->named("ORDERS", inc["records"][0]["r"]),
         second = schema->named("ORDERS", inc["records"][1]["r"]);
    EXPECT_EQ(first["ORDERNO"], std::to_string(y));
    EXPECT_EQ(second["ORDERNO"], std::to_string(x));
    EXPECT_EQ(second["STATUS"], "W");
    EXPECT_LT(inc["records"][0]["v"].get<int64_t>(), inc["records"][1]["v"].get<int64_t>());
    EXPECT_LE(inc["records"][1]["v"].get<int64_t>(), inc["ver"].get<int64_t>());
    for (const auto& r : inc["records"]) EXPECT_FALSE(r["f"].get<bool>());
    // Another firm's order moves nothing here.
    order("UB", 'B', "9.00", 1);
    // FB's order is outside FA's ORDERS view, so a's increment after it is empty.
    EXPECT_TRUE(answer(a, "ORDERS", "", inc["ver"])["records"].empty());
}

// Each bad entry is the good one with a single field changed, so every refusal is tied to that one
// field. The good entry itself must still be accepted with a positive order number.
TEST_F(SimMarket, OrdersThatNameNothingAreRefused) {
    OrderEntry good;
    good.firm = "FA", good.user = "UA", good.account = "TA", good.board = "BOOK", good.security = "AAA";
    good.price = 1000, good.quantity = 1;
    std::vector<std::pair<const char*, OrderEntry>> bad;
    // change edits the copy by reference, and the pair keeps the reason that is printed when a
    // throw is missing.
    auto with = [&](const char* why, auto change) {
        OrderEntry e = good;
        change(e);
        bad.emplace_back(why, e);
    };
    with("price off the step", [](OrderEntry& e) { e.price = 1001; });
    with("no price", [](OrderEntry& e) { e.price = 0; });
    with("no quantity", [](OrderEntry& e) { e.quantity = 0; });
    with("other firm's account", [](OrderEntry& e) { e.account = "TB"; });
    with("unknown security", [](OrderEntry& e) { e.security = "ZZZ"; });
    with("board without a book", [](OrderEntry& e) { e.board = "QTS"; });
    with("bad side", [](OrderEntry& e) { e.side = 'X'; });
    // EXPECT_THROW also fails when some other exception type is thrown, so every refusal must be
    // std::invalid_argument.
    for (const auto& [why, e] : bad) EXPECT_THROW(server->exchange().enterOrder(e), std::invalid_argument) << why;
    EXPECT_GT(server->exchange().enterOrder(good), 0);
}

// FA sells and FB buys 2 BND at 99000, which is 990.00 in hundredths, so exactly one trade
// happens.
TEST_F(SimMarket, BondsCarryAccruedInterestAndYield) {
    OrderEntry e;
    e.firm = "FA", e.user = "UA", e.account = "TA", e.board = "BOOK", e.security = "BND", e.side = 'S';
    e.price = 99000, e.quantity = 2;
    server->exchange().enterOrder(e);
    e.firm = "FB", e.user = "UB", e.account = "TB", e.side = 'B';
    server->exchange().enterOrder(e);
    // With one trade, the first row keyed by TRADENO is that trade.
    auto t = rows(a, "ALL_TRADES", "TRADENO").begin()->second;
    // 92 of 182 coupon days have passed: 50.00 * 90 / 182 = 24.73 per bond.
    EXPECT_EQ(t["ACCRUEDINT"], "49.46");
    EXPECT_NE(t["YIELD"], "0.00");
    auto sec = rows(a, "SECURITIES", "SECCODE")["BND"];
    // The security shows one bond's accrued interest in hundredths, 2473 for 24.73, while the
    // trade's 49.46 is twice that for its two bonds.
    EXPECT_EQ(sec["ACCRUEDINT"], "2473");
    EXPECT_EQ(sec["DURATION"], "731");
}

TEST_F(SimMarket, TheScheduleOpensAndClosesTheBoards) {
    auto status = [&] { return rows(a, "SECURITIES", "SECCODE")["AAA"]["TRADINGSTATUS"]; };
    // Joins each TRADETIME row's STATUS letter in EVENTNO order. The keys are strings, so the map
    // orders them as text, where "10" sorts before "9".
    auto events = [&] {
        std::string s;
        for (const auto& [no, e] : rows(a, "TRADETIME", "EVENTNO")) s += e.at("STATUS");
        return s;
    };
    EXPECT_EQ(status(), "T");
    EXPECT_EQ(events(), "AW");
    // After 7 h 5 s the AAA board is no longer trading, and the event list has moved on.
    server->exchange().advanceClock(7 * 3600 + 5);  // past 18:00
    EXPECT_EQ(status(), "N");
    EXPECT_EQ(events(), "DA");
    // Only the first seven characters of the time endpoint's "2" entry are compared, so any second
    // from 18:00:00 to 18:00:09 passes.
    EXPECT_EQ(parse(client->get("time").body)["2"].get<std::string>().substr(0, 7), "18:00:0");
}

TEST(SimMarketActivity, TheSameSeedMakesTheSameMarket) {
    // run builds a market from a seed, steps the generator 400 times synchronously, reads
    // ALL_TRADES and reduces each row to five of its pieces. It stops its server before returning,
    // so the three runs never overlap.
    auto run = [](uint64_t seed) {
        ravo::sim::ServerOptions o;
        o.exchange.seed = seed;
        auto s = startServer(o);
        s->exchange().stepActivity(400);
        Client c(s->rootUrl());
        int64_t sid = c.login("TRADER1");
        json all =
            parse(c.post("table", json{{"sessionid", sid}, {"name", "ALL_TRADES"}, {"params", ""}, {"ver", 0}}).body);
        std::vector<std::string> trades;
        for (const auto& r : all["records"]) {
            auto p = pieces(r["r"]);
            trades.push_back(p[0] + " " + p[4] + " " + p[5] + " " + p[6] + " " + p[9]);
        }
        s->stop();
        return trades;
    };
    auto first = run(7), again = run(7), other = run(8);
    // Requiring more than 20 trades keeps two empty lists from passing as equal.
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST(SimMarketActivity, AClosedMarketStaysStill) {
    ravo::sim::ServerOptions o;
    auto s = startServer(o);
    // Nine hours forward closes every board before the generator is switched on.
    s->exchange().advanceClock(9 * 3600);  // 19:30, every board has closed
    s->exchange().setActivity(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The check is on actions rather than trades, so the generator must not act at all during the
    // 300 ms wait.
    EXPECT_EQ(s->exchange().stats().actions, 0u);
    s->stop();
}

TEST(SimMarketActivity, TheBackgroundGeneratorMovesTheMarketOnItsOwn) {
    ravo::sim::ServerOptions o;
    o.exchange.activity = 200;
    auto s = startServer(o);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms until the first trade or the 10 s deadline, whichever comes first.
    while (s->exchange().stats().trades == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(s->exchange().stats().trades, 0u);
    s->stop();
}
