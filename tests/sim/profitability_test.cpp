// The profitability service: a bond's price to its yield and back, by the yield the market shows.
#include "sim_client.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace simtest;
using nlohmann::json;

namespace {

// Each test gets its own server and a TRADER1 session logged on in English. The session id, trade
// date and metadata schema taken at log-on are what the helpers and tests use afterwards.
class SimProfitability : public ::testing::Test {
protected:
    // Log-on must succeed before anything else: sid goes into every later request, tradeDate is
    // the settlement date the tests pass to calc, and the metadata answer builds the schema that
    // bondRow needs to name SECURITIES columns.
    void SetUp() override {
        server = startServer();
        client = std::make_unique<Client>(server->rootUrl());
        Reply logon =
            client->post("login", json{{"userid", "TRADER1"}, {"password", "demo1"}, {"language", "English"}});
        ASSERT_EQ(logon.status, 200);
        json answer = parse(logon.body);
        sid = answer["sessionid"].get<int64_t>();
        tradeDate = answer["tradedate"].get<std::string>();
        schema = std::make_unique<Schema>(parse(client->post("metadata", json{{"sessionid", sid}}).body));
    }
    void TearDown() override {
        client.reset();
        server->stop();
    }
    // Builds the calculator's parameter text: the word CALC, 21 spaces, then key=value fields
    // joined by the 0x7f character. The amount field goes in whole, so a caller picks the
    // direction by passing "PRICE=..." to get a yield or "PA=..." to get a price. An empty amount
    // leaves that field blank, which the refusal test expects to be answered with "Not enough
    // data". flag is written as FLAG=<n> and is 0 unless given.
    static std::string calc(const std::string& settle, const std::string& amount, const std::string& sec,
                            int flag = 0) {
        return "CALC" + std::string(21, ' ') + "CDATE=2030-01-01\x7f" + "DDATE=" + settle + "\x7f" + amount + "\x7f" +
               "SECID=" + sec + "\x7f" + "FLAG=" + std::to_string(flag);
    }
    // The resource is a parameter so that the refusal test can ask for a resource that is not
    // served.
    Reply info(const std::string& params, const std::string& resource = "infoservice/profitability") {
        return client->post("info", json{{"sessionid", sid}, {"resource", resource}, {"params", params}});
    }
    // The SECURITIES row of the security on its bond board.
    std::map<std::string, std::string> bondRow(const std::string& code) {
        json answer = parse(
            client->post("table", json{{"sessionid", sid}, {"name", "SECURITIES"}, {"params", ""}, {"ver", 0}}).body);
        for (const auto& r : answer["records"]) {
            auto row = schema->named("SECURITIES", r["r"]);
            if (row["SECCODE"] == code && row["SECBOARD"] == "BNDS") return row;
        }
        ADD_FAILURE() << code << " is not on BNDS";
        return {};
    }
    std::unique_ptr<ravo::sim::Server> server;
    std::unique_ptr<Client> client;
    std::unique_ptr<Schema> schema;
    // Stays 0 until SetUp has logged on.
    int64_t sid = 0;
    std::string tradeDate;
};

}  // namespace

TEST_F(SimProfitability, PriceToYieldIsTheMarketsYieldAndComesBackToThePrice) {
    struct Case {
        const char* code;
        const char* price;
        // The value the answer's "code" must hold: 1 for the two coupon bonds and 0 for the bill.
        // It also decides which set of coupon checks applies below.
        int code_;
    } cases[] = {
        {"UA4000900011", "985.4000", 1},
        {"BRSTB1", "1002.5000", 1},
        {"UA4000900037", "968.2000", 0},  // a bill: no coupons
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto row = bondRow(c.code);
        Reply toYield = info(calc(tradeDate, std::string("PRICE=") + c.price, c.code));
        ASSERT_EQ(toYield.status, 200) << toYield.body;
        json y = parse(toYield.body);
        EXPECT_TRUE(y["error"].is_null()) << toYield.body;
        EXPECT_EQ(y["code"], c.code_);
        // At the trade date the answer is the yield the row shows at the previous price.
        char percent[32];
        // The yield is printed with two decimals because the SECURITIES row holds it as text; a
        // yield of 12.3 prints as "12.30" and must equal the row's string exactly.
        std::snprintf(percent, sizeof percent, "%.2f", y["percent"].get<double>());
        EXPECT_EQ(percent, row["YIELDATPREVWAPRICE"]);
        EXPECT_EQ(y["facevalue"], "1000.00");
        if (c.code_ == 1) {
            // For coupon bonds, cval must not be the text "null" and nkd must be a positive
            // number. cdate must sort after the trade date, and comparing them as strings works
            // because both are fixed-width year-month-day text.
            EXPECT_NE(y["cval"], "null");
            EXPECT_GT(std::stod(y["nkd"].get<std::string>()), 0);
            EXPECT_GT(y["cdate"].get<std::string>(), tradeDate);
        } else {
            // A bill answers cval as the text "null", a fixed cdate and nkd of "0.00".
            EXPECT_EQ(y["cval"], "null");
            EXPECT_EQ(y["cdate"], "1899-12-30");
            EXPECT_EQ(y["nkd"], "0.00");
        }

        char pa[32];
        // The reverse request sends the yield rounded to two decimals in a PA field.
        std::snprintf(pa, sizeof pa, "PA=%.2f", y["percent"].get<double>());
        Reply toPrice = info(calc(tradeDate, pa, c.code));
        ASSERT_EQ(toPrice.status, 200) << toPrice.body;
        json p = parse(toPrice.body);
        // Exact equality needs the first answer's percent to survive %.2f rounding unchanged,
        // since the second request only carries the rounded value.
        EXPECT_DOUBLE_EQ(p["percent"].get<double>(), y["percent"].get<double>());
        // The yield travels with two decimals: the price comes back within what that rounding moves.
        EXPECT_NEAR(p["price"].get<double>(), std::stod(c.price), 0.25);
    }
}

// With FLAG=1, a price that includes nkd must give the same yield as the bare price without the
// flag. A price computed back from a yield with FLAG=1 must exceed the one computed without the
// flag by nkd.
TEST_F(SimProfitability, APriceWithAccruedInterestIsTheCleanPriceAndTheInterest) {
    json clean = parse(info(calc(tradeDate, "PRICE=985.4000", "UA4000900011")).body);
    const double nkd = std::stod(clean["nkd"].get<std::string>());
    char dirty[40];
    // With nkd of 12.34, for example, the request carries PRICE=997.7400.
    std::snprintf(dirty, sizeof dirty, "PRICE=%.4f", 985.40 + nkd);
    json withInterest = parse(info(calc(tradeDate, dirty, "UA4000900011", 1)).body);
    EXPECT_DOUBLE_EQ(withInterest["percent"].get<double>(), clean["percent"].get<double>());
    char pa[32];
    std::snprintf(pa, sizeof pa, "PA=%.2f", clean["percent"].get<double>());
    json back = parse(info(calc(tradeDate, pa, "UA4000900011", 1)).body);
    // The two back-computed prices are compared within 0.0001, so once nkd is taken off they must
    // agree to the fourth decimal.
    EXPECT_NEAR(back["price"].get<double>() - nkd, parse(info(calc(tradeDate, pa, "UA4000900011")).body)["price"],
                0.0001);
}

// Every refusal comes back with a body that is exactly one "error" member. Only the unknown
// resource changes the HTTP status, to 404; calculator refusals keep 200. BRST, marked a share in
// the batch test, gets "Not enough data" just like a missing amount.
TEST_F(SimProfitability, RefusalsComeAsErrorsOfTheProtocol) {
    struct Case {
        std::string params, resource;
        long status;
        const char* error;
    } cases[] = {
        {calc(tradeDate, "PRICE=12.3450", "BRST"), "infoservice/profitability", 200, "(206) Not enough data"},
        {calc(tradeDate, "", "UA4000900011"), "infoservice/profitability", 200, "(206) Not enough data"},
        {calc("2031-01-01", "PRICE=985.4000", "UA4000900011"), "infoservice/profitability", 200,
         "(202) The settlement date must be before maturity."},
        {calc(tradeDate, "PRICE=1", "NOSUCH"), "infoservice/profitability", 200, "(202) The security is not found."},
        {"PRICE=1", "infoservice/profitability", 200, "(202) The parameters must start with CALC."},
        {calc(tradeDate, "PRICE=985.4000", "UA4000900011"), "infoservice/other", 404,
         "(107) Resource \"infoservice/other\" is not available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params + " " + c.resource);
        Reply r = info(c.params, c.resource);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(parse(r.body), json({{"error", c.error}}));
    }
}

// The batch answer leaves out the share, the unknown code and the item priced 0. It lists idx 3
// before idx 0, so the later bond in the request comes first.
TEST_F(SimProfitability, BatchCalcAnswersTheBondsLastFirstWithTheCalculatorsYield) {
    const json items = json::array({
        {{"idx", 0}, {"security", "UA4000900011"}, {"price", 98540}, {"settlecode", "T0"}},
        {{"idx", 1}, {"security", "BRST"}, {"price", 123450}, {"settlecode", "T0"}},  // a share
        {{"idx", 2}, {"security", "NOSUCH"}, {"price", 100000}, {"settlecode", "T0"}},
        {{"idx", 3}, {"security", "BRSTB1"}, {"price", 100250}, {"settlecode", "T2"}},
        {{"idx", 4}, {"security", "UA4000900037"}, {"price", 0}, {"settlecode", "T0"}},  // no price
    });
    // Batch prices are in hundredths of the calculator's price: 98540 is compared below with
    // PRICE=985.4000, and 100250 with PRICE=1002.5000.
    Reply r = client->post("batchcalc", json{{"sessionid", sid}, {"items", items}});
    ASSERT_EQ(r.status, 200) << r.body;
    const json answer = parse(r.body);
    ASSERT_EQ(answer["items"].size(), 2u) << r.body;
    EXPECT_EQ(answer["items"][0]["idx"], 3);
    EXPECT_EQ(answer["items"][1]["idx"], 0);
    // The yield is the calculator's at the same price and the settlement date of the code.
    EXPECT_DOUBLE_EQ(answer["items"][1]["yield"].get<double>(),
                     parse(info(calc(tradeDate, "PRICE=985.4000", "UA4000900011")).body)["percent"].get<double>());
    // Item idx 3 settles T2 while the calculator is asked at the trade date, so the two yields
    // only have to lie within 0.05 of each other. The NE check keeps a zero yield from passing.
    const double atT2 = answer["items"][0]["yield"].get<double>();
    const double atT0 = parse(info(calc(tradeDate, "PRICE=1002.5000", "BRSTB1")).body)["percent"].get<double>();
    EXPECT_NE(atT2, 0);
    EXPECT_NEAR(atT2, atT0, 0.05) << "two days later, at the same price, the yield barely moves";
}

// Exactly 500 items are accepted and all 500 are answered. Each refusal, including an unknown
// session, keeps HTTP 200 and puts its coded text as the only member of the body.
TEST_F(SimProfitability, BatchCalcRefusesMoreThanFiveHundredItemsAndMalformedOnes) {
    // Builds n identical bond items whose idx runs from 0 to n-1.
    auto items = [](int n) {
        json list = json::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"idx", i}, {"security", "UA4000900011"}, {"price", 98540}, {"settlecode", "T0"}});
        return list;
    };
    Reply full = client->post("batchcalc", json{{"sessionid", sid}, {"items", items(500)}});
    ASSERT_EQ(full.status, 200);
    EXPECT_EQ(parse(full.body)["items"].size(), 500u);

    struct Case {
        const char* what;
        json body;
        const char* error;
    } cases[] = {
        {"501 items", json{{"sessionid", sid}, {"items", items(501)}},
         "(101) Member \"items\" must be a list of at most 500 items."},
        {"items not a list", json{{"sessionid", sid}, {"items", json::object()}},
         "(101) Member \"items\" must be a list of at most 500 items."},
        {"an item without a price",
         json{{"sessionid", sid}, {"items", json::array({{{"idx", 0}, {"security", "X"}, {"settlecode", "T0"}}})}},
         "(101) Member \"price\" is missing."},
        {"no session", json{{"sessionid", sid + 1}, {"items", items(1)}}, "(102) Session is not found or has expired."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = client->post("batchcalc", c.body);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(parse(r.body), json({{"error", c.error}}));
    }
}
