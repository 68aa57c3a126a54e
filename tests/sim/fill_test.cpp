// The bigger market of measurements: securities, trades and orders made before the server answers.
#include "sim_client.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace simtest;
using nlohmann::json;

namespace {

struct Counts {
    std::size_t securities = 0, orders = 0, cancelled = 0, trades = 0, allTrades = 0, otherOrders = 0, otherTrades = 0;
    std::size_t usTrades = 0, otherUsTrades = 0;
};

// What TRADER1 (FIRM01) and TRADER2 (FIRM02) see of a server started with the fill.
Counts count(const ravo::sim::MarketFill& fill) {
    ravo::sim::ServerOptions o;
    o.fill = fill;
    auto server = startServer(o);
    Client client(server->rootUrl());
    const int64_t one = client.login("TRADER1"), two = client.login("TRADER2");
    Schema schema(parse(client.post("metadata", json{{"sessionid", one}}).body));
    auto records = [&](int64_t sid, const char* name) {
        return parse(
            client.post("table", json{{"sessionid", sid}, {"name", name}, {"params", ""}, {"ver", 0}}).body)["records"];
    };
    Counts c;
    c.securities = records(one, "SECURITIES").size();
    for (const auto& r : records(one, "ORDERS")) {
        ++c.orders;
        c.cancelled += schema.named("ORDERS", r["r"])["STATUS"] == "C";
    }
    c.trades = records(one, "TRADES").size();
    c.allTrades = records(one, "ALL_TRADES").size();
    c.otherOrders = records(two, "ORDERS").size();
    c.otherTrades = records(two, "TRADES").size();
    c.usTrades = records(one, "USTRADES").size();
    c.otherUsTrades = records(two, "USTRADES").size();
    return c;
}

}  // namespace

TEST(SimMarketFill, AddsSecuritiesAndTheFirmsTradesAndOrders) {
    const Counts plain = count({});

    ravo::sim::MarketFill fill;
    fill.trades = 7;
    fill.orders = 11;
    const Counts filled = count(fill);
    EXPECT_EQ(filled.trades, plain.trades + 7);
    EXPECT_EQ(filled.allTrades, plain.allTrades + 7);
    EXPECT_EQ(filled.otherTrades, plain.otherTrades + 7);  // TRADER2's firm took the other side
    EXPECT_EQ(filled.orders, plain.orders + 4 + 11);       // four buys traded, eleven cancelled at once
    EXPECT_EQ(filled.cancelled, plain.cancelled + 11);
    EXPECT_EQ(filled.otherOrders, plain.otherOrders + 7);  // one sell per trade
    EXPECT_EQ(filled.securities, plain.securities);
    EXPECT_EQ(filled.usTrades, plain.usTrades);

    // New securities come with the start-of-day books of the simulated firms, so only their rows count here.
    ravo::sim::MarketFill securities;
    securities.securities = 25;
    EXPECT_EQ(count(securities).securities, plain.securities + 25);  // one board each

    // Another user's firm gets the orders; the first user's tables stay as they were.
    ravo::sim::MarketFill theirs;
    theirs.orders = 5;
    theirs.user = "TRADER2";
    const Counts other = count(theirs);
    EXPECT_EQ(other.otherOrders, plain.otherOrders + 5);
    EXPECT_EQ(other.orders, plain.orders);

    ravo::sim::MarketFill unsettled;
    unsettled.usTrades = 9;
    const Counts us = count(unsettled);
    EXPECT_EQ(us.usTrades, plain.usTrades + 9);
    EXPECT_EQ(us.otherUsTrades, plain.otherUsTrades + 9);
    EXPECT_EQ(us.trades, plain.trades);
}

// The fill's unsettled trades as the firm sees them: new numbers, alternate sides, settling today.
TEST(SimMarketFill, UnsettledTradesSettleOnTheTradeDate) {
    struct Case {
        const char* fillUser;
        const char* viewer;
        const char* counterparty;
    };
    for (const Case& c : {Case{"", "TRADER1", "FIRM02"}, Case{"TRADER2", "TRADER2", "FIRM01"}}) {
        SCOPED_TRACE(c.viewer);
        ravo::sim::ServerOptions o;
        o.fill.usTrades = 6;
        o.fill.user = c.fillUser;
        auto server = startServer(o);
        Client client(server->rootUrl());
        const json logon = parse(
            client.post("login", json{{"userid", c.viewer}, {"password", "demo1"}, {"language", "English"}}).body);
        const int64_t sid = logon.value("sessionid", int64_t{0});
        const std::string tradeDate = logon.value("tradedate", "");
        Schema schema(parse(client.post("metadata", json{{"sessionid", sid}}).body));
        const json answer = parse(
            client.post("table", json{{"sessionid", sid}, {"name", "USTRADES"}, {"params", ""}, {"ver", 0}}).body);
        std::set<std::string> numbers;
        std::map<std::string, int> sides;
        for (const auto& r : answer["records"]) {
            auto row = schema.named("USTRADES", r["r"]);
            if (std::stoll(row["TRADENO"]) < 7100001) continue;  // the scenario's own
            numbers.insert(row["TRADENO"]);
            sides[row["BUYSELL"]]++;
            EXPECT_EQ(row["TRADEDATE"], tradeDate);
            EXPECT_EQ(row["SETTLEDATE"], tradeDate);
            EXPECT_EQ(row["STATUS"], "P");
            EXPECT_EQ(row["CPFIRMID"], c.counterparty);
        }
        EXPECT_EQ(numbers, (std::set<std::string>{"7100001", "7100002", "7100003", "7100004", "7100005", "7100006"}));
        EXPECT_EQ(sides, (std::map<std::string, int>{{"B", 3}, {"S", 3}}));
    }
}

TEST(SimMarketFill, RefusesAUserItCannotTradeFor) {
    for (const char* user : {"NOBODY", "ADMIN1"}) {  // unknown; a firm without trading accounts
        for (const bool unsettled : {false, true}) {
            ravo::sim::ServerOptions o;
            (unsettled ? o.fill.usTrades : o.fill.orders) = 1;
            o.fill.user = user;
            EXPECT_THROW(ravo::sim::Server{o}, std::runtime_error) << user;
        }
    }
}
