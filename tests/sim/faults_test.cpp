// Every kind of injected fault, as the terminal's HTTP client meets it.
#include "sim_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

using namespace simtest;
using nlohmann::json;
using ravo::sim::Fault;
using ravo::sim::FaultKind;
using ravo::sim::parseFault;

namespace {

// Each test gets a fresh server, a client and a TRADER1 session. TearDown drops the client before
// stopping the server.
class SimFaults : public ::testing::Test {
protected:
    void SetUp() override {
        server = startServer();
        client = std::make_unique<Client>(server->rootUrl());
        sid = client->login("TRADER1");
    }
    void TearDown() override {
        client.reset();
        server->stop();
    }
    // The timeout is in milliseconds, so the silence test can give up after 400 ms.
    Reply metadata(long timeoutMs = 5000) {
        return client->post("metadata", json{{"sessionid", sid}}.dump(), timeoutMs);
    }
    std::unique_ptr<ravo::sim::Server> server;
    std::unique_ptr<Client> client;
    int64_t sid = 0;
};

// An empty resource makes the fault hit any resource, as the Http500 test on refresh shows. The
// default count of -1 does not run out, as the repeated drop below shows.
Fault fault(FaultKind kind, const std::string& resource = "", int count = -1) {
    Fault f;
    f.kind = kind;
    f.resource = resource;
    f.count = count;
    return f;
}

}  // namespace

TEST_F(SimFaults, DelayedAnswersAreLateButWhole) {
    Fault f = fault(FaultKind::Delay, "time");
    f.delay = std::chrono::milliseconds(300);
    server->addFault(f);
    auto t0 = std::chrono::steady_clock::now();
    Reply r = client->get("time");
    // The time is measured from before the request, and the body still begins as a normal time
    // answer.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.rfind("{\"1\":", 0), 0u);
}

TEST_F(SimFaults, ADroppedConnectionGivesNoAnswerAtAll) {
    // With count 1, only the first matching request is dropped.
    server->addFault(fault(FaultKind::Drop, "metadata", 1));
    // A fresh connection: on a reused one libcurl quietly retries once, as it would for a
    // connection the server had closed while idle.
    Client fresh(server->rootUrl());
    Reply r = fresh.post("metadata", json{{"sessionid", sid}});
    // Status 0 means there was no HTTP answer. libcurl reports CURLE_GOT_NOTHING for a connection
    // that closed without sending a byte.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.curlCode, CURLE_GOT_NOTHING);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(metadata().status, 200);  // the fault was used up

    server->addFault(fault(FaultKind::Drop, "metadata"));
    EXPECT_EQ(metadata().status, 0);  // the retry is dropped too
}

TEST_F(SimFaults, Http500CarriesItsBody) {
    // No resource is given, so the fault hits refresh.
    Fault f = fault(FaultKind::Http500);
    f.body = "Database is down";
    server->addFault(f);
    Reply r = client->post("refresh", json{{"sessionid", sid}, {"tables", json::array()}});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Database is down");
}

TEST_F(SimFaults, MalformedAnswersAreNotJsonAndNotErrors) {
    server->addFault(fault(FaultKind::Malformed, "table"));
    Reply r = client->post("table", json{{"sessionid", sid}, {"name", "ORDERS"}, {"params", ""}, {"ver", 0}});
    EXPECT_EQ(r.status, 200);
    // The body fails to parse yet has no error member, so a client cannot take it for an error
    // answer.
    EXPECT_TRUE(parse(r.body).is_discarded());
    EXPECT_EQ(r.body.find("\"error\":\""), std::string::npos);
    EXPECT_EQ(metadata().status, 200);  // other resources are untouched
    EXPECT_FALSE(parse(metadata().body).is_discarded());
}

TEST_F(SimFaults, HaltComesFirstWithItsValue) {
    // With count 2 the next two requests are halted whatever their resource, time and then
    // metadata, and the third is normal. Without a value set, the halt carries 1.
    Fault f = fault(FaultKind::Halt, "", 2);
    server->addFault(f);
    EXPECT_EQ(client->get("time").body.rfind("{\"halt\":1,", 0), 0u);
    EXPECT_EQ(metadata().body.rfind("{\"halt\":1,", 0), 0u);
    EXPECT_EQ(client->get("time").body.rfind("{\"1\":", 0), 0u);
    f.halt = 2;
    f.count = 1;
    server->addFault(f);
    EXPECT_EQ(metadata().body.rfind("{\"halt\":2,", 0), 0u);
}

TEST_F(SimFaults, RefusedLogOnsLeaveLiveSessionsAlone) {
    // Log-ons are answered with error 105, while the session already open keeps getting answers.
    server->addFault(fault(FaultKind::RefuseLogon));
    Reply r = client->post("login", json{{"userid", "TRADER2"}, {"password", "demo1"}, {"language", "English"}});
    EXPECT_EQ(r.body.rfind("{\"error\":\"(105) ", 0), 0u);
    EXPECT_EQ(metadata().status, 200);
    server->clearFaults();
    EXPECT_GT(client->login("TRADER2"), 0);
}

TEST_F(SimFaults, SilenceHoldsTheAnswerUntilClearedOrStopped) {
    server->addFault(fault(FaultKind::Silence, "metadata"));
    // Silence never answers, so curl gives up after 400 ms, while other resources still answer.
    Reply r = metadata(400);
    EXPECT_EQ(r.curlCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(client->get("time").status, 200);

    // A request waiting in silence does not keep the server from stopping.
    std::thread waiting([&] {
        Client other(server->rootUrl());
        other.post("metadata", json{{"sessionid", sid}}.dump(), 10000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server->clearFaults();
    EXPECT_EQ(metadata().status, 200);
    waiting.join();
    // Silence on every resource: stop must return within 5 s even though a request is being held.
    server->addFault(fault(FaultKind::Silence));
    std::thread again([&] {
        Client other(server->rootUrl());
        other.get("time", 10000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto t0 = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    again.join();
}

TEST_F(SimFaults, CountRateResourceAndStartDelayChooseTheRequestsHit) {
    // Count 2 on securities: the metadata requests do not use it up, the next two securities calls
    // get 500, and the third gets 200.
    server->addFault(fault(FaultKind::Http500, "securities", 2));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(metadata().status, 200);
    EXPECT_EQ(client->post("securities", json{{"sessionid", sid}}).status, 500);
    EXPECT_EQ(client->post("securities", json{{"sessionid", sid}}).status, 500);
    EXPECT_EQ(client->post("securities", json{{"sessionid", sid}}).status, 200);

    Fault never = fault(FaultKind::Http500);
    // With rate 0 the fault is registered but never fires.
    never.rate = 0;
    server->addFault(never);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(client->get("time").status, 200);

    Fault later = fault(FaultKind::Http500);
    // A start delay of 30 s keeps the fault inactive for the whole test.
    later.after = std::chrono::seconds(30);
    server->addFault(later);
    EXPECT_EQ(client->get("time").status, 200);

    Fault half = fault(FaultKind::Http500, "time");
    // Rate 0.5 over 200 requests should hit about 100; the bounds 50 and 150 leave room for
    // chance.
    half.rate = 0.5;
    server->addFault(half);
    int hits = 0;
    for (int i = 0; i < 200; ++i) hits += client->get("time").status == 500;
    EXPECT_GT(hits, 50);
    EXPECT_LT(hits, 150);
}

TEST(SimFaultOptions, FaultsGivenAtStartAreActive) {
    ravo::sim::ServerOptions o;
    // Settings are comma-separated key=value pairs, and the body may contain spaces.
    o.faults.push_back(parseFault("kind=error500,resource=time,body=Down for maintenance"));
    auto server = startServer(o);
    Client c(server->rootUrl());
    Reply r = c.get("time");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Down for maintenance");
    server->stop();
}

TEST(SimFaultOptions, SettingsAreReadStrictly) {
    // The resource is lowercased ("Table" becomes "table"), ms sets the delay, and after counts
    // seconds.
    Fault f = parseFault("kind=delay,resource=Table,ms=250,rate=0.5,count=3,after=10");
    EXPECT_EQ(f.kind, FaultKind::Delay);
    EXPECT_EQ(f.resource, "table");
    EXPECT_EQ(f.delay, std::chrono::milliseconds(250));
    EXPECT_DOUBLE_EQ(f.rate, 0.5);
    EXPECT_EQ(f.count, 3);
    EXPECT_EQ(f.after, std::chrono::seconds(10));
    EXPECT_EQ(parseFault("kind=halt,value=1").halt, 1);
    for (const char* kind : {"drop", "malformed", "refuse-logon", "silence"})
        EXPECT_NO_THROW(parseFault(std::string("kind=") + kind));
    // All of these throw invalid_argument: an empty string, a missing kind, an unknown kind, a
    // negative delay, a rate above 1, an unknown key, and a key without a value.
    for (const char* bad : {"", "resource=table", "kind=explode", "kind=delay,ms=-5", "kind=delay,rate=2",
                            "kind=drop,color=red", "kind=drop,count"})
        EXPECT_THROW(parseFault(bad), std::invalid_argument) << bad;
}
