// The periodic refresh as the terminal runs it: poll "refresh" with held versions, fetch each
// listed table from its version, apply the records. Whatever the market did, the terminal's
// copy must then equal a fresh load, and a table the poll left out must have had nothing new.
#include "sim_client.h"

#include <gtest/gtest.h>

using namespace simtest;
using nlohmann::json;

namespace {

// One subscription carried across rounds. Name and params together form the "name|params" key that
// the refresh answer lists. The cache changes only through increments. The clears counter looks
// only at each increment's first record.
struct Tracked {
    std::string name, params;
    CachedTable cache;
    int clears = 0;  // increments that began with a clear
};

// Takes the names of the first 69 metadata fields in order. Used as the column filter, it makes
// the cache reject any piece outside the columns the securities text carries; the last test
// expects exactly 69 pieces, numbered 0 to 68.
std::vector<std::string> securitiesColumns(const json& table) {
    std::vector<std::string> cols;
    for (std::size_t i = 0; i < 69; ++i) cols.push_back(table["fields"][i]["name"]);
    return cols;
}

}  // namespace

// Each round steps the market, polls "refresh" with every held version, then fetches every table
// from its held version. A table left out of the poll must return no records. A listed table, once
// its increment is applied, must match a fresh cache loaded from version 0 in both rows and
// version.
TEST(SimRefresh, IncrementsRebuildEveryTableAfterMarketActivity) {
    ravo::sim::ServerOptions o;
    o.exchange.seed = 3;
    auto server = startServer(o);
    Client client(server->rootUrl());
    int64_t sid = client.login("TRADER1");
    Schema schema(parse(client.post("metadata", json{{"sessionid", sid}}).body));
    // The status is only checked with EXPECT, so a failed request still returns its parsed body
    // and the later apply reports why it broke.
    auto fetch = [&](const std::string& name, const std::string& params, int64_t ver) {
        Reply r = client.post("table", json{{"sessionid", sid}, {"name", name}, {"params", params}, {"ver", ver}});
        EXPECT_EQ(r.status, 200);
        return parse(r.body);
    };
    const std::string b12(12, ' ');
    std::vector<std::pair<std::string, std::string>> keys = {{"ORDERS", ""},
                                                             {"QUOTES", b12},
                                                             {"POSITIONS", b12},
                                                             {"FIRM_HOLDING_TOTAL", b12 + b12},
                                                             {"TRADES", ""},
                                                             {"ALL_TRADES", ""},
                                                             {"SECURITIES", ""},
                                                             {"INDEXES", ""},
                                                             {"BCMESSAGES", ""},
                                                             {"NEGDEALS", "SENDED"},
                                                             {"NEGDEALS", "RECEIVED"},
                                                             {"TRADETIME", ""},
                                                             {"USERS", ""},
                                                             {"EXT_ORDERBOOK", "EQBRBRST          N"},
                                                             {"EXT_ORDERBOOK", "BNDSUA4000900011  N"},
                                                             {"QUOTEBOOK", "EQQTKRPE        "},
                                                             {"QUOTEBOOK", "EQQTBRST        "},
                                                             {"NEGDEALBOOK", "EQN2BRSTB1      " + b12 + b12},
                                                             {"REPO_QUOTEBOOK", "REPO" + std::string(26, ' ')},
                                                             {"ACCOUNT_BALANCE", "T010001     FIRM01      " + b12}};
    std::vector<Tracked> tables;
    for (const auto& [name, params] : keys) {
        // With keyOnVersion set, the cache ignores key fields and stores each record under its own
        // version.
        bool keyless = name == "EXT_ORDERBOOK";  // the terminal keys order books on versions
        std::vector<std::string> cols =
            name == "SECURITIES" ? securitiesColumns(schema.table(name)) : std::vector<std::string>{};
        tables.push_back({name, params, CachedTable(schema.table(name), keyless, cols)});
        // ORDERS and TRADES are fetched without an "open" request; every other table is opened
        // before its first load.
        if (name != "ORDERS" && name != "TRADES")
            client.post("open", json{{"sessionid", sid}, {"name", name}, {"params", params}});
        std::string why;
        // The initial full load must already keep the cache's rules; otherwise the test stops
        // here.
        ASSERT_TRUE(tables.back().cache.apply(fetch(name, params, 0), &why)) << name << ": " << why;
    }

    for (int round = 0; round < 10; ++round) {
        server->exchange().stepActivity(120);
        json body = {{"sessionid", sid}, {"tables", json::array()}};
        for (const auto& t : tables)
            body["tables"].push_back({{"name", t.name}, {"params", t.params}, {"ver", t.cache.version()}});
        json changed = parse(client.post("refresh", body).body);
        ASSERT_TRUE(changed.is_array());
        // The refresh answer is an array of "name|params" strings; a set gives the membership test
        // below.
        std::set<std::string> listed(changed.begin(), changed.end());
        for (auto& t : tables) {
            SCOPED_TRACE(t.name + "|" + t.params + " round " + std::to_string(round));
            // The increment is fetched even for unlisted tables, so an omitted table is proved to
            // have had nothing newer than its held version.
            json inc = fetch(t.name, t.params, t.cache.version());
            if (!listed.count(t.name + "|" + t.params)) {
                EXPECT_TRUE(inc["records"].empty()) << "changed but not listed by refresh";
                continue;
            }
            // Only a flag on the first record counts. apply would still clear at a flag found
            // further in.
            if (!inc["records"].empty() && inc["records"][0]["f"].get<bool>()) t.clears++;
            std::string why;
            ASSERT_TRUE(t.cache.apply(inc, &why)) << why;
            bool keyless = t.name == "EXT_ORDERBOOK";
            std::vector<std::string> cols =
                t.name == "SECURITIES" ? securitiesColumns(schema.table(t.name)) : std::vector<std::string>{};
            // The fresh cache uses the same key choice and column filter, so any difference in
            // rows or version comes from the increment chain alone.
            CachedTable fresh(schema.table(t.name), keyless, cols);
            ASSERT_TRUE(fresh.apply(fetch(t.name, t.params, 0), &why)) << why;
            EXPECT_EQ(t.cache.rows(), fresh.rows());
            EXPECT_EQ(t.cache.version(), fresh.version());
        }
    }
    // Totals are summed per table name, merging the two entries each for NEGDEALS, EXT_ORDERBOOK
    // and QUOTEBOOK.
    std::map<std::string, int> clears;
    for (const auto& t : tables) clears[t.name] += t.clears;
    // Books are whole sets every time; withdrawn quotes and deals can only leave through a clear.
    EXPECT_GT(clears["EXT_ORDERBOOK"], 5);
    EXPECT_GT(clears["QUOTEBOOK"] + clears["REPO_QUOTEBOOK"] + clears["NEGDEALBOOK"], 0);
    // These tables must only grow or update in place during the rounds, never arrive with a clear.
    EXPECT_EQ(clears["ORDERS"] + clears["ALL_TRADES"] + clears["SECURITIES"], 0);
    server->stop();
}

// After activity, a load from version 0 must carry the flag on its first record and on no other. A
// terminal reopening a table then drops whatever it held.
TEST(SimRefresh, AReopenedTableFromVersionZeroStartsWithAClear) {
    auto server = startServer();
    Client client(server->rootUrl());
    int64_t sid = client.login("MANAGER1");
    auto load = [&](int64_t ver) {
        return parse(
            client.post("table", json{{"sessionid", sid}, {"name", "ORDERS"}, {"params", ""}, {"ver", ver}}).body);
    };
    json first = load(0);
    server->exchange().stepActivity(50);
    json again = load(0);
    ASSERT_FALSE(again["records"].empty());
    EXPECT_TRUE(again["records"][0]["f"].get<bool>());
    for (std::size_t i = 1; i < again["records"].size(); ++i) EXPECT_FALSE(again["records"][i]["f"].get<bool>());
    // A version newer than the server's (a cache of another run) gets nothing, not an error.
    EXPECT_TRUE(load(INT32_MAX)["records"].empty());
    server->stop();
}

TEST(SimRefresh, SecuritiesTextAndItsTableShareOneVersion) {
    auto server = startServer();
    Client client(server->rootUrl());
    int64_t sid = client.login("TRADER2");
    std::string text = client.post("securities", json{{"sessionid", sid}}).body;
    // The securities text starts with its version as a decimal line; std::stoll throws on anything
    // else, which fails the test.
    int64_t ver = std::stoll(text.substr(0, text.find('\n')));
    server->exchange().stepActivity(80);
    json keys =
        parse(client
                  .post("refresh",
                        json{{"sessionid", sid},
                             {"tables", json::array({json{{"name", "SECURITIES"}, {"params", ""}, {"ver", ver}}})}})
                  .body);
    // Exactly one key comes back, "SECURITIES|", because only that table was polled and the market
    // moved.
    EXPECT_EQ(keys, json::array({"SECURITIES|"}));
    json inc = parse(
        client.post("table", json{{"sessionid", sid}, {"name", "SECURITIES"}, {"params", ""}, {"ver", ver}}).body);
    ASSERT_FALSE(inc["records"].empty());
    for (const auto& r : inc["records"]) {
        // An increment holds only records newer than the held version.
        EXPECT_GT(r["v"].get<int64_t>(), ver);
        EXPECT_EQ(pieces(r["r"]).size(), 69u);  // only the columns of the securities text
        // With 69 distinct two-digit field numbers and the highest being 68, the pieces are
        // exactly fields 0 through 68.
        EXPECT_EQ(pieces(r["r"]).rbegin()->first, 68);
    }
    server->stop();
}
