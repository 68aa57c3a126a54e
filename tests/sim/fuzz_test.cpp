// Random, truncated and mistyped bodies thrown at every resource: every one gets an answer, JSON
// resources answer JSON, errors carry a code, and the server keeps serving.
#include "sim_client.h"

#include <gtest/gtest.h>

#include <random>

using namespace simtest;
using nlohmann::json;

namespace {

// Returns a random JSON value. Below depth 3 it picks among eight kinds, arrays and objects
// included. At depth 3 only cases 0 to 5 can come up, so values nest at most three containers
// deep.
json randomValue(std::mt19937_64& rng, int depth = 0) {
    switch (rng() % (depth > 2 ? 6 : 8)) {
    case 0: return nullptr;
    case 1: return static_cast<bool>(rng() % 2);
    // Shifting right by 0 to 62 bits spreads magnitudes from the full 64-bit range down to small
    // numbers; the shift on a signed value keeps its sign.
    case 2: return static_cast<int64_t>(rng()) >> (rng() % 63);
    // A negative fraction, e.g. 10 gives -10/7.
    case 3: return -static_cast<double>(rng() % 100000) / 7.0;
    case 4: {
        std::string s;
        // Up to 39 printable ASCII characters, from 32 to 126.
        for (std::size_t i = 0, n = rng() % 40; i < n; ++i) s.push_back(static_cast<char>(' ' + rng() % 95));
        return s;
    }
    // A run of up to 2999 copies of one capital letter, for oversized fields.
    case 5: return std::string(rng() % 3000, static_cast<char>('A' + rng() % 26));
    case 6: {
        json a = json::array();
        for (std::size_t i = 0, n = rng() % 4; i < n; ++i) a.push_back(randomValue(rng, depth + 1));
        return a;
    }
    default: {
        json o = json::object();
        for (std::size_t i = 0, n = rng() % 4; i < n; ++i)
            o["k" + std::to_string(rng() % 5)] = randomValue(rng, depth + 1);
        return o;
    }
    }
}

}  // namespace

TEST(SimFuzz, EveryResourceSurvivesRandomAndTruncatedBodies) {
    auto server = startServer();
    Client client(server->rootUrl());
    int64_t sid = client.login("MANAGER1");
    // The fixed seed makes every run send the same bodies.
    std::mt19937_64 rng(20240611);
    const std::string b12(12, ' ');
    // A valid body per resource, the base for truncations and mistyped members.
    std::vector<std::pair<std::string, json>> valid = {
        {"login", {{"userid", "TRADER1"}, {"password", "x"}, {"language", "English"}}},
        {"logout", {{"sessionid", 1}}},
        {"ver", {{"sessionid", sid}, {"version", "1.0.0.1"}}},
        {"metadata", {{"sessionid", sid}}},
        {"boards", {{"sessionid", sid}, {"boards", "EQBR,BNDS"}}},
        {"table", {{"sessionid", sid}, {"name", "EXT_ORDERBOOK"}, {"params", "EQBRBRST          N"}, {"ver", 0}}},
        {"read", {{"sessionid", sid}, {"name", "REPO2PARAMS"}, {"params", "REPOBRST        R001        0001"}}},
        {"open", {{"sessionid", sid}, {"name", "ACCOUNT_BALANCE"}, {"params", "T010001     FIRM01      " + b12}}},
        {"close", {{"sessionid", sid}, {"name", "QUOTES"}, {"params", b12}}},
        {"refresh",
         {{"sessionid", sid}, {"tables", json::array({json{{"name", "ORDERS"}, {"params", ""}, {"ver", 0}}})}}},
        {"securities", {{"sessionid", sid}}},
        {"seccurr", {{"sessionid", sid}}},
        {"bridgetable", {{"sessionid", sid}}},
        {"time", json::object()},
        {"exec", {{"sessionid", sid}, {"tranname", "ORDER"}, {"params", ""}, {"sign", ""}}},
        {"info",
         {{"sessionid", sid},
          {"resource", "infoservice/profitability"},
          {"params",
           "CALC DDATE=2027-01-11\x7f"
           "PRICE=985.4\x7f"
           "SECID=UA4000900011\x7f"
           "FLAG=0"}}},
    };
    // These resources answer plain text, so their answers are only required to be JSON when they
    // are errors.
    const std::set<std::string> textAnswers = {"ver", "securities", "seccurr", "bridgetable"};
    int requests = 0;
    for (const auto& [resource, body] : valid) {
        SCOPED_TRACE(resource);
        std::vector<std::string> bodies;
        std::string text = body.dump();
        // The step 1 + size/25 gives about 25 prefixes, the empty body included; e.g. a
        // 100-character body is cut at 0, 5, …, 95.
        for (std::size_t cut = 0; cut < text.size(); cut += 1 + text.size() / 25) bodies.push_back(text.substr(0, cut));
        for (int i = 0; i < 25; ++i) {
            std::string bytes;
            // Up to 199 bytes of any value, invalid UTF-8 included.
            for (std::size_t n = rng() % 200; n > 0; --n) bytes.push_back(static_cast<char>(rng() % 256));
            bodies.push_back(bytes);
        }
        for (int i = 0; i < 40; ++i) {
            json mutated = body;
            if (!mutated.empty()) {
                auto it = mutated.begin();
                // Replaces the value of one existing member. For "time" the body is empty, so only
                // "extra" can be added.
                std::advance(it, static_cast<long>(rng() % mutated.size()));
                mutated[it.key()] = randomValue(rng);
            }
            if (rng() % 4 == 0) mutated["extra"] = randomValue(rng);
            // The dump is compact, ASCII escaping is chosen at random, and the replace handler
            // keeps dump from throwing on invalid UTF-8.
            bodies.push_back(mutated.dump(-1, ' ', rng() % 2 == 0, json::error_handler_t::replace));
        }
        // The real session everywhere but in a log-off, which would end it.
        const std::string own = std::to_string(resource == "logout" ? 1 : sid);
        // Deep nesting, a number that overflows a double, a session id beyond int64, and embedded
        // NUL and DEL characters.
        bodies.push_back(std::string(20, '[') + std::string(20, ']'));
        bodies.push_back("{\"sessionid\":" + own + ",\"name\":\"ORDERS\",\"params\":\"\",\"ver\":1e400}");
        bodies.push_back("{\"sessionid\":99999999999999999999999,\"name\":\"ORDERS\"}");
        bodies.push_back("{\"sessionid\":" + own + ",\"name\":\"ORD\\u0000ERS\",\"params\":\"\\u007f|\",\"ver\":0}");
        for (const auto& b : bodies) {
            Reply r = client.post(resource, b);
            ++requests;
            // Status 0 would mean the server gave no answer at all.
            ASSERT_NE(r.status, 0) << "no answer to " << b;
            EXPECT_TRUE(r.status == 200 || r.status == 404 || r.status == 405 || r.status == 413) << r.status;
            if (r.status == 500) ADD_FAILURE() << "internal error for " << b << ": " << r.body;
            // The server's error form begins with {"error":"( followed by a code.
            bool error = r.body.rfind("{\"error\":\"(", 0) == 0;
            if (!textAnswers.count(resource) || error) {
                EXPECT_FALSE(parse(r.body).is_discarded()) << b << " -> " << r.body;
            }
            // An error member anywhere else must also be in that leading form.
            if (r.body.find("\"error\":\"") != std::string::npos) {
                EXPECT_TRUE(error) << r.body;
            }
        }
    }
    EXPECT_GT(requests, 1000);
    // Still serving, and the session survived the noise.
    EXPECT_EQ(client.post("ver", json{{"sessionid", sid}, {"version", "1.0.0.1"}}).body, "1");
    EXPECT_GT(client.login("TRADER1"), 0);
    server->stop();
}
