// Transactions over HTTP as the terminal sends them: their effects on the market's tables, the
// rights and signatures they need, the check without effect, and refusals of bad parameter texts.
#include "sim_client.h"
#include "small_market.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <mutex>
#include <random>

using namespace simtest;
using nlohmann::json;

namespace {

using Fields = std::map<std::string, std::string>;

// Starts a simulated server for each test from a scenario built on the small market, and logs on
// sessions for UA and UB. It then drives transactions through the exec and beforeexec resources
// with fixed-width parameter texts laid out from the built-in transaction metadata. Effects are
// read back through the table resource and decoded with the schema fetched from metadata. The
// helpers depend on SetUp: params needs the layouts, rows needs the schema, and both need the
// client. Refusals are matched by the code in parentheses that opens the result text.
const char* kTrader = "10000000000000000000000000000000";
// User type strings are passed through as they stand. The manager's string differs from kTrader
// only in its second character, and in the tests the manager may withdraw a colleague's order
// while a second trader may not.
const char* kManager = "11000000000000000000000000000000";
// The same stored hash as the small market's users, so every user added here logs on with the same
// password as UA and UB.
const char* kHash =
    "pbkdf2-sha256$20000$838acc3136ff810231794e066f550f74$"
    "98f838e87ad9de2120ee532d6478da087e65d5af4d9f65bdd3cfa6f2126dd30a";

// An Ed25519 key pair made for the test.
class Key {
public:
    // Each instance generates its own pair. A second Key therefore signs with a key the server was
    // never given, which the signing test relies on.
    Key() {
        EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(c);
        EVP_PKEY_keygen(c, &key_);
        EVP_PKEY_CTX_free(c);
    }
    ~Key() { EVP_PKEY_free(key_); }
    // Ed25519 raw public keys are 32 bytes. They are returned in base64, the form the scenario's
    // publicKey field takes.
    std::string publicKey() const {
        unsigned char raw[32];
        size_t n = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &n);
        return base64(raw, n);
    }
    // Signs RAVO-SIGN-1 followed by the firm, user, transaction name and parameter text, one per
    // line, so the signature binds all four. Changing any one, as the signing test does with the
    // firm and with the quantity, makes it fail. The result is the 64-byte signature in base64
    // behind a 1: prefix.
    std::string sign(const std::string& firm, const std::string& user, const std::string& tran,
                     const std::string& params) const {
        std::string message = "RAVO-SIGN-1\n" + firm + "\n" + user + "\n" + tran + "\n" + params;
        unsigned char sig[64];
        size_t n = sizeof sig;
        EVP_MD_CTX* c = EVP_MD_CTX_new();
        // Ed25519 takes no separate digest, hence the null digest type and the one-shot
        // EVP_DigestSign over the whole message.
        EVP_DigestSignInit(c, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(c, sig, &n, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(c);
        return "1:" + base64(sig, n);
    }

private:
    // EVP_EncodeBlock writes 4 characters for every 3 input bytes and then a terminating NUL,
    // hence a buffer of 4*ceil(n/3)+1. The string is then cut to the returned length, which drops
    // the NUL. For 32 bytes that is 45 cut to 44; for 64 bytes it is 89 cut to 88.
    static std::string base64(const unsigned char* p, size_t n) {
        std::string out(4 * ((n + 2) / 3) + 1, '\0');
        out.resize(
            static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), p, static_cast<int>(n))));
        return out;
    }
    EVP_PKEY* key_ = nullptr;
};

// The small market with the boards and people the transactions need: a negotiated-deal board, a
// repo board, asset withdrawal, a second trader and a manager of firm A, an investor, a signing
// user, and one unsettled trade between the two firms.
std::string scenario(const std::string& publicKey) {
    // Starts from the small market text and only appends to its arrays, so the original boards,
    // firms, users and accounts stay as they were.
    json s = json::parse(kSmallMarket);
    s["boards"].push_back({{"id", "NEG"},
                           {"name", "Адресні"},
                           {"latName", "Deals"},
                           {"market", "MKT"},
                           {"methods", {2}},
                           {"settleCode", "T0"}});
    // RPO settles by R007, whose 7-day repoTerm is added to settleCodes below; the repo quote test
    // enters that same term.
    s["boards"].push_back({{"id", "RPO"},
                           {"name", "РЕПО"},
                           {"latName", "Repo"},
                           {"market", "MKT"},
                           {"methods", {10}},
                           {"settleCode", "R007"}});
    s["boards"].push_back({{"id", "TRAN"},
                           {"name", "Виведення"},
                           {"latName", "Withdrawal"},
                           {"market", "MKT"},
                           {"methods", {3}},
                           {"settleCode", "T0"}});
    // CANC takes the same method as NEG but settles by CANCEL. The termination test is accepted on
    // CANC and refused the same deal on NEG.
    s["boards"].push_back({{"id", "CANC"},
                           {"name", "Скасування"},
                           {"latName", "Cancellation"},
                           {"market", "MKT"},
                           {"methods", {2}},
                           {"settleCode", "CANCEL"}});
    s["settleCodes"].push_back({{"code", "R007"}, {"name", "Repo 7"}, {"days", 0}, {"repoTerm", 7}});
    s["settleCodes"].push_back({{"code", "CANCEL"}, {"name", "Cancel"}, {"days", 0}});
    // AAA is listed on NEG, RPO and CANC so that deals, repo quotes and terminations in it can be
    // entered; BND keeps its single board.
    s["securities"][0]["boards"] = {"BOOK", "QTS", "NEG", "RPO", "CANC"};
    // The investor firm's type differs from the trading firms'. Its user INV is refused 330 both
    // when withdrawing another firm's order and when entering its own.
    s["firms"].push_back({{"id", "FI"}, {"name", "Investor"}, {"type", "0000000010000000"}});
    // Each added user gets the shared hash and uses its id as its name.
    auto user = [&](const char* id, const char* firm, const char* type) {
        s["users"].push_back({{"id", id}, {"name", id}, {"firm", firm}, {"type", type}, {"password", kHash}});
    };
    user("UA2", "FA", kTrader);
    user("MA", "FA", kManager);
    user("INV", "FI", kTrader);
    // UK is pushed last so that back() reaches it. It is the only user given a public key, which
    // makes it the one whose transactions must be signed.
    user("UK", "FA", kTrader);
    s["users"].back()["publicKey"] = publicKey;
    // One pending trade, number 7000001, in which FA buys 5 AAA from FB at 10.00 on NEG. The deal
    // accepted later gets the next number, 7000002. The termination test names 7000001 as its
    // MATCHREF.
    s["unsettledTrades"] = json::array({{{"tradeNo", 7000001},
                                         {"buyer", "FA"},
                                         {"buyerAccount", "TA"},
                                         {"seller", "FB"},
                                         {"sellerAccount", "TB"},
                                         {"kind", "N"},
                                         {"board", "NEG"},
                                         {"security", "AAA"},
                                         {"price", "10.00"},
                                         {"quantity", 5},
                                         {"tradeDate", "-1"},
                                         {"settleDate", "0"},
                                         {"status", "P"},
                                         {"settleCode", "T0"}}});
    return s.dump();
}

// Fixture that gives each test its own server and two sessions: a, for UA in firm FA, and b, for
// UB in firm FB, each with every board selected. Server log lines are collected under logMu, and
// the password test takes the same lock to read them.
class SimTransactions : public ::testing::Test {
protected:
    // Order matters here. The scenario needs the key's public half, the client needs the started
    // server's URL, the sessions need the client, and the metadata request needs a session.
    // Layouts come from the built-in metadata text, keyed by transaction name, each a list of
    // name, type and width triples.
    void SetUp() override {
        ravo::sim::ServerOptions o;
        o.scenarioText = scenario(key.publicKey());
        o.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> g(logMu);
            log.push_back(line);
        };
        server = startServer(o);
        client = std::make_unique<Client>(server->rootUrl());
        a = session("UA");
        b = session("UB");
        // The schema maps each table's positional records to named columns for rows().
        schema = std::make_unique<Schema>(parse(client->post("metadata", json{{"sessionid", a}}).body));
        const json description = json::parse(ravo::sim::builtinMetadataText());
        for (const auto& t : description["transactions"]) layouts[t["name"].get<std::string>()] = t["params"];
    }
    void TearDown() override {
        client.reset();
        server->stop();
    }
    // Logs the user on and selects boards; the default names all six of the scenario's boards. A
    // session that selects fewer, as narrow does with BOOK alone, is refused 320 on a board it did
    // not select.
    int64_t session(const std::string& user, const std::string& boards = "BOOK,QTS,NEG,RPO,TRAN,CANC") {
        int64_t sid = client->login(user);
        EXPECT_EQ(parse(client->post("boards", json{{"sessionid", sid}, {"boards", boards}}).body)["code"], 0);
        return sid;
    }
    // The fixed-width text the terminal sends: CHAR padded with blanks, numbers with zeros.
    std::string params(const std::string& tran, const Fields& values) {
        std::string out;
        // Walks the layout in order, so the text is exactly the layout's total width. A field
        // missing from values is left blank.
        for (const auto& p : layouts.at(tran)) {
            std::string name = p[0], type = p[1], v;
            std::size_t size = p[2];
            if (auto it = values.find(name); it != values.end()) v = it->second;
            std::size_t chars = 0;  // widths count characters
            // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). The six Cyrillic
            // letters of the message test take 12 bytes but count as 6.
            for (unsigned char c : v) chars += (c & 0xC0) != 0x80;
            // An empty value is blanked even in a numeric field, so an omitted QUANTITY arrives as
            // absent and is refused 351, not read as zero. Numbers are zero-padded on the left: 3
            // in a field of width 5 becomes 00003.
            if (type == "CHAR" || v.empty())
                out += v + std::string(size - chars, ' ');
            else
                out += std::string(size - v.size(), '0') + v;
        }
        return out;
    }
    // Posts to beforeexec, the check without effect, when before is set, and to exec otherwise.
    // Refusals still come with HTTP 200 and are carried inside the JSON by a negative code.
    json exec(int64_t sid, const std::string& tran, const std::string& text, const std::string& sign = "",
              bool before = false) {
        Reply r = client->post(before ? "beforeexec" : "exec",
                               json{{"sessionid", sid}, {"tranname", tran}, {"params", text}, {"sign", sign}});
        EXPECT_EQ(r.status, 200) << r.body;
        return parse(r.body);
    }
    // Builds the text from field values and sends it unsigned to exec. Signed calls and checks use
    // the other overload with a ready text.
    json exec(int64_t sid, const std::string& tran, const Fields& values) {
        return exec(sid, tran, params(tran, values));
    }
    // The number after "#" in an answer text.
    static std::string number(const json& answer) {
        std::string t = answer["result"];
        auto hash = t.find('#');
        return hash == std::string::npos ? std::string()
                                         : t.substr(hash + 1, t.find_first_not_of("0123456789", hash + 1) - hash - 1);
    }
    // Fetches the whole table from version 0 and keys each row by the named column, decoded
    // through the schema. Records whose v is negative are left out. A later row with the same key
    // replaces an earlier one, so the key column should be unique, as order and trade numbers are.
    std::map<std::string, std::map<std::string, std::string>> rows(int64_t sid, const std::string& name,
                                                                   const std::string& key,
                                                                   const std::string& tableParams = "") {
        std::map<std::string, std::map<std::string, std::string>> out;
        json ans = parse(
            client->post("table", json{{"sessionid", sid}, {"name", name}, {"params", tableParams}, {"ver", 0}}).body);
        for (const auto& r : ans["records"]) {
            if (r["v"].get<int64_t>() < 0) continue;
            auto row = schema->named(name, r["r"]);
            out[row[key]] = row;
        }
        return out;
    }
    // Builds an order on BOOK in AAA from TA unless another account is given. In these tests
    // prices are in hundredths, since the share has two decimals, and quantities count lots. So
    // order('B', "950", "3") bids 9.50 for 30 shares.
    Fields order(char side, const std::string& price, const std::string& lots, const std::string& account = "TA") {
        return {{"SECBOARD", "BOOK"}, {"SECCODE", "AAA"}, {"BUYSELL", std::string(1, side)},
                {"PRICE", price},     {"QUANTITY", lots}, {"ACCOUNT", account}};
    }

    Key key;
    std::mutex logMu;
    std::vector<std::string> log;
    std::unique_ptr<ravo::sim::Server> server;
    std::unique_ptr<Client> client;
    std::unique_ptr<Schema> schema;
    // Transaction name to its parameter layout. params uses at(), so a name missing here throws
    // instead of building a text.
    std::map<std::string, json> layouts;
    int64_t a = 0, b = 0;
};

// A refusal has a negative code and a result that begins with the code in parentheses and a space.
// rfind at position 0 tests that prefix, so "(331) " matches 331 but a result opening with "(3310)
// " would not.
void expectRefused(const json& answer, const std::string& code) {
    EXPECT_LT(answer.value("code", 0), 0) << answer.dump();
    EXPECT_EQ(answer.value("result", std::string()).rfind("(" + code + ") ", 0), 0u) << answer.dump();
}

}  // namespace

// FA's bid rests, then FB's larger ask trades with it at the bid's price. FA's holding of AAA goes
// from 1000 to 1030 shares for the 3 lots bought.
TEST_F(SimTransactions, AnOrderRestsThenACounterOrderTradesWithIt) {
    json bid = exec(a, "ORDER", order('B', "950", "3"));
    EXPECT_EQ(bid["code"], 0);
    std::string no = number(bid);
    EXPECT_EQ(bid["result"], "(205) Order #" + no + " entered.");
    EXPECT_EQ(rows(a, "ORDERS", "ORDERNO")[no]["STATUS"], "O");
    EXPECT_EQ(rows(a, "EXT_ORDERBOOK", "PRICE", "BOOKAAA           N")["950"]["MYORDERS"], "3");

    // A sale of 5 lots at that price takes the 3 lots and rests with the other 2.
    json ask = exec(b, "ORDER", order('S', "950", "5", "TB"));
    // Asserted because the following lines read the trade this sale must have made.
    ASSERT_EQ(ask["code"], 0) << ask;
    std::string sold = ask["result"];
    EXPECT_NE(sold.find("Traded 3 lots in trades #"), std::string::npos) << sold;
    auto mine = rows(a, "ORDERS", "ORDERNO")[no];
    EXPECT_EQ(mine["STATUS"], "M");
    EXPECT_EQ(mine["BALANCE"], "0");
    auto trades = rows(a, "TRADES", "TRADENO");
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades.begin()->second["ORDERNO"], no);
    EXPECT_EQ(trades.begin()->second["PRICE"], "950");
    EXPECT_EQ(rows(a, "ALL_TRADES", "TRADENO").size(), 1u);
    auto book = rows(b, "EXT_ORDERBOOK", "PRICE", "BOOKAAA           N");
    EXPECT_EQ(book["950"]["BUYSELL"], "S");
    EXPECT_EQ(book["950"]["QUANTITY"], "2");
    EXPECT_EQ(rows(a, "SECURITIES", "SECCODE")["AAA"]["LAST"], "950");
    // FIRM_HOLDING_TOTAL counts shares: the 1000 held plus 3 lots of 10 gives 1030.
    EXPECT_EQ(rows(a, "FIRM_HOLDING_TOTAL", "SECCODE", std::string(24, ' '))["AAA"]["CURRENTPOS"], "1030");

    // An order that must trade at once gives up its remainder.
    json ioc = exec(a, "ORDER", [&] {
        Fields f = order('B', "950", "4");
        f["IMMCANCEL"] = "W";
        return f;
    }());
    EXPECT_NE(ioc["result"].get<std::string>().find("balance of 2 lots is cancelled"), std::string::npos) << ioc;
    EXPECT_EQ(rows(a, "ORDERS", "ORDERNO")[number(ioc)]["STATUS"], "C");
}

// The refusal codes tell the cases apart: another firm is 331, a same-firm trader without manager
// rights is 332, and the investor firm is 330, which also blocks it from entering an order. Only
// the manager of the owning firm succeeds.
TEST_F(SimTransactions, WithdrawalByNumberNeedsTheRightsOnTheOrder) {
    std::string no = number(exec(a, "ORDER", order('B', "900", "2")));
    int64_t colleague = session("UA2"), manager = session("MA"), investor = session("INV");
    expectRefused(exec(b, "WD_ORDER_BY_NUMBER", {{"ORDERNO", no}}), "331");
    expectRefused(exec(colleague, "WD_ORDER_BY_NUMBER", {{"ORDERNO", no}}), "332");
    expectRefused(exec(investor, "WD_ORDER_BY_NUMBER", {{"ORDERNO", no}}), "330");
    expectRefused(exec(investor, "ORDER", order('B', "900", "1")), "330");
    EXPECT_EQ(rows(a, "ORDERS", "ORDERNO")[no]["STATUS"], "O");

    json done = exec(manager, "WD_ORDER_BY_NUMBER", {{"ORDERNO", no}});
    EXPECT_EQ(done["code"], 0);
    EXPECT_EQ(done["result"], "(211) Order #" + no + " withdrawn.");
    EXPECT_EQ(rows(a, "ORDERS", "ORDERNO")[no]["STATUS"], "W");
    // A second withdrawal of the same order is refused 345, and an unknown number is refused 340.
    expectRefused(exec(a, "WD_ORDER_BY_NUMBER", {{"ORDERNO", no}}), "345");
    expectRefused(exec(a, "WD_ORDER_BY_NUMBER", {{"ORDERNO", "999"}}), "340");
}

TEST_F(SimTransactions, WithdrawalByConditionTakesOnlyTheMatchingOrders) {
    std::vector<std::string> nos;
    // Three one-lot bids at 9.50, 9.60 and 9.70, then an ask from the same firm and a bid from FB,
    // which fall outside the later filter by side and by firm.
    for (const char* price : {"950", "960", "970"}) nos.push_back(number(exec(a, "ORDER", order('B', price, "1"))));
    std::string ask = number(exec(a, "ORDER", order('S', "1100", "1")));
    std::string other = number(exec(b, "ORDER", order('B', "940", "1", "TB")));

    // The condition < is strict, so the 970 bid stays.
    json done = exec(a, "WD_ORDERS", {{"BUYSELL", "B"}, {"CONDITION", "<"}, {"PRICE", "970"}, {"SECBOARD", "BOOK"}});
    EXPECT_EQ(done["result"], "(212) Orders withdrawn: 2.");
    auto orders = rows(a, "ORDERS", "ORDERNO");
    EXPECT_EQ(orders[nos[0]]["STATUS"], "W");
    EXPECT_EQ(orders[nos[1]]["STATUS"], "W");
    EXPECT_EQ(orders[nos[2]]["STATUS"], "O");
    EXPECT_EQ(orders[ask]["STATUS"], "O");
    EXPECT_EQ(rows(b, "ORDERS", "ORDERNO")[other]["STATUS"], "O");

    // Naming another firm in the filter is refused on rights, 331.
    expectRefused(exec(a, "WD_ORDERS", {{"FIRMID", "FB"}}), "331");
    // Everything of one's own, on every board.
    EXPECT_EQ(exec(a, "WD_ORDERS", Fields{})["result"], "(212) Orders withdrawn: 2.");
    EXPECT_EQ(rows(b, "ORDERS", "ORDERNO")[other]["STATUS"], "O");
}

// UK's ORDER needs a signature made with its own key over exactly firm FA, user UK, ORDER and the
// text sent. A missing signature is 450. Garbage, another text, another firm or another key is
// 451, and no refusal enters an order.
TEST_F(SimTransactions, ASigningUserMustSignEveryTransactionThatIsSigned) {
    int64_t k = session("UK");
    std::string text = params("ORDER", order('B', "900", "1"));
    expectRefused(exec(k, "ORDER", text), "450");
    // 88 characters is the base64 length of a 64-byte signature, so the form passes and only the
    // content is wrong.
    expectRefused(exec(k, "ORDER", text, "1:" + std::string(88, 'A')), "451");
    expectRefused(exec(k, "ORDER", text, key.sign("FA", "UK", "ORDER", params("ORDER", order('B', "900", "2")))),
                  "451");
    expectRefused(exec(k, "ORDER", text, key.sign("FB", "UK", "ORDER", text)), "451");
    Key other;
    expectRefused(exec(k, "ORDER", text, other.sign("FA", "UK", "ORDER", text)), "451");
    EXPECT_TRUE(rows(k, "ORDERS", "ORDERNO").empty());

    json signedOrder = exec(k, "ORDER", text, key.sign("FA", "UK", "ORDER", text));
    EXPECT_EQ(signedOrder["code"], 0) << signedOrder;
    // The check goes unsigned, and so do messages; users without a key are not asked.
    EXPECT_EQ(exec(k, "ORDER", text, "", true)["code"], 0);
    EXPECT_EQ(exec(k, "MESSAGE_SEND", {{"MESSAGE", "hello"}, {"USERIDTO", "UB"}})["code"], 0);
    EXPECT_EQ(exec(a, "ORDER", params("ORDER", order('B', "900", "1")))["code"], 0);
}

// A wrong current password is refused 460 and the short new one 461, and a check through
// beforeexec changes nothing. Only the real change makes s3cret9 valid and demo1 fail with 103.
// The log must show exec calls yet neither password.
TEST_F(SimTransactions, APasswordChangeCountsAtTheNextLogOn) {
    auto logon = [&](const std::string& password) {
        return parse(
            client->post("login", json{{"userid", "UA"}, {"password", password}, {"language", "English"}}).body);
    };
    expectRefused(exec(a, "CHANGE_PASSWORD", {{"CURRENTPW", "wrong"}, {"NEWPW", "s3cret9"}}), "460");
    expectRefused(exec(a, "CHANGE_PASSWORD", {{"CURRENTPW", "demo1"}, {"NEWPW", "abc"}}), "461");
    // The text overload is needed because the check is selected by before=true.
    EXPECT_EQ(exec(a, "CHANGE_PASSWORD", params("CHANGE_PASSWORD", {{"CURRENTPW", "demo1"}, {"NEWPW", "s3cret9"}}), "",
                   true)["code"],
              0);
    EXPECT_TRUE(logon("demo1").contains("sessionid"));  // the check changed nothing

    json done = exec(a, "CHANGE_PASSWORD", {{"CURRENTPW", "demo1"}, {"NEWPW", "s3cret9"}});
    EXPECT_EQ(done["result"], "(260) Password changed.");
    EXPECT_TRUE(logon("s3cret9").contains("sessionid"));
    EXPECT_EQ(logon("demo1")["error"], "(103) Invalid user name or password.");

    // Read under the same lock the fixture's log writer takes.
    std::lock_guard<std::mutex> g(logMu);
    bool sawExec = false;
    for (const auto& line : log) {
        EXPECT_EQ(line.find("s3cret9"), std::string::npos) << line;
        EXPECT_EQ(line.find("demo1"), std::string::npos) << line;
        sawExec = sawExec || line.find("exec") != std::string::npos;
    }
    EXPECT_TRUE(sawExec);
}

// CHANGE_LANGUAGE switches only session a: U gives Ukrainian texts, R Russian, and an unknown
// letter is refused 304 as outside the enumeration. Session b still answers in English.
TEST_F(SimTransactions, TheMessageLanguageFollowsTheSession) {
    json done = exec(a, "CHANGE_LANGUAGE", {{"LANGUAGEID", "U"}});
    EXPECT_EQ(done["code"], 0);
    EXPECT_NE(done["result"].get<std::string>().find("(262)"), std::string::npos);
    EXPECT_EQ(exec(a, "WD_ORDER_BY_NUMBER", {{"ORDERNO", "999"}})["result"], "(340) Заявку №999 не знайдено.");
    EXPECT_EQ(exec(a, "CHANGE_LANGUAGE", {{"LANGUAGEID", "R"}})["code"], 0);
    EXPECT_EQ(exec(a, "WD_ORDER_BY_NUMBER", {{"ORDERNO", "999"}})["result"], "(340) Заявка №999 не найдена.");
    expectRefused(exec(a, "CHANGE_LANGUAGE", {{"LANGUAGEID", "X"}}), "304");
    // Other sessions keep theirs.
    EXPECT_EQ(exec(b, "WD_ORDER_BY_NUMBER", {{"ORDERNO", "999"}})["result"], "(340) Order #999 is not found.");
}

// FB's resting ask of 2 lots at 10.00 means the ORDER case would trade if it ran. So the unchanged
// version and trade count after the checks show that no check took effect.
TEST_F(SimTransactions, TheCheckAloneChangesNothing) {
    exec(b, "ORDER", order('S', "1000", "2", "TB"));
    const auto before = server->exchange().stats();
    struct Case {
        std::string tran;
        Fields fields;
    };
    const std::vector<Case> cases = {
        {"ORDER", order('B', "1000", "2")},
        {"WD_ORDERS", {}},
        {"QUOTE", {{"BUYSELL", "B"}, {"SECBOARD", "QTS"}, {"SECCODE", "AAA"}, {"PRICE", "990"}, {"QUANTITY", "5"}}},
        {"ASSET_WITHDRAWAL", {{"ACCOUNT", "TA"}, {"SECBOARD", "TRAN"}, {"SECCODE", "AAA"}, {"QUANTITY", "10"}}},
        {"MESSAGE_SEND", {{"MESSAGE", "hi"}, {"USERIDTO", "UB"}}},
        {"REPORT", {{"TRADENO", "7000001"}, {"BUYSELL", "B"}}},
        {"CHANGE_LANGUAGE", {{"LANGUAGEID", "R"}}},
    };
    for (const auto& c : cases) {
        json r = exec(a, c.tran, params(c.tran, c.fields), "", true);
        // Every case is meant to be executable, so any refusal in a check shows up here.
        EXPECT_EQ(r["result"], "(100) The transaction can be executed.") << c.tran << ": " << r;
        EXPECT_EQ(r["code"], 0);
    }
    const auto after = server->exchange().stats();
    EXPECT_EQ(after.version, before.version);
    EXPECT_EQ(after.trades, before.trades);
    // The checked language change did not take effect, since a is still answered in English.
    EXPECT_EQ(exec(a, "WD_ORDER_BY_NUMBER", {{"ORDERNO", "999"}})["result"], "(340) Order #999 is not found.");
    // A refusal is the same as the transaction's own.
    Fields bad = order('B', "1001", "2");
    // 10.01 is off the 0.05 step. The check and the transaction must return identical JSON, code
    // and text alike.
    EXPECT_EQ(exec(a, "ORDER", params("ORDER", bad), "", true), exec(a, "ORDER", bad));
}

TEST_F(SimTransactions, BadParameterTextsAreRefusedWithTheirReason) {
    const std::string good = params("ORDER", order('B', "900", "1"));
    std::string notNumber = good;
    // The offset counts back from the end of the text over the widths of the fields after
    // QUANTITY, so 1x2 overwrites three of QUANTITY's characters. It depends on the layout's field
    // order and widths.
    notNumber.replace(good.size() - 12 - 12 - 20 - 12 - 6 - 12, 3, "1x2");  // inside QUANTITY
    std::string control = good;
    // DEL (0x7f) replaces one character of a leading field and is refused as a control character,
    // 306.
    control[20] = '\x7f';
    // narrow selects only BOOK, so its QUOTE on QTS is refused 320 even though the board exists
    // and takes quotes.
    const int64_t narrow = session("UA2", "BOOK");
    struct Case {
        std::string what, tran, text, code;
        int64_t sid = 0;
    };
    // The two limit cases follow from the scenario. Selling 101 lots is 1010 shares against 1000
    // held. Buying 101 lots at 100.00 is 101000.00 against 100000.00 in the bank account.
    const std::vector<Case> cases = {
        {"short", "ORDER", good.substr(1), "302"},
        {"long", "ORDER", good + " ", "302"},
        {"empty", "ORDER", "", "302"},
        {"letters in a number", "ORDER", notNumber, "303"},
        {"unknown transaction", "ORDERX", good, "301"},
        {"unknown board", "ORDER", params("ORDER", {{"SECBOARD", "ZZZZ"}, {"SECCODE", "AAA"}}), "310"},
        {"board not selected", "QUOTE", params("QUOTE", {{"SECBOARD", "QTS"}, {"SECCODE", "AAA"}}), "320", narrow},
        {"board of other methods", "ORDER", params("ORDER", {{"SECBOARD", "QTS"}, {"SECCODE", "AAA"}}), "321"},
        {"unknown security", "ORDER", params("ORDER", {{"SECBOARD", "BOOK"}, {"SECCODE", "ZZZ"}}), "311"},
        {"unknown account", "ORDER", params("ORDER", order('B', "900", "1", "NOPE")), "312"},
        {"another firm's account", "ORDER", params("ORDER", order('B', "900", "1", "TB")), "331"},
        {"side outside its enumeration", "ORDER", params("ORDER", order('X', "900", "1")), "304"},
        {"price off the step", "ORDER", params("ORDER", order('B', "901", "1")), "350"},
        {"no quantity", "ORDER", params("ORDER", order('B', "900", "")), "351"},
        {"more than the firm holds", "ORDER", params("ORDER", order('S', "900", "101")), "412"},
        {"more than the firm's money", "ORDER", params("ORDER", order('B', "10000", "101")), "413"},
        {"control character", "ORDER", control, "306"},
        {"empty message", "MESSAGE_SEND", params("MESSAGE_SEND", {}), "360"},
    };
    // Cases without their own session run as a; SCOPED_TRACE names the case that fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(exec(c.sid ? c.sid : a, c.tran, c.text), c.code);
    }
    // Text that is no UTF-8 never gets that far: the body itself is refused.
    std::string body =
        "{\"sessionid\":" + std::to_string(a) + ",\"tranname\":\"MESSAGE_SEND\",\"params\":\"\xff\xfe\",\"sign\":\"\"}";
    // The raw bytes ff and fe make the body invalid UTF-8, so it is answered with an error object
    // coded 100 before any transaction runs.
    Reply refused = client->post("exec", body);
    EXPECT_EQ(refused.body.substr(0, 15), R"({"error":"(100))") << refused.body;
    // The width counts characters, not bytes.
    EXPECT_EQ(exec(a, "MESSAGE_SEND", {{"MESSAGE", "Привіт"}, {"USERIDTO", "UB"}})["code"], 0);
}

// Sends 400 random mutations of blank parameter texts to random transactions, about half of them
// as checks. Every answer must be HTTP 200 and carry either an error or an integer code with a
// result that opens with a parenthesis. The server must still answer time afterwards.
TEST_F(SimTransactions, RandomParameterTextsNeverBreakTheServer) {
    // A fixed seed makes the sequence repeat, so a failing text can be reproduced.
    std::mt19937 rng(7);
    std::vector<std::string> names;
    for (const auto& [name, layout] : layouts) names.push_back(name);
    // Besides digits, enumeration letters and condition signs, the alphabet holds a two-byte UTF-8
    // sequence, a lone ff and a control byte. Picking single bytes can therefore split characters
    // and make the text invalid UTF-8.
    const std::string alphabet = " 0123456789ABSNLMWY=<>-.\xd0\x90\xff\x01";
    for (int i = 0; i < 400; ++i) {
        const std::string& tran = names[rng() % names.size()];
        std::string text = params(tran, {});
        // Mostly the right length, so that the fields themselves are read.
        if (rng() % 4 == 0) text.resize(rng() % (text.size() + 3), ' ');
        for (char& c : text)
            if (rng() % 3 == 0) c = alphabet[rng() % alphabet.size()];
        json body = {{"sessionid", a}, {"tranname", tran}, {"params", text}, {"sign", ""}};
        Reply r =
            client->post(rng() % 2 ? "exec" : "beforeexec", body.dump(-1, ' ', false, json::error_handler_t::replace));
        ASSERT_EQ(r.status, 200) << tran << " [" << text << "]: " << r.body;
        json j = parse(r.body);
        if (j.contains("error")) continue;  // a text that is no JSON string, refused as a bad body
        ASSERT_TRUE(j["code"].is_number_integer()) << r.body;
        ASSERT_EQ(j["result"].get<std::string>().substr(0, 1), "(") << r.body;
    }
    EXPECT_EQ(client->get("time").status, 200);
}

// Goes once through quotes, repo quotes, negotiated deals, reports, asset withdrawals and
// messages, reading each effect back from the tables the terminal uses.
TEST_F(SimTransactions, EveryOtherKindReachesItsTables) {
    // Quotes: entered, seen in the firm's quotes and the book, withdrawn by number and by condition.
    json quote = exec(a, "QUOTE",
                      {{"BUYSELL", "B"}, {"SECBOARD", "QTS"}, {"SECCODE", "AAA"}, {"PRICE", "990"}, {"QUANTITY", "5"}});
    ASSERT_EQ(quote["code"], 0) << quote;
    std::string qno = number(quote);
    EXPECT_EQ(rows(a, "QUOTEBOOK", "QUOTENO", "QTS AAA         ")[qno]["PRICE"], "990");
    json repo = exec(a, "EXT_REPO_QUOTE",
                     {{"BUYSELL", "S"},
                      {"SECBOARD", "RPO"},
                      {"SECCODE", "AAA"},
                      {"QUANTITY", "10"},
                      {"REPORATE", "150000"},
                      {"REPOORDERVALUE", "1000000"},
                      {"REPOTERM", "7"}});
    ASSERT_EQ(repo["code"], 0) << repo;
    // Repo quotes show in QUOTES rather than in the QTS quote book, with the 7-day term of the
    // R007 code.
    EXPECT_EQ(rows(a, "QUOTES", "QUOTENO", std::string(12, ' '))[number(repo)]["REPOTERM"], "7");
    // FB is refused 331 on FA's quote before FA withdraws it by number.
    expectRefused(exec(b, "WD_QUOTE_BY_NUMBER", {{"QUOTENO", qno}}), "331");
    EXPECT_EQ(exec(a, "WD_QUOTE_BY_NUMBER", {{"QUOTENO", qno}})["result"], "(221) Quote #" + qno + " withdrawn.");
    EXPECT_TRUE(rows(a, "QUOTEBOOK", "QUOTENO", "QTS AAA         ").empty());
    // Only the repo quote is left after the QTS quote was withdrawn, hence 1.
    EXPECT_EQ(exec(a, "WD_QUOTE", {{"SECBOARD", "RPO"}})["result"], "(222) Quotes withdrawn: 1.");

    // Negotiated deals: one offered and rejected, one offered and accepted into an unsettled trade.
    Fields deal = {{"ACCOUNT", "TA"},  {"BUYSELL", "B"},  {"SECBOARD", "NEG"}, {"SECCODE", "AAA"},
                   {"CPFIRMID", "FB"}, {"PRICE", "1000"}, {"QUANTITY", "4"}};
    // FA offers FB a deal; FB finds it under RECEIVED and FA under SENDED. FB withdraws it as
    // received (R). Withdrawing it as sent (S) is refused 331, since FB did not send it.
    std::string rejected = number(exec(a, "NEGDEAL", deal));
    EXPECT_EQ(rows(b, "NEGDEALS", "DEALNO", "RECEIVED")[rejected]["STATUS"], "O");
    expectRefused(exec(b, "WD_NEGDEAL_BY_NUMBER", {{"DEALNO", rejected}, {"SENTRECV", "S"}}), "331");
    EXPECT_EQ(exec(b, "WD_NEGDEAL_BY_NUMBER", {{"DEALNO", rejected}, {"SENTRECV", "R"}})["code"], 0);
    EXPECT_EQ(rows(a, "NEGDEALS", "DEALNO", "SENDED")[rejected]["STATUS"], "R");

    // The acceptance mirrors the offer with side, account and counterparty swapped and names the
    // offer. The same acceptance at 10.05 instead of 10.00 is refused 354.
    std::string offered = number(exec(a, "NEGDEAL", deal));
    Fields accept = {{"ACCOUNT", "TB"},  {"BUYSELL", "S"},  {"SECBOARD", "NEG"}, {"SECCODE", "AAA"},
                     {"CPFIRMID", "FA"}, {"PRICE", "1000"}, {"QUANTITY", "4"},   {"ACCEPTEDORDERNO", offered}};
    Fields other = accept;
    other["PRICE"] = "1005";
    expectRefused(exec(b, "NEGDEAL", other), "354");
    json accepted = exec(b, "NEGDEAL", accept);
    ASSERT_EQ(accepted["code"], 0) << accepted;
    EXPECT_EQ(rows(a, "NEGDEALS", "DEALNO", "SENDED")[offered]["STATUS"], "M");
    auto ustrades = rows(a, "USTRADES", "TRADENO");
    // The preset 7000001 plus the new 7000002. FA's unsettled purchases are 5 lots from the preset
    // trade and 4 from the new one, 10 shares each, giving 90.
    ASSERT_EQ(ustrades.size(), 2u);
    EXPECT_EQ(ustrades["7000002"]["BUYSELL"], "B");
    EXPECT_EQ(rows(b, "USTRADES", "TRADENO")["7000002"]["BUYSELL"], "S");
    EXPECT_EQ(rows(a, "FIRM_HOLDING_TOTAL", "SECCODE", std::string(24, ' '))["AAA"]["USQTYB"], "90");
    // The offer is already matched, so accepting it again is refused 347.
    expectRefused(exec(b, "NEGDEAL", accept), "347");

    // Reports: one of each side on the same trade match; a report can be withdrawn while open.
    json report = exec(a, "REPORT", {{"TRADENO", "7000002"}, {"BUYSELL", "B"}});
    ASSERT_EQ(report["code"], 0) << report;
    // After FA's report on 7000002, another without a side is refused 357 and one as seller 358;
    // FA is the buyer of that trade.
    expectRefused(exec(a, "REPORT", {{"TRADENO", "7000002"}}), "357");
    expectRefused(exec(a, "REPORT", {{"TRADENO", "7000002"}, {"BUYSELL", "S"}}), "358");
    EXPECT_EQ(rows(b, "USTRADES", "TRADENO")["7000002"]["CPREPORTNO"], number(report));
    EXPECT_EQ(exec(a, "WD_REPORT", {{"REPORTNO", number(report)}})["result"], "(242) Reports withdrawn: 1.");
    EXPECT_EQ(rows(a, "REPORTS", "REPORTNO", "SENDED")[number(report)]["STATUS"], "W");
    // After the withdrawal, FB's counterpart report column holds the text null.
    EXPECT_EQ(rows(b, "USTRADES", "TRADENO")["7000002"]["CPREPORTNO"], "null");
    std::string ours = number(exec(a, "REPORT", {{"TRADENO", "7000001"}}));
    json theirs = exec(b, "REPORT", {{"TRADENO", "7000001"}});
    // FB's report on the preset trade names FA's report, and FA's then goes to status M.
    EXPECT_NE(theirs["result"].get<std::string>().find("report #" + ours), std::string::npos) << theirs;
    EXPECT_EQ(rows(a, "REPORTS", "REPORTNO", "SENDED")[ours]["STATUS"], "M");

    // Assets: securities and money leave the account and show as withdrawals.
    json assets =
        exec(a, "ASSET_WITHDRAWAL", {{"ACCOUNT", "TA"}, {"SECBOARD", "TRAN"}, {"SECCODE", "AAA"}, {"QUANTITY", "100"}});
    ASSERT_EQ(assets["code"], 0) << assets;
    // TA started with 1000 AAA; withdrawing 100 leaves 900, so the later 901 is refused 412.
    EXPECT_EQ(rows(a, "ACCOUNT_BALANCE", "SECCODE", "TA          FA          AAA         ")["AAA"]["CURRENTPOS"],
              "900");
    EXPECT_EQ(rows(a, "TRADES", "SECCODE", "WITHDRAW")["AAA"]["QUANTITY"], "100");
    // UAH as the security code withdraws money. 250000 in hundredths is 2500.00, taking MA from
    // 100000.00 to 97500.00.
    EXPECT_EQ(exec(a, "ASSET_WITHDRAWAL",
                   {{"ACCOUNT", "TA"}, {"SECBOARD", "TRAN"}, {"SECCODE", "UAH"}, {"QUANTITY", "250000"}})["code"],
              0);
    EXPECT_EQ(rows(a, "POSITIONS", "BANKACCID", std::string(12, ' '))["MA"]["CURRENTPOS"], "97500.00");
    expectRefused(
        exec(a, "ASSET_WITHDRAWAL", {{"ACCOUNT", "TA"}, {"SECBOARD", "TRAN"}, {"SECCODE", "AAA"}, {"QUANTITY", "901"}}),
        "412");

    // Messages reach the addressee and not a third user.
    EXPECT_EQ(exec(a, "MESSAGE_SEND", {{"MESSAGE", "Ready to settle"}, {"USERIDTO", "UB"}, {"URGENCY", "U"}})["result"],
              "(255) Message sent.");
    // Messages are keyed by their text. MA, a manager in the sender's own firm, does not receive
    // this message addressed to UB.
    auto received = rows(b, "BCMESSAGES", "MSGTEXT");
    ASSERT_TRUE(received.count("Ready to settle"));
    EXPECT_EQ(received["Ready to settle"]["FROMUSER"], "UA");
    EXPECT_FALSE(rows(session("MA"), "BCMESSAGES", "MSGTEXT").count("Ready to settle"));
}

// A deal on CANC that settles by CANCEL must name, in MATCHREF, an unsettled trade between the
// deal's two firms. Each case changes one field of the valid deal, and the empty case sends it
// unchanged and expects it to be taken.
TEST_F(SimTransactions, ATerminationNamesAnUnsettledTradeBetweenTheTwoFirmsAndSettlesByTheCancelCode) {
    Fields deal = {{"ACCOUNT", "TA"},  {"BUYSELL", "B"},         {"SECBOARD", "CANC"},
                   {"SECCODE", "AAA"}, {"CPFIRMID", "FB"},       {"PRICE", "1000"},
                   {"QUANTITY", "5"},  {"SETTLECODE", "CANCEL"}, {"MATCHREF", "7000001"}};
    struct TCase {
        const char* field;
        const char* value;
        const char* refusal;  // empty: taken
    };
    const TCase cases[] = {{"MATCHREF", "7000009", "344"},  // no such trade
                           {"CPFIRMID", "FI", "344"},       // a trade, but not with that firm
                           {"SETTLECODE", "T0", "315"},     // a termination settles by the cancel code alone
                           {"", "", ""}};
    for (const TCase& c : cases) {
        Fields f = deal;
        // An empty field name leaves the deal as it is.
        if (*c.field) f[c.field] = c.value;
        json answer = exec(a, "NEGDEAL", f);
        if (*c.refusal)
            expectRefused(answer, c.refusal);
        else
            EXPECT_EQ(answer["code"], 0) << answer;
    }
    // And nothing but a termination settles by it.
    Fields plain = deal;
    plain["SECBOARD"] = "NEG";
    // On NEG, which settles by T0, the same deal's CANCEL code is refused 315.
    expectRefused(exec(a, "NEGDEAL", plain), "315");
}

// A reply fault answers with its given body and the transaction is not handled. A lose-answer
// fault drops the answer after the transaction has run, so the client sees status 0 and an empty
// body.
TEST_F(SimTransactions, AnsweredFaultsShowEmptyAndLostAnswers) {
    server->addFault(ravo::sim::parseFault("kind=reply,resource=exec,count=1,body={\"result\":\"\",\"code\":0}"));
    Reply r = client->post("exec", json{{"sessionid", a},
                                        {"tranname", "ORDER"},
                                        {"params", params("ORDER", order('B', "900", "1"))},
                                        {"sign", ""}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"result\":\"\",\"code\":0}");
    EXPECT_TRUE(rows(a, "ORDERS", "ORDERNO").empty());  // not handled

    server->addFault(ravo::sim::parseFault("kind=lose-answer,resource=exec,count=1"));
    Client fresh(server->rootUrl());
    r = fresh.post("exec", json{{"sessionid", a},
                                {"tranname", "ORDER"},
                                {"params", params("ORDER", order('B', "900", "1"))},
                                {"sign", ""}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(rows(a, "ORDERS", "ORDERNO").size(), 1u);  // handled all the same

    // An unknown kind throws invalid_argument, and a reply fault given no body answers with an
    // empty one.
    EXPECT_THROW(ravo::sim::parseFault("kind=reply-later"), std::invalid_argument);
    EXPECT_EQ(ravo::sim::parseFault("kind=reply").body, "");
}
