// The read side of the trading server over loopback HTTP, as the terminal drives it.
#include "sim_client.h"

#include "core/version.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace simtest;
using nlohmann::json;

namespace {

// SetUp only starts the server and client. Each test logs on the users it needs, often several
// sessions at once against the same server.
class SimProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        server = startServer();
        client = std::make_unique<Client>(server->rootUrl());
    }
    void TearDown() override {
        client.reset();
        server->stop();
    }
    // Asks for one table at a given version; version 0 asks for a full load. The HTTP status is
    // checked but not asserted, so the test goes on, and the parsed body, which may be an error
    // object, is returned to the caller.
    json table(int64_t sid, const std::string& name, const std::string& params = "", int64_t ver = 0) {
        Reply r = client->post("table", json{{"sessionid", sid}, {"name", name}, {"params", params}, {"ver", ver}});
        EXPECT_EQ(r.status, 200);
        return parse(r.body);
    }
    std::unique_ptr<ravo::sim::Server> server;
    std::unique_ptr<Client> client;
};

// Pads with spaces on the right up to width w and never shortens. ("R007", 12) gives "R007"
// followed by eight spaces, while a string longer than w comes back unchanged.
std::string ravo_pad(std::string s, std::size_t w) {
    s.resize(std::max(s.size(), w), ' ');
    return s;
}

// The role the terminal derives from firm type + user type (first match wins).
std::string role(const std::string& firmType, const std::string& userType) {
    // Turns a string of '0' and '1' characters into the set of positions that hold '1', so "0101"
    // gives {1, 3}. An empty string, a string of 64 or more characters, or any other character
    // gives the empty set, which matches no role.
    auto bits = [](const std::string& s) {
        std::set<int> b;
        if (s.empty() || s.size() >= 64 || s.find_first_not_of("01") != std::string::npos) return b;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i] == '1') b.insert(static_cast<int>(i));
        return b;
    };
    // Only the first 16 characters of the firm type count, which is the length the log-on test
    // expects the server to send.
    auto f = bits(firmType.substr(0, 16)), u = bits(userType);
    // True when any of the listed positions is in the set; an empty list gives false.
    auto has = [](const std::set<int>& s, std::initializer_list<int> any) {
        for (int i : any)
            if (s.count(i)) return true;
        return false;
    };
    // The checks run in this order. Example: firm bits {3} with user bits {0} fail the Makler test
    // (neither 9 nor 12) and the TechAdmin test (no bit 1). They then match the firm-member line,
    // and since bit 1 is absent the role is Trader. An empty result means no role.
    if (f.count(15)) return "TechCenter";
    if (f.count(8)) return "Investor";
    if (f.count(3) && !u.count(1) && has(u, {9, 12})) return "Makler";
    if (f.count(3) && u.count(1) && has(u, {9, 12, 14, 23})) return "TechAdmin";
    if (has(f, {0, 1, 3}) && u.count(0)) return u.count(1) ? "FirmManager" : "Trader";
    return "";
}

}  // namespace

// Logs on each demo user in turn and checks the whole log-on answer. It then applies the role rule
// above to the firm and user types returned, and expects the role listed for that user.
TEST_F(SimProtocol, LogOnAnswersEveryMemberAndTheRolesTheDemoUsersNeed) {
    struct Case {
        const char* user;
        const char* firm;
        const char* role;
    } cases[] = {
        {"TRADER1", "FIRM01", "Trader"},     {"MANAGER1", "FIRM01", "FirmManager"}, {"ADMIN1", "RVX", "TechAdmin"},
        {"INVESTOR1", "INVF01", "Investor"}, {"TRADER2", "FIRM02", "Trader"},       {"NOROLE1", "OBSR01", ""},
        {"MAKLER1", "RVX", "Makler"},        {"TECHCTR1", "TCEN", "TechCenter"},
    };
    std::set<int64_t> ids;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        Reply r = client->post("login", json{{"userid", c.user}, {"password", "demo1"}, {"language", "Russian"}});
        ASSERT_EQ(r.status, 200);
        // The header is absent or empty, so the log-on body is sent without content coding.
        EXPECT_EQ(r.headers["content-encoding"], "");
        json j = parse(r.body);
        std::vector<std::string> members;
        // nlohmann::json keeps object members sorted by key, so this list is alphabetical whatever
        // order the server wrote. The check fixes which members exist, not their order.
        for (auto it = j.begin(); it != j.end(); ++it) members.push_back(it.key());
        EXPECT_EQ(members, (std::vector<std::string>{"firmid", "firmtype", "metaversion", "sessionid", "starttime",
                                                     "tradedate", "username", "usertype", "version"}));
        EXPECT_GT(j["sessionid"].get<int64_t>(), 0);
        // Session ids must be positive and fit in a signed 32-bit integer.
        EXPECT_LE(j["sessionid"].get<int64_t>(), INT32_MAX);
        // insert reports false for a repeat, so every log-on must get a new session id, even for
        // users of the same firm.
        EXPECT_TRUE(ids.insert(j["sessionid"].get<int64_t>()).second);
        EXPECT_EQ(j["firmid"], c.firm);
        // The firm type is exactly 16 characters, the metaversion 14, and version must equal the
        // program's own ProgramVersion().
        EXPECT_EQ(j["firmtype"].get<std::string>().size(), 16u);
        EXPECT_EQ(j["metaversion"].get<std::string>().size(), 14u);
        EXPECT_EQ(j["version"], ProgramVersion());
        EXPECT_TRUE(std::regex_match(j["tradedate"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\d)")));
        // starttime must begin with the trade date. Its length plus the version string's length
        // must stay under 60 characters.
        EXPECT_EQ(j["starttime"].get<std::string>().substr(0, 10), j["tradedate"].get<std::string>());
        EXPECT_LT(j["starttime"].get<std::string>().size() + j["version"].get<std::string>().size(), 60u);
        EXPECT_EQ(role(j["firmtype"], j["usertype"]), c.role);
    }
    // Session ids are random, not counted up.
    std::vector<int64_t> v(ids.begin(), ids.end());
    int neighbours = 0;
    // The ids come from a std::set, so they are sorted, and each adjacent pair closer than 100
    // counts. Ids handed out one apart would give 7 such pairs for the eight log-ons, while at
    // most one is tolerated.
    for (std::size_t i = 1; i < v.size(); ++i) neighbours += v[i] - v[i - 1] < 100;
    EXPECT_LT(neighbours, 2);
}

// Each refusal keeps HTTP 200 and only the code prefix is fixed. Wrong password, unknown user and
// an empty password share code 103. CLOSED1 gives 104, and a password of the wrong JSON type or a
// missing one gives 101.
TEST_F(SimProtocol, LogOnRefusalsAreErrorsWithACode) {
    struct Case {
        json body;
        std::string prefix;
    } cases[] = {
        {{{"userid", "TRADER1"}, {"password", "wrong"}, {"language", "English"}}, R"({"error":"(103) )"},
        {{{"userid", "NOBODY"}, {"password", "demo1"}, {"language", "English"}}, R"({"error":"(103) )"},
        {{{"userid", "ALGO01"}, {"password", ""}, {"language", "English"}}, R"({"error":"(103) )"},  // no password
        {{{"userid", "CLOSED1"}, {"password", "demo1"}, {"language", "English"}}, R"({"error":"(104) )"},
        {{{"userid", "TRADER1"}, {"password", 12345}, {"language", "English"}}, R"({"error":"(101) )"},
        {{{"userid", "TRADER1"}, {"language", "English"}}, R"({"error":"(101) )"},
    };
    for (const auto& c : cases) {
        Reply r = client->post("login", c.body);
        EXPECT_EQ(r.status, 200);
        // rfind(prefix, 0) == 0 is a starts-with test, which leaves the message text free.
        EXPECT_EQ(r.body.rfind(c.prefix, 0), 0u) << c.body.dump() << " -> " << r.body;
    }
    // The same text for an unknown user as for a wrong password.
    EXPECT_EQ(client->post("login", cases[0].body).body, client->post("login", cases[1].body).body);
    // The log-on identifier is trimmed and upper-cased as the terminal does.
    EXPECT_GT(client->login(" trader1 "), 0);
}

TEST_F(SimProtocol, VersionCheckAnswersTheBareVerdict) {
    // The current version and a higher one are both answered with the bare text "1". An older or
    // unparsable version gets a message instead, and for the older one that message names the
    // version sent.
    int64_t sid = client->login("TRADER1", "Ukrainian");
    EXPECT_EQ(client->post("ver", json{{"sessionid", sid}, {"version", ProgramVersion()}}).body, "1");
    EXPECT_EQ(client->post("ver", json{{"sessionid", sid}, {"version", "9.9.9.9"}}).body, "1");
    Reply old = client->post("ver", json{{"sessionid", sid}, {"version", "0.9.0.0"}});
    EXPECT_NE(old.body, "1");
    EXPECT_NE(old.body.find("0.9.0.0"), std::string::npos);
    EXPECT_NE(old.body.find("Версія"), std::string::npos);  // in the session's language
    EXPECT_NE(client->post("ver", json{{"sessionid", sid}, {"version", "garbage"}}).body, "1");
}

// The metaversion comes from a third log-on by another user in another language, so the test needs
// one metadata version shared by all sessions.
TEST_F(SimProtocol, MetadataBeginsWithItsVersionAndFollowsTheLanguage) {
    int64_t en = client->login("TRADER1", "English"), ua = client->login("TRADER1", "Ukrainian");
    json login =
        parse(client->post("login", json{{"userid", "TRADER2"}, {"password", "demo1"}, {"language", "Russian"}}).body);
    std::string version = login["metaversion"];
    std::string textEn = client->post("metadata", json{{"sessionid", en}}).body;
    std::string textUa = client->post("metadata", json{{"sessionid", ua}}).body;
    // The version must be the first member of the raw text. This is checked on the text because
    // parsing into nlohmann::json would re-sort the members.
    std::string head = "{\"version\":\"" + version + "\"";
    EXPECT_EQ(textEn.substr(0, head.size()), head);
    EXPECT_EQ(textUa.substr(0, head.size()), head);
    json md = parse(textEn);
    ASSERT_TRUE(md.is_object());
    for (const char* m : {"tables", "transactions", "types"}) EXPECT_TRUE(md[m].is_array()) << m;
    // Returns the caption of the named table, or an empty string when the metadata lists no such
    // table.
    auto caption = [](const json& m, const std::string& table) {
        for (const auto& t : m["tables"])
            if (t["name"] == table) return t["caption"].get<std::string>();
        return std::string();
    };
    EXPECT_EQ(caption(md, "ORDERS"), "Orders");
    EXPECT_EQ(caption(parse(textUa), "ORDERS"), "Заявки");
    // TRADES is only checked for a caption that differs between the two languages, so any distinct
    // Ukrainian caption passes.
    EXPECT_NE(caption(parse(textUa), "TRADES"), caption(md, "TRADES"));
}

// The GET carries no session, yet its date must equal the trade date a later log-on reports. The
// regex fixes the body to exactly two members: "1" with a year-month-day date and "2" with
// two-digit hour, minute and second.
TEST_F(SimProtocol, TimeIsAGetWithoutSession) {
    Reply r = client->get("time");
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(std::regex_match(r.body, std::regex(R"(\{"1":"\d{4}-\d\d-\d\d","2":"\d\d:\d\d:\d\d"\})"))) << r.body;
    json login =
        parse(client->post("login", json{{"userid", "TRADER1"}, {"password", "demo1"}, {"language", "English"}}).body);
    EXPECT_EQ(parse(r.body)["1"], login["tradedate"]);
    // The exchange clock starts at the scenario's time and the market is open then.
    EXPECT_GE(parse(r.body)["2"].get<std::string>(), "10:30:00");
}

// Repeats the terminal's selection. A MARKETS row counts as active when field 2 starts with 'A'. A
// BOARDS row is shown when its own field 2 starts with 'A' and its field 5 names an active market.
// Fields are read by position from the record text, so the server must keep these positions
// filled.
TEST_F(SimProtocol, BoardSelectionLoadsMarketsAndBoardsByFixedFieldNumbers) {
    int64_t sid = client->login("TRADER1");
    std::set<std::string> activeMarkets;
    json rows1 = table(sid, "MARKETS");
    for (const auto& rec : rows1["records"]) {
        auto p = pieces(rec["r"]);
        ASSERT_GE(p.size(), 3u);
        for (int i : {0, 1, 2, 3}) EXPECT_FALSE(p[i].empty()) << "MARKETS field " << i;
        if (p[2][0] == 'A') activeMarkets.insert(p[0]);
    }
    EXPECT_EQ(activeMarkets, (std::set<std::string>{"FOND", "RPS"}));
    std::set<std::string> shown;
    json rows2 = table(sid, "BOARDS");
    for (const auto& rec : rows2["records"]) {
        auto p = pieces(rec["r"]);
        for (int i : {0, 1, 2, 5, 6}) EXPECT_FALSE(p[i].empty()) << "BOARDS field " << i;
        if (p[2][0] == 'A' && activeMarkets.count(p[5])) shown.insert(p[0]);
    }
    EXPECT_TRUE(shown.count("EQBR") && shown.count("TRAN"));
    EXPECT_FALSE(shown.count("EQAU"));  // suspended board
    EXPECT_FALSE(shown.count("OTCR"));  // board of a suspended market

    // Posts a comma-separated board list. The answer's code is 0 when every board is accepted and
    // negative when any board is unknown or suspended, or when the list is empty. The answer also
    // carries a msg string.
    auto boards = [&](const std::string& list) {
        return parse(client->post("boards", json{{"sessionid", sid}, {"boards", list}}).body);
    };
    EXPECT_EQ(boards("EQBR,BNDS,TRAN")["code"], 0);
    EXPECT_LT(boards("EQBR,NOPE")["code"].get<int>(), 0);
    EXPECT_LT(boards("EQAU")["code"].get<int>(), 0);
    EXPECT_LT(boards("")["code"].get<int>(), 0);
    EXPECT_TRUE(boards("EQBR")["msg"].is_string());
}

// Loads every common table for TRADER1 and INVESTOR1. Both must get a well-formed answer that
// echoes name and params and that the client cache accepts. The trader must also get rows where
// nonEmpty says so.
TEST_F(SimProtocol, EveryCommonTableLoadsForMembersAndViewers) {
    const std::vector<std::pair<std::string, std::string>> common = {{"BOARDS", ""},
                                                                     {"MARKETS", ""},
                                                                     {"EXCHANGES", ""},
                                                                     {"CURRENCY", ""},
                                                                     {"INSTRUMENTS", ""},
                                                                     {"TRDTIMETYPES", ""},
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
                                                                     {"NEGDEALS", "RECEIVED"}};
    // Tables that have rows for the demo trader's firm from the start.
    const std::set<std::string> nonEmpty = {"BOARDS|",
                                            "MARKETS|",
                                            "EXCHANGES|",
                                            "CURRENCY|",
                                            "INSTRUMENTS|",
                                            "TRDTIMETYPES|",
                                            "SECURITIES|DESCRIPTIONS",
                                            "SETTLECODES|",
                                            "CLIENTCODES|",
                                            "TRDACC_CLIENTCODE|",
                                            "TRDACC|",
                                            "TRADETIME|",
                                            "INDEXES|",
                                            "BCMESSAGES|",
                                            "USERS|",
                                            "FIRMS|",
                                            "USTRADES|",
                                            "TRADES|WITHDRAW",
                                            "REPORTS|RECEIVED",
                                            "NEGDEALS|SENDED",
                                            "NEGDEALS|RECEIVED"};
    // The metadata comes from a separate TRADER1 session and serves both users' checks, so the
    // table definitions are taken as the same whoever asks.
    json md = parse(client->post("metadata", json{{"sessionid", client->login("TRADER1")}}).body);
    for (const char* user : {"TRADER1", "INVESTOR1"}) {
        int64_t sid = client->login(user);
        for (const auto& [name, params] : common) {
            SCOPED_TRACE(std::string(user) + " " + name + "|" + params);
            json a = table(sid, name, params);
            ASSERT_TRUE(a.is_object());
            EXPECT_EQ(a["name"], name);
            EXPECT_EQ(a["params"], params);
            ASSERT_TRUE(a["records"].is_array());
            // Keys join name and params with '|', so "TRADES|WITHDRAW" and "TRADES|" are separate
            // entries. INVESTOR1's tables are allowed to be empty.
            if (std::string(user) == "TRADER1" && nonEmpty.count(name + "|" + params)) {
                EXPECT_GT(a["records"].size(), 0u);
                EXPECT_TRUE(a["records"][0]["f"].get<bool>());  // a first load starts with a clear
            }
            // If the metadata listed a table twice, the last definition would win. tdef stays null
            // when the table is not listed.
            json tdef;
            for (const auto& t : md["tables"])
                if (t["name"] == name) tdef = t;
            std::vector<std::string> columns;
            if (name == "SECURITIES")  // the terminal caches only these columns of the descriptions
                columns = {"SECCODE",     "SECNAME",      "FACEVALUE",  "FACEUNIT",   "DECIMALS",     "MATDATE",
                           "COUPONVALUE", "COUPONPERIOD", "NEXTCOUPON", "ISSUESIZE",  "BUYBACKPRICE", "BUYBACKDATE",
                           "ISIN",        "LATNAME",      "REGNUMBER",  "QUOTEBASIS", "SECTYPE",      "CURRENCYID"};
            // The cache is built from the table definition and, for SECURITIES only, the listed
            // columns. apply must accept the first load; otherwise why holds the reason.
            CachedTable cache(tdef, false, columns);
            std::string why;
            EXPECT_TRUE(cache.apply(a, &why)) << why;
            // Nothing changes in a still market: asking again from the held version gives nothing.
            json again = table(sid, name, params, a["ver"]);
            EXPECT_EQ(again["ver"], a["ver"]);
            EXPECT_TRUE(again["records"].empty());
        }
    }
}

// Checks three plain-text answers that the terminal parses by position instead of as JSON.
TEST_F(SimProtocol, TextAnswersOfSecuritiesCurrenciesAndBridgeClients) {
    int64_t sid = client->login("TRADER1");
    Reply sec = client->post("securities", json{{"sessionid", sid}});
    ASSERT_EQ(sec.status, 200);
    EXPECT_EQ(sec.headers["content-type"].rfind("text/plain", 0), 0u);
    ASSERT_FALSE(sec.body.empty());
    // The text must not end in a newline, so splitting on '\n' leaves no empty last line.
    EXPECT_NE(sec.body.back(), '\n');
    auto lines = split(sec.body, '\n');
    ASSERT_GT(lines.size(), 10u);
    // The first line is the version of the whole text. Each row line below it starts with its own
    // version, which must be greater than 0 and never above the first line's, followed by the 0x7f
    // character.
    int64_t version = std::stoll(lines[0]);
    EXPECT_GT(version, 0);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto cut = lines[i].find('\x7f');
        ASSERT_NE(cut, std::string::npos);
        int64_t v = std::stoll(lines[i].substr(0, cut));
        EXPECT_GT(v, 0);
        EXPECT_LE(v, version);
        // After the row version come exactly 69 fields separated by 0x7f. Each is led by its
        // two-digit index, 00 to 68 in order, and is at most 257 characters long including that
        // index.
        auto p = split(lines[i].substr(cut + 1), '\x7f');
        ASSERT_EQ(p.size(), 69u) << lines[i];
        for (int f = 0; f < 69; ++f) {
            // Three characters hold the two digits and the terminator; f stays below 69, so the
            // number never needs more.
            char num[3];
            std::snprintf(num, sizeof num, "%02d", f);
            EXPECT_EQ(p[static_cast<std::size_t>(f)].substr(0, 2), num);
            EXPECT_LE(p[static_cast<std::size_t>(f)].size(), 257u);
        }
    }
    // Polling SECURITIES from the text's version finds nothing new in a still market.
    EXPECT_TRUE(table(sid, "SECURITIES", "", version)["records"].empty());

    // Each line of seccurr reads security=currency and is split at its first '='.
    Reply cur = client->post("seccurr", json{{"sessionid", sid}});
    std::map<std::string, std::string> currencies;
    for (const auto& l : split(cur.body, '\n')) {
        auto eq = l.find('=');
        ASSERT_NE(eq, std::string::npos) << l;
        currencies[l.substr(0, eq)] = l.substr(eq + 1);
    }
    EXPECT_EQ(currencies["BRST"], "UAH");
    EXPECT_EQ(currencies["UA4000900029"], "USD");

    // The bridge answer is exactly three rows, each of two non-empty fields separated by 0x7f.
    Reply bridge = client->post("bridgetable", json{{"sessionid", sid}});
    auto rows = split(bridge.body, '\n');
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        auto p = split(row, '\x7f');
        ASSERT_EQ(p.size(), 2u) << row;
        EXPECT_FALSE(p[0].empty() || p[1].empty()) << "an empty piece would shift the positional record";
    }
}

// Opening a user table with its fixed-width parameter text must answer exactly {"result":"1"}. A
// following table load must echo the same text, spaces included, and return rows; b12 and b24 are
// 12 and 24 spaces.
TEST_F(SimProtocol, UserTablesOpenReadAndCloseWithTheTerminalsParameterTexts) {
    int64_t sid = client->login("TRADER1");
    const std::string b12(12, ' '), b24(24, ' ');
    struct Case {
        const char* name;
        std::string params;
    } opens[] = {{"ORDERS", ""},
                 {"QUOTES", b12},
                 {"POSITIONS", b12},
                 {"FIRM_HOLDING_TOTAL", b24},
                 {"EXT_ORDERBOOK", "EQBRBRST          N"},
                 {"QUOTEBOOK", "EQQTKRPE        "},
                 {"NEGDEALBOOK", "EQN2SLBK        " + b12 + b12},
                 {"REPO_QUOTEBOOK", "REPO" + std::string(26, ' ')},
                 {"ACCOUNT_BALANCE", "T010001     FIRM01      " + b12}};
    for (const auto& c : opens) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.params);
        EXPECT_EQ(client->post("open", json{{"sessionid", sid}, {"name", c.name}, {"params", c.params}}).body,
                  R"({"result":"1"})");
        json a = table(sid, c.name, c.params);
        EXPECT_EQ(a["params"], c.params);
        EXPECT_GT(a["records"].size(), 0u);
    }
    // One-off tables of the dialogs: a one-off "table" and "read" give the same rows.
    std::string orderNo;
    json rows3 = table(sid, "ORDERS");
    // orderNo ends up as field 0 of the last ORDERS record.
    for (const auto& r : rows3["records"]) orderNo = pieces(r["r"])[0];
    ASSERT_FALSE(orderNo.empty());
    // The number is padded on the left with zeros to 12 characters, so "123" becomes
    // "000000000123".
    std::string padded = std::string(12 - orderNo.size(), '0') + orderNo;
    // The repo parameters are fixed-width pieces joined without separators. ravo_pad widens "R007"
    // to 12 characters so that the following pieces land at their positions.
    std::string repo = "REPOUA4000900011" + ravo_pad("R007", 12) + "0007" + "0000000010" + "000155000" +
                       std::string(16, '0') + std::string(9, '0');
    // Each of these is loaded once by "table" and once by "read". Both must give at least one row,
    // and the same rows in the same order.
    for (const auto& [name, params] : std::vector<std::pair<std::string, std::string>>{
             {"SEC_SETTLECODE", "BNDSUA4000900011"},
             {"ONEORDER", padded},
             {"REPO2PARAMS", repo},
             {"ACCOUNT_BALANCE", "T010001     FIRM01      BRST        "}}) {
        SCOPED_TRACE(name);
        json t = table(sid, name, params);
        json r = parse(client->post("read", json{{"sessionid", sid}, {"name", name}, {"params", params}}).body);
        ASSERT_TRUE(r["records"].is_array());
        ASSERT_EQ(t["records"].size(), r["records"].size());
        for (std::size_t i = 0; i < r["records"].size(); ++i) EXPECT_EQ(t["records"][i]["r"], r["records"][i]["r"]);
        EXPECT_GT(r["records"].size(), 0u);
    }
    EXPECT_EQ(table(sid, "ONEORDER", padded)["records"].size(), 1u);

    // Another firm's account or order is not shown.
    int64_t other = client->login("TRADER2");
    // TRADER2's session asks for a FIRM01 account and is refused with 203. Reading a FIRM01 order
    // by its number is refused with 202 instead.
    EXPECT_EQ(client
                  ->post("table", json{{"sessionid", other},
                                       {"name", "ACCOUNT_BALANCE"},
                                       {"params", "T010001     FIRM01      " + b12},
                                       {"ver", 0}})
                  .body.rfind(R"({"error":"(203) )", 0),
              0u);
    EXPECT_EQ(client->post("read", json{{"sessionid", other}, {"name", "ONEORDER"}, {"params", padded}})
                  .body.rfind(R"({"error":"(202) )", 0),
              0u);

    // Closing with the name "*" succeeds, and closing ORDERS afterwards still answers
    // {"result":"1"}.
    EXPECT_EQ(client->post("close", json{{"sessionid", sid}, {"name", "*"}, {"params", ""}}).body, R"({"result":"1"})");
    EXPECT_EQ(client->post("close", json{{"sessionid", sid}, {"name", "ORDERS"}, {"params", ""}}).body,
              R"({"result":"1"})");
}

// Sessions of two firms load the same tables, and each must see only its own firm's rows. The
// lambdas collect field values into sets, so repeats merge and the counts below are of distinct
// values.
TEST_F(SimProtocol, FirmsSeeOnlyTheirOwnPrivateRows) {
    int64_t a = client->login("TRADER1"), b = client->login("TRADER2"), m = client->login("MANAGER1");
    // Collects the value at position firmField of every row: 25 for ORDERS, 2 for TRDACC and
    // USERS.
    auto firmsIn = [&](int64_t sid, const char* name, const std::string& params, int firmField) {
        std::set<std::string> firms;
        json rows4 = table(sid, name, params);
        for (const auto& r : rows4["records"]) firms.insert(pieces(r["r"])[firmField]);
        return firms;
    };
    EXPECT_EQ(firmsIn(a, "ORDERS", "", 25), (std::set<std::string>{"FIRM01"}));
    EXPECT_EQ(firmsIn(b, "ORDERS", "", 25), (std::set<std::string>{"FIRM02"}));
    EXPECT_EQ(firmsIn(m, "TRDACC", "", 2), (std::set<std::string>{"FIRM01"}));
    EXPECT_EQ(firmsIn(b, "USERS", "", 2), (std::set<std::string>{"FIRM02"}));
    // A deal sent by FIRM02 to FIRM01 is FIRM02's sent deal and FIRM01's received one.
    auto deals = [&](int64_t sid, const char* params) {
        std::set<std::string> nos;
        json rows5 = table(sid, "NEGDEALS", params);
        for (const auto& r : rows5["records"]) nos.insert(pieces(r["r"])[0]);
        return nos;
    };
    EXPECT_TRUE(deals(b, "SENDED").count("5000001"));
    EXPECT_TRUE(deals(a, "RECEIVED").count("5000001"));
    EXPECT_FALSE(deals(a, "SENDED").count("5000001"));
    // Messages: to everybody, to the firm, to the user.
    std::set<std::string> textsA, textsB;
    json rows6 = table(a, "BCMESSAGES");
    for (const auto& r : rows6["records"]) textsA.insert(pieces(r["r"])[7]);
    json rows7 = table(b, "BCMESSAGES");
    for (const auto& r : rows7["records"]) textsB.insert(pieces(r["r"])[7]);
    // Field 7 holds the message text. TRADER1 must see three distinct texts.
    EXPECT_EQ(textsA.size(), 3u);
    EXPECT_EQ(textsB.size(), 2u);  // FIRM01's reminder is not FIRM02's, but TRADER2 sees what he sent
}

// MANAGER1 watches the USERS table from a separate session while TRADER1 logs out.
TEST_F(SimProtocol, LogOutEndsTheSessionAndTheUsersTableFollows) {
    int64_t sid = client->login("TRADER1"), watcher = client->login("MANAGER1");
    // Returns field 4 of the user's USERS row, or "?" when the user has no row, so a missing user
    // never passes as "0" or "1".
    auto loggedOn = [&](const char* user) {
        json rows8 = table(watcher, "USERS");
        for (const auto& r : rows8["records"]) {
            auto p = pieces(r["r"]);
            if (p[0] == user) return p[4];
        }
        return std::string("?");
    };
    EXPECT_EQ(loggedOn("TRADER1"), "1");
    EXPECT_EQ(loggedOn("ALGO01"), "0");
    // After logout every session-bound resource, logout itself included, answers with the exact
    // 102 text. The table request is checked by its prefix only.
    EXPECT_EQ(client->post("logout", json{{"sessionid", sid}}).body, R"({"result":"1"})");
    EXPECT_EQ(loggedOn("TRADER1"), "0");
    for (const char* res : {"logout", "metadata", "securities", "seccurr", "bridgetable"})
        EXPECT_EQ(client->post(res, json{{"sessionid", sid}}).body,
                  R"({"error":"(102) Session is not found or has expired."})")
            << res;
    EXPECT_EQ(client->post("table", json{{"sessionid", sid}, {"name", "ORDERS"}, {"params", ""}, {"ver", 0}})
                  .body.rfind(R"({"error":"(102) )", 0),
              0u);
}

// Each malformed request gets a coded error with a fixed prefix. 100 is for a body that is not a
// JSON object, 101 for a member of the wrong type, and 201 for an unknown table. 202 is for
// parameters the table refuses, and 107 with HTTP 404 is for an unknown resource path.
TEST_F(SimProtocol, ErrorsAreCompactCodedAndNamed) {
    int64_t sid = client->login("TRADER1");
    struct Case {
        const char* resource;
        std::string body;
        std::string prefix;
        long status;
    } cases[] = {
        {"table", "{", R"({"error":"(100) )", 200},
        {"table", "[1,2]", R"({"error":"(100) )", 200},
        {"table", R"({"sessionid":"12","name":"ORDERS","params":"","ver":0})", R"({"error":"(101) )", 200},
        {"table", R"({"sessionid":)" + std::to_string(sid) + R"(,"name":"ORDERS","params":"","ver":"0"})",
         R"({"error":"(101) )", 200},
        {"table", R"({"sessionid":)" + std::to_string(sid) + R"(,"name":"NO_SUCH","params":"","ver":0})",
         R"({"error":"(201) )", 200},
        {"table", R"({"sessionid":)" + std::to_string(sid) + R"(,"name":"REPORTS","params":"BOTH","ver":0})",
         R"({"error":"(202) )", 200},
        {"table",
         R"({"sessionid":)" + std::to_string(sid) +
             R"(,"name":"EXT_ORDERBOOK","params":"EQBRNOPE          N","ver":0})",
         R"({"error":"(202) )", 200},
        {"refresh", R"({"sessionid":)" + std::to_string(sid) + R"(,"tables":{}})", R"({"error":"(101) )", 200},
        {"inforesult", R"({"sessionid":1})", R"({"error":"(107) )", 404},
        {"login/extra", "{}", R"({"error":"(107) )", 404},
    };
    for (const auto& c : cases) {
        Reply r = client->post(c.resource, c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.body.rfind(c.prefix, 0), 0u) << c.body << " -> " << r.body;
    }
    // GET is only for time.
    Reply g = client->get("table");
    // A GET on a resource other than time answers 405 with code 108.
    EXPECT_EQ(g.status, 405);
    EXPECT_EQ(g.body.rfind(R"({"error":"(108) )", 0), 0u);
    // Oversized bodies are refused before they are read whole.
    Reply big = client->post("table", std::string(100 * 1024, ' '));
    // A body of 100 KiB of spaces is refused with 413 and code 106.
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body.rfind(R"({"error":"(106) )", 0), 0u);
    // A wrong server path is unknown.
    Client elsewhere(server->rootUrl() + "x");
    EXPECT_EQ(elsewhere.get("time").status, 404);
}

// The refresh names tables with the versions the client holds and answers with only the
// name|params keys that changed. The unchanged ORDERS, the unknown table and FIRM02's account from
// TRADER1's session are left out of the array instead of being reported as errors.
TEST_F(SimProtocol, ARefreshListsOnlyChangedKeysAndSkipsKeysThatNameNothing) {
    int64_t sid = client->login("TRADER1");
    json orders = table(sid, "ORDERS"), trades = table(sid, "ALL_TRADES");
    json body = {
        {"sessionid", sid},
        {"tables",
         json::array(
             {json{{"name", "ORDERS"}, {"params", ""}, {"ver", orders["ver"]}},
              json{{"name", "ALL_TRADES"}, {"params", ""}, {"ver", 0}},
              json{{"name", "NO_SUCH"}, {"params", ""}, {"ver", 0}},
              json{{"name", "ACCOUNT_BALANCE"}, {"params", "T020001     FIRM02      BRST        "}, {"ver", 0}}})}};
    Reply r = client->post("refresh", body);
    ASSERT_EQ(r.status, 200);
    json keys = parse(r.body);
    ASSERT_TRUE(keys.is_array());
    // ALL_TRADES has no trades yet, so its version is its creation; ver 0 is older than that.
    EXPECT_EQ(keys, json::array({"ALL_TRADES|"}));
}
