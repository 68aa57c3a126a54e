// Records follow the served description: every field it lists, in its order and numbering, and
// "null" wherever a real server leaves a value empty.
#include "sim_client.h"
#include "small_market.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace simtest;
using nlohmann::json;

namespace {

using NamedRows = std::map<std::string, std::map<std::string, std::string>>;

// A server on the demo scenario, the market moved by a fixed number of changes, and a trader's session.
struct Market {
    // With a scenario the session is for user "UA", otherwise for TRADER1 of the demo. The schema
    // is built from the description the server serves, not from the text passed in.
    explicit Market(const std::string& metadata, const std::string& scenario = {}) {
        ravo::sim::ServerOptions o;
        o.metadataText = metadata;
        o.scenarioText = scenario;
        server = startServer(o);
        client = std::make_unique<Client>(server->rootUrl());
        sid = client->login(scenario.empty() ? "TRADER1" : "UA");
        metadata_ = parse(client->post("metadata", json{{"sessionid", sid}}).body);
        schema = std::make_unique<Schema>(metadata_);
    }
    ~Market() { server->stop(); }
    // A full read at version 0.
    json table(const std::string& name, const std::string& params = "") {
        return parse(
            client->post("table", json{{"sessionid", sid}, {"name", name}, {"params", params}, {"ver", 0}}).body);
    }
    // The securities text: record strings by their line.
    std::vector<std::string> securitiesText() {
        std::vector<std::string> out;
        auto lines = split(client->post("securities", json{{"sessionid", sid}}).body, '\n');
        // The first line is skipped, and each later line loses everything up to its first DEL. A
        // line with no DEL is kept whole, because npos + 1 wraps to 0.
        for (std::size_t i = 1; i < lines.size(); ++i) out.push_back(lines[i].substr(lines[i].find('\x7f') + 1));
        return out;
    }
    // Rows by their key fields' values, each as field name -> value.
    NamedRows rows(const std::string& name, const std::string& params = "") {
        // The keys are the names of the fields marked isKey, sorted, so two descriptions that
        // order their fields differently still build the same keys.
        std::vector<std::string> keys;
        for (const auto& f : schema->table(name).at("fields"))
            if (f.at("isKey").get<bool>()) keys.push_back(f.at("name"));
        std::sort(keys.begin(), keys.end());  // the same key whatever the order of the fields
        NamedRows out;
        json answer = table(name, params);
        for (const auto& r : answer.at("records")) {
            // Records with a negative version are skipped.
            if (r.at("v").get<int64_t>() < 0) continue;
            auto row = schema->named(name, r.at("r"));
            std::string key;
            for (const auto& k : keys)
                if (row.count(k)) key += row[k] + "|";  // the descriptions have no board
            // A table with no key fields is keyed by each record's version, and a later row with
            // the same key overwrites an earlier one.
            if (keys.empty()) key = std::to_string(r.at("v").get<int64_t>());
            out[key] = row;
        }
        return out;
    }
    std::vector<std::string> fieldNames(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& f : schema->table(name).at("fields")) out.push_back(f.at("name"));
        return out;
    }
    const json& metadata() const { return metadata_; }
    std::unique_ptr<ravo::sim::Server> server;
    std::unique_ptr<Client> client;
    std::unique_ptr<Schema> schema;
    int64_t sid = 0;

private:
    json metadata_;
};

// Exactly the given field numbers in order, none empty after its number.
void expectWholeRecord(const std::string& record, const std::vector<int>& numbers, const std::string& where) {
    // Pieces are split on DEL. Each must start with its field number in two digits (field 7 gives
    // "07") and carry at least one character after it.
    auto raw = split(record, '\x7f');
    ASSERT_EQ(raw.size(), numbers.size()) << where << ": " << record;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        int n = numbers[i];
        std::string num = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
        EXPECT_EQ(raw[i].substr(0, 2), num) << where;
        EXPECT_GT(raw[i].size(), 2u) << where << " field " << n << ": an empty value is sent as null";
    }
}

// upTo(3) gives {0, 1, 2}.
std::vector<int> upTo(std::size_t count) {
    std::vector<int> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<int>(i);
    return v;
}

std::string builtin() { return ravo::sim::builtinMetadataText(); }
std::string variant() { return ravo::sim::variantMetadataText(); }

}  // namespace

TEST(SimLayout, ValuesAServerLeavesEmptyTravelAsNull) {
    Market m("", kSmallMarket);  // no trade yet, empty books
    NamedRows secs = m.rows("SECURITIES");
    // Keys are the sorted key fields' values, each followed by "|", so this row's key values are
    // BOOK and AAA.
    const auto& share = secs.at("BOOK|AAA|");
    const auto& bond = secs.at("BOOK|BND|");
    for (const char* field :
         {"BID",      "BIDDEPTH", "OFFER",     "OFFERDEPTH",     "OPEN",       "HIGH",      "LOW",
          "LAST",     "CHANGE",   "QTY",       "TIME",           "VALUE",      "WAPRICE",   "HIGHBID",
          "LOWOFFER", "LASTBID",  "LASTOFFER", "YIELDATWAPRICE", "CLOSEPRICE", "WARNPRICE", "WARNPRICETYPE",
          "REMARKS",  "AGENTID",  "MATDATE",   "PRIMARYDIST",    "DURATION",   "ISIN"})
        EXPECT_EQ(share.at(field), "null") << field;
    // Counts and the control price keep their values: the terminal divides by MARKETPRICE.
    std::map<std::string, std::string> kept = {{"NUMBIDS", "0"},        {"NUMTRADES", "0"},    {"VOLTODAY", "0"},
                                               {"MARKETPRICE", "1000"}, {"PREVPRICE", "1000"}, {"DECIMALS", "2"}};
    for (const auto& [field, value] : kept) EXPECT_EQ(share.at(field), value) << field;
    EXPECT_EQ(bond.at("PRIMARYDIST"), "N");  // a bond's flag has a meaning
    EXPECT_EQ(bond.at("MATDATE"), "2032-03-14");
    // The description rows lack a board, so their keys hold only the security code, e.g. "AAA|".
    NamedRows descriptions = m.rows("SECURITIES", "DESCRIPTIONS");
    for (const char* field :
         {"COUPONVALUE", "COUPONPERIOD", "NEXTCOUPON", "ISSUESIZE", "BUYBACKPRICE", "BUYBACKDATE", "REGNUMBER"})
        EXPECT_EQ(descriptions.at("AAA|").at(field), "null") << field;
    EXPECT_EQ(descriptions.at("BND|").at("COUPONPERIOD"), "182");
    EXPECT_EQ(descriptions.at("BND|").at("COUPONVALUE"), "50.00");

    // The securities text, the terminal's first load, carries the same nulls by position.
    int dist = m.schema->index("SECURITIES", "PRIMARYDIST"), warn = m.schema->index("SECURITIES", "WARNPRICETYPE");
    int bid = m.schema->index("SECURITIES", "BID"), matdate = m.schema->index("SECURITIES", "MATDATE");
    int market = m.schema->index("SECURITIES", "MARKETPRICE");
    auto text = m.securitiesText();
    ASSERT_EQ(text.size(), 3u);
    for (const auto& record : text) {
        // p[1] picks out the AAA row, and the indexes from the description give positions in the
        // text.
        auto p = pieces(record);
        if (p[1] != "AAA") continue;
        EXPECT_EQ(p[dist], "null");
        EXPECT_EQ(p[warn], "null");
        EXPECT_EQ(p[bid], "null");
        EXPECT_EQ(p[matdate], "null");
        EXPECT_EQ(p[market], "1000");
    }

    // Empty texts of other tables: an account without a default client, a message to everybody.
    Market demo("");
    EXPECT_EQ(demo.rows("TRDACC").at("T010001|").at("CLIENTCODE"), "null");
    EXPECT_EQ(demo.rows("TRDACC").at("T010002|").at("CLIENTCODE"), "C0100001");
    int toEverybody = 0;
    for (const auto& [key, row] : demo.rows("BCMESSAGES"))
        toEverybody += row.at("TOFIRM") == "null" && row.at("TOUSER") == "null";
    EXPECT_EQ(toEverybody, 1);
    EXPECT_EQ(demo.rows("ORDERS").begin()->second.at("EXTREF"), "null");
}

// Every table the terminal loads, in both descriptions, after the market has moved: whole records
// with no empty piece, and values that fit their fields.
class SimLayoutEveryTable : public ::testing::TestWithParam<bool> {};

TEST_P(SimLayoutEveryTable, RecordsCarryEveryFieldOfTheDescriptionAndNoEmptyPiece) {
    Market m(GetParam() ? variant() : builtin());
    // 300 activity steps give the tables trades, orders and changed prices to show.
    m.server->exchange().stepActivity(300);
    const std::string b12(12, ' ');
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"MARKETS", ""},
        {"BOARDS", ""},
        {"EXCHANGES", ""},
        {"CURRENCY", ""},
        {"INSTRUMENTS", ""},
        {"TRDTIMETYPES", ""},
        {"SECURITIES", ""},
        {"SECURITIES", "DESCRIPTIONS"},
        {"SETTLECODES", ""},
        {"CLIENTCODES", ""},
        {"TRDACC_CLIENTCODE", ""},
        {"TRDACC", ""},
        {"TRADETIME", ""},
        {"INDEXES", ""},
        {"BCMESSAGES", ""},
        {"USERS", ""},
        {"FIRMS", ""},
        {"USTRADES", ""},
        {"ALL_TRADES", ""},
        {"TRADES", ""},
        {"TRADES", "WITHDRAW"},
        {"REPORTS", "SENDED"},
        {"REPORTS", "RECEIVED"},
        {"NEGDEALS", "SENDED"},
        {"NEGDEALS", "RECEIVED"},
        {"ORDERS", ""},
        {"QUOTES", b12},
        {"POSITIONS", b12},
        {"FIRM_HOLDING_TOTAL", b12 + b12},
        {"EXT_ORDERBOOK", "EQBRBRST          N"},
        {"QUOTEBOOK", "EQQTKRPE        "},
        {"NEGDEALBOOK", "EQN2SLBK        " + b12 + b12},
        {"REPO_QUOTEBOOK", "REPO" + std::string(26, ' ')},
        {"ACCOUNT_BALANCE", "T010001     FIRM01      " + b12},
        {"SEC_SETTLECODE", "BNDSUA4000900011"}};
    for (const auto& [name, params] : tables) {
        SCOPED_TRACE(name + "|" + params);
        json answer = m.table(name, params);
        ASSERT_TRUE(answer.contains("records")) << answer.dump();
        // Every field of the table, but for the securities: their text's 69 columns, or the descriptions'.
        std::vector<int> numbers = upTo(m.schema->table(name).at("fields").size());
        std::vector<std::string> columns;
        // Plain SECURITIES records carry exactly the 69 text columns.
        if (name == "SECURITIES" && params.empty()) numbers = upTo(69);
        // Description records carry only these columns, expected in ascending field-number order.
        if (params == "DESCRIPTIONS") {
            columns = {"SECCODE",     "SECNAME",      "FACEVALUE",  "FACEUNIT",   "DECIMALS",     "MATDATE",
                       "COUPONVALUE", "COUPONPERIOD", "NEXTCOUPON", "ISSUESIZE",  "BUYBACKPRICE", "BUYBACKDATE",
                       "ISIN",        "LATNAME",      "REGNUMBER",  "QUOTEBASIS", "SECTYPE",      "CURRENCYID"};
            numbers.clear();
            for (const auto& c : columns) numbers.push_back(m.schema->index(name, c));
            std::sort(numbers.begin(), numbers.end());
        }
        for (const auto& r : answer["records"])
            if (r["v"].get<int64_t>() > 0) expectWholeRecord(r["r"], numbers, name);
        // The answer must also load into a cache built from the same description.
        CachedTable cache(m.schema->table(name), false, columns);
        std::string why;
        EXPECT_TRUE(cache.apply(answer, &why)) << why;
    }
    // The securities text keeps its 69 columns whatever else the table has.
    for (const auto& record : m.securitiesText()) expectWholeRecord(record, upTo(69), "securities text");
}

INSTANTIATE_TEST_SUITE_P(Descriptions, SimLayoutEveryTable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Variant" : "BuiltIn"; });

TEST(SimLayout, AVariantDescriptionDecidesTheFieldsTheirOrderAndTheirNumbers) {
    // The same scenario, seed and changes behind both descriptions: the same market.
    Market demo(builtin()), other(variant());
    for (Market* m : {&demo, &other}) m->server->exchange().stepActivity(300);
    // The descriptions differ, so their versions must differ.
    EXPECT_NE(demo.server->exchange().metaVersion(), other.server->exchange().metaVersion());

    // The layouts the terminal must follow: fewer, moved and added fields.
    EXPECT_EQ(other.fieldNames("TRDACC"), (std::vector<std::string>{"TRDACCID", "FIRMID", "TRDACCTYPE", "DESCRIPTION",
                                                                    "STATUS", "CLIENTCODE", "BANKACCID"}));
    EXPECT_EQ(other.schema->index("TRDACC_CLIENTCODE", "ACCOUNT"), 1);
    EXPECT_EQ(other.schema->index("TRDACC_CLIENTCODE", "CURRENCYID"), 4);
    EXPECT_EQ(other.schema->index("TRADES", "ACCOUNT"), 8);
    EXPECT_EQ(other.schema->index("TRADES", "CURRENCYID"), 10);
    // Each of these tables gains one field in the variant. Once it is removed, the remaining names
    // must be the same set in a different order.
    for (const auto& [name, extra] : std::map<std::string, std::string>{
             {"ORDERS", "EXPIRY"}, {"TRADES", "CLEARINGTYPE"}, {"ALL_TRADES", "ORDERNO"}}) {
        auto moved = other.fieldNames(name), own = demo.fieldNames(name);
        auto it = std::find(moved.begin(), moved.end(), extra);
        ASSERT_NE(it, moved.end()) << name;
        moved.erase(it);
        EXPECT_NE(moved, own) << name;
        std::sort(moved.begin(), moved.end());
        std::sort(own.begin(), own.end());
        EXPECT_EQ(moved, own) << name;
    }
    auto at = [&](Market& m, const std::string& table, int i) {
        return m.fieldNames(table).at(static_cast<std::size_t>(i));
    };
    // Positions the two descriptions share must name the same fields, including all 69 securities
    // text columns.
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(at(other, "MARKETS", i), at(demo, "MARKETS", i));
    for (int i : {0, 1, 2, 5, 6}) EXPECT_EQ(at(other, "BOARDS", i), at(demo, "BOARDS", i));
    for (int i = 0; i < 69; ++i) EXPECT_EQ(at(other, "SECURITIES", i), at(demo, "SECURITIES", i));

    // Row by row and field by field the two answer the same, and a field only the variant has is
    // null. Times follow each server's own clock.
    const std::string b12(12, ' ');
    for (const auto& [name, params] :
         std::vector<std::pair<std::string, std::string>>{{"TRDACC", ""},
                                                          {"TRDACC_CLIENTCODE", ""},
                                                          {"BOARDS", ""},
                                                          {"ORDERS", ""},
                                                          {"TRADES", ""},
                                                          {"TRADES", "WITHDRAW"},
                                                          {"ALL_TRADES", ""},
                                                          {"SECURITIES", ""},
                                                          {"SECURITIES", "DESCRIPTIONS"}}) {
        SCOPED_TRACE(name + "|" + params);
        // Rows are keyed by the sorted key field names, so the differing field orders do not
        // affect matching.
        NamedRows a = demo.rows(name, params), b = other.rows(name, params);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        std::set<std::string> own;
        for (const auto& f : demo.schema->table(name).at("fields")) own.insert(f.at("name"));
        std::set<std::string> times;
        for (const auto& f : other.schema->table(name).at("fields"))
            if (f.at("type") == "TIME") times.insert(f.at("name"));
        for (const auto& [key, row] : b) {
            ASSERT_TRUE(a.count(key)) << key;
            const auto& same = a.at(key);
            for (const auto& [field, value] : row) {
                if (times.count(field)) continue;
                // A field both descriptions have must hold the same value, and a field only the
                // variant has must be null.
                if (own.count(field))
                    EXPECT_EQ(value, same.at(field)) << key << " " << field;
                else
                    EXPECT_EQ(value, "null") << key << " " << field;
            }
        }
    }
}

TEST(SimLayout, ADescriptionThatMovesTheSecuritiesTextColumnsIsRefused) {
    json md = json::parse(builtin());
    for (auto& t : md["tables"])
        if (t["name"] == "SECURITIES") std::swap(t["fields"][30], t["fields"][34]);  // BID and OFFER
    ravo::sim::ServerOptions o;
    o.metadataText = md.dump();
    try {
        ravo::sim::Server server(o);
        FAIL() << "a description that moves the securities text's columns was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("field 30 must be BID"), std::string::npos) << e.what();
    }
}
