// The program's control channel: commands on standard input drive the market of a server that
// runs in its own process, and the program ends when the controlling side goes away.
#include "sim_client.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <thread>

using namespace simtest;

// Drives a simulated exchange through the text commands of ravo::sim::controlCommand and through a
// separately started simulator program, and checks what the market reports back. Commands answer
// "ok", a line starting with "error: ", or JSON stats, so counters are read back through "stats"
// or Exchange::stats and compared with what a command should have done. The unsettled-trade tests
// run a steady rate of changes, or fixed steps on two servers of one seed, and feed each user's
// versioned table answers into a CachedTable. The QProcess tests read the root URL from the
// program's first output line, send commands on its input, and expect it to exit once input closes
// or a fill is refused.
TEST(SimControl, CommandsSetStepAndReportTheMarket) {
    auto server = startServer();
    ravo::sim::Exchange& ex = server->exchange();
    // Each call re-reads "stats". A missing "actions" member gives -1, so the ASSERT_GE below also
    // catches an absent counter.
    auto actions = [&] { return parse(ravo::sim::controlCommand(ex, "stats")).value("actions", int64_t{-1}); };
    const int64_t before = actions();
    ASSERT_GE(before, 0);
    // "step 30" must advance exactly 30 actions, which the next line checks against the count
    // taken before.
    EXPECT_EQ(ravo::sim::controlCommand(ex, "step 30"), "ok");
    EXPECT_EQ(actions(), before + 30);
    // Blanks around the command and a fractional rate are accepted, and so is zero for both rates;
    // the next loop shows that negatives are refused.
    EXPECT_EQ(ravo::sim::controlCommand(ex, " activity 12.5 "), "ok");
    EXPECT_EQ(ravo::sim::controlCommand(ex, "activity 0"), "ok");
    EXPECT_EQ(ravo::sim::controlCommand(ex, "ustrades 0"), "ok");
    // Each of these must answer with the "error: " prefix: missing or negative arguments, a
    // fractional step count, trailing words, an empty line and an unknown command. rfind(prefix,
    // 0) == 0 is a prefix test.
    for (const char* bad : {"activity", "activity -1", "activity 5x", "step", "step -3", "step 2.5", "stats now", "",
                            "halt", "ustrades", "ustrades -1", "ustrades 5x"})
        EXPECT_EQ(ravo::sim::controlCommand(ex, bad).rfind("error: ", 0), 0u) << '"' << bad << '"';
    // The answer to an unknown command includes the usage, which names the ustrades form.
    EXPECT_NE(ravo::sim::controlCommand(ex, "halt").find("ustrades N"), std::string::npos);
    // None of the refused commands moved the market, so the count is still before + 30.
    EXPECT_EQ(actions(), before + 30);
}

TEST(SimControl, UsTradesRateChangesRowsAboutNASecondUntilZero) {
    ravo::sim::ServerOptions o;
    // The fill gives the background changes 100 unsettled trades to work on.
    o.fill.usTrades = 100;
    auto server = startServer(o);
    ravo::sim::Exchange& ex = server->exchange();
    auto changes = [&] { return ex.stats().usTradeChanges; };
    EXPECT_EQ(changes(), 0u);  // the fill itself is no change
    ASSERT_EQ(ravo::sim::controlCommand(ex, "ustrades 200"), "ok");
    const auto start = std::chrono::steady_clock::now();
    const uint64_t first = changes();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const uint64_t made = changes() - first;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At 200 changes a second, about 1.5 s should give about 300 changes. The bounds allow a
    // factor of three either way, e.g. 100 to 900 for seconds = 1.5, to absorb scheduling jitter.
    EXPECT_GT(made, 200 * seconds / 3) << seconds;
    EXPECT_LT(made, 200 * seconds * 3) << seconds;
    // The stats command reports the same counter that Exchange::stats holds.
    EXPECT_EQ(parse(ravo::sim::controlCommand(ex, "stats")).value("usTradeChanges", uint64_t{0}), changes());

    ASSERT_EQ(ravo::sim::controlCommand(ex, "ustrades 0"), "ok");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a batch under way ends
    const uint64_t stopped = changes();
    // A further 400 ms without a single change shows that rate 0 stops the background changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(changes(), stopped);
}

namespace {

// One user's session on a server together with that user's cache of USTRADES. The members are
// built in declaration order, so client exists before sid logs in, and schema exists before cache
// takes its table.
struct UsView {
    ravo::sim::Server& server;
    Client client;
    int64_t sid;
    Schema schema;
    CachedTable cache;
    UsView(ravo::sim::Server& s, const char* user)
        : server(s), client(s.rootUrl()), sid(client.login(user)),
          schema(parse(client.post("metadata", nlohmann::json{{"sessionid", sid}}).body)),
          cache(schema.table("USTRADES")) {}
    // Asks for USTRADES rows newer than ver; ver 0 returns the whole view.
    nlohmann::json since(int64_t ver) {
        return parse(
            client.post("table", nlohmann::json{{"sessionid", sid}, {"name", "USTRADES"}, {"params", ""}, {"ver", ver}})
                .body);
    }
    // Decodes a record string by the served description and returns the named field's value.
    std::string field(const std::string& record, const char* name) const {
        return schema.named("USTRADES", record)[name];
    }
};

}  // namespace

// Changes reach a terminal as single rows, and what it holds in the end is the market a server
// of the same seed shows to a terminal that reads it only then.
TEST(SimControl, UsTradeChangesArriveRowByRow) {
    ravo::sim::ServerOptions o;
    o.fill.usTrades = 300;
    o.exchange.seed = 5;
    // Both servers get the same options and seed 5. Only the watched one is read during the
    // rounds, so the unwatched one shows what the same changes produce without any reader.
    auto watched = startServer(o), unwatched = startServer(o);
    UsView mine(*watched, "TRADER1"), theirs(*watched, "TRADER2");
    std::string why;
    // The full read sets each cache's version, which later serves as the baseline for incremental
    // requests.
    for (UsView* v : {&mine, &theirs}) ASSERT_TRUE(v->cache.apply(v->since(0), &why)) << why;
    const std::size_t whole = mine.cache.rows().size();
    int movedOff = 0, flipped = 0;
    // 20 rounds of 25 changes make the 500 changes checked below.
    for (int round = 0; round < 20; ++round) {
        watched->exchange().stepUsTrades(25);
        unwatched->exchange().stepUsTrades(25);
        for (UsView* v : {&mine, &theirs}) {
            // Asking from the cache's own version returns only the rows changed since then.
            const nlohmann::json answer = v->since(v->cache.version());
            ASSERT_FALSE(answer["records"].empty());
            EXPECT_LE(answer["records"].size(), 25u);  // the changed rows, never the whole view again
            for (const auto& r : answer["records"]) {
                // A missing "f" defaults to true and so fails as well: every record must carry f
                // false.
                ASSERT_FALSE(r.value("f", true)) << "a clear";
                const std::string record = r["r"];
                const std::string no = v->field(record, "TRADENO");
                // The incoming row is compared with the cached row of the same TRADENO before it
                // is applied. A settle date that compares greater as a string counts as moved off,
                // and a different status counts as flipped.
                for (const auto& [key, row] : v->cache.rows()) {
                    if (row.at(v->schema.index("USTRADES", "TRADENO")) != no) continue;
                    const std::string was = row.at(v->schema.index("USTRADES", "SETTLEDATE"));
                    movedOff += v->field(record, "SETTLEDATE") > was;
                    flipped += v->field(record, "STATUS") != row.at(v->schema.index("USTRADES", "STATUS"));
                }
            }
            // The apply comes after the comparison, so the cache still held the old rows during
            // it.
            ASSERT_TRUE(v->cache.apply(answer, &why)) << why;
        }
    }
    EXPECT_GT(movedOff, 0);
    EXPECT_GT(flipped, 0);
    EXPECT_GT(mine.cache.rows().size(), whole);  // now and then a new trade
    // 20 rounds × 25 steps on the watched server.
    EXPECT_EQ(watched->exchange().stats().usTradeChanges, 500u);

    // Fresh sessions read the unwatched server once, at version 0.
    UsView lateMine(*unwatched, "TRADER1"), lateTheirs(*unwatched, "TRADER2");
    for (UsView* v : {&lateMine, &lateTheirs}) ASSERT_TRUE(v->cache.apply(v->since(0), &why)) << why;
    // Equal caches for each user show that the incremental answers built the same market as one
    // full read.
    EXPECT_EQ(mine.cache.rows(), lateMine.cache.rows());
    EXPECT_EQ(theirs.cache.rows(), lateTheirs.cache.rows());
}

TEST(SimControl, ProgramAnnouncesItsAddressAndEndsWithItsInput) {
    QProcess sim;
    // Port 0 leaves the choice of port to the system, and the program announces the URL it got.
    // Activity 0 keeps random changes from moving the market, and the fills add 3 orders and 4
    // unsettled trades.
    sim.start(RAVO_SIM_PROGRAM, {"--control", "--quiet", "--listen", "127.0.0.1:0", "--activity", "0", "--fill-orders",
                                 "3", "--fill-ustrades", "4"});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(sim.waitForReadyRead(30000)) << sim.readAllStandardError().toStdString();
    // The first output line is the root URL.
    const std::string root = sim.readLine().trimmed().toStdString();
    ASSERT_EQ(root.rfind("http://127.0.0.1:", 0), 0u) << root;
    Client client(root);
    const int64_t sid = client.login("TRADER1");
    auto reply =
        client.post("table", nlohmann::json{{"sessionid", sid}, {"name", "ORDERS"}, {"params", ""}, {"ver", 0}});
    EXPECT_EQ(reply.status, 200);
    reply = client.post("table", nlohmann::json{{"sessionid", sid}, {"name", "USTRADES"}, {"params", ""}, {"ver", 0}});
    EXPECT_EQ(parse(reply.body)["records"].size(), 3u + 4u);  // the scenario's and the fill's

    // Each command line gets one answer line on standard output.
    sim.write("ustrades 20\n");
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    EXPECT_EQ(sim.readLine().trimmed().toStdString(), "ok");
    sim.write("stats\n");
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    // Exactly the one session from the login above.
    EXPECT_EQ(parse(sim.readLine().toStdString()).value("sessions", -1), 1);
    // The controlling side goes away: the server stops by itself.
    sim.closeWriteChannel();
    EXPECT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(SimControl, ProgramRefusesAFillItCannotMake) {
    QProcess sim;
    // The fill names a user that cannot be filled, so the program must fail before it serves.
    sim.start(RAVO_SIM_PROGRAM,
              {"--control", "--quiet", "--listen", "127.0.0.1:0", "--fill-orders", "1", "--fill-user", "NOBODY"});
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_NE(sim.exitCode(), 0);
    EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());  // no address: nothing serves
    EXPECT_TRUE(sim.readAllStandardError().contains("NOBODY"));
}
