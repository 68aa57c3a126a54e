// The program's control channel: commands on standard input drive the market of a server that
// runs in its own process, and the program ends when the controlling side goes away.
#include "sim_client.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace simtest;

TEST(SimControl, CommandsSetStepAndReportTheMarket) {
    auto server = startServer();
    ravo::sim::Exchange& ex = server->exchange();
    auto actions = [&] { return parse(ravo::sim::controlCommand(ex, "stats")).value("actions", int64_t{-1}); };
    const int64_t before = actions();
    ASSERT_GE(before, 0);
    EXPECT_EQ(ravo::sim::controlCommand(ex, "step 30"), "ok");
    EXPECT_EQ(actions(), before + 30);
    EXPECT_EQ(ravo::sim::controlCommand(ex, " activity 12.5 "), "ok");
    EXPECT_EQ(ravo::sim::controlCommand(ex, "activity 0"), "ok");
    for (const char* bad :
         {"activity", "activity -1", "activity 5x", "step", "step -3", "step 2.5", "stats now", "", "halt"})
        EXPECT_EQ(ravo::sim::controlCommand(ex, bad).rfind("error: ", 0), 0u) << '"' << bad << '"';
    EXPECT_EQ(actions(), before + 30);
}

TEST(SimControl, ProgramAnnouncesItsAddressAndEndsWithItsInput) {
    QProcess sim;
    sim.start(RAVO_SIM_PROGRAM,
              {"--control", "--quiet", "--listen", "127.0.0.1:0", "--activity", "0", "--fill-orders", "3"});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(sim.waitForReadyRead(30000)) << sim.readAllStandardError().toStdString();
    const std::string root = sim.readLine().trimmed().toStdString();
    ASSERT_EQ(root.rfind("http://127.0.0.1:", 0), 0u) << root;
    Client client(root);
    const int64_t sid = client.login("TRADER1");
    auto reply =
        client.post("table", nlohmann::json{{"sessionid", sid}, {"name", "ORDERS"}, {"params", ""}, {"ver", 0}});
    EXPECT_EQ(reply.status, 200);

    sim.write("stats\n");
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    EXPECT_EQ(parse(sim.readLine().toStdString()).value("sessions", -1), 1);
    // The controlling side goes away: the server stops by itself.
    sim.closeWriteChannel();
    EXPECT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(SimControl, ProgramRefusesAFillItCannotMake) {
    QProcess sim;
    sim.start(RAVO_SIM_PROGRAM,
              {"--control", "--quiet", "--listen", "127.0.0.1:0", "--fill-orders", "1", "--fill-user", "NOBODY"});
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_NE(sim.exitCode(), 0);
    EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());  // no address: nothing serves
    EXPECT_TRUE(sim.readAllStandardError().contains("NOBODY"));
}
