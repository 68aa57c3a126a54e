// A log-on that fails after the server granted the session leaves nothing behind; a log-off or
// exit asked for in the middle of a load or a writer's step waits for it.

#include "app/builder.h"
#include "cache/cache_data.h"
#include "core/ui_facade.h"
#include "core/user_mutex.h"
#include "data/lookup_manager.h"
#include "data/trade_data.h"
#include "logon_fixture.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "ravosim/exchange.h"
#include "trading/ecp_client.h"
#include "trading/trans_log.h"

#include <stdexcept>

namespace {

class LogonRecovery : public TLogonTest {
protected:
    void TearDown() override {
        Builder().StepHook = nullptr;
        if (CacheData && CacheData->Writer()) CacheData->Writer()->TestHook = nullptr;
        TLogonTest::TearDown();
    }
    // Nothing of the failed log-on is left: no session on either side, no services, no lock.
    void ExpectClean(const char* step) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(User->IsLogged());
        EXPECT_EQ(TradeData, nullptr);
        EXPECT_EQ(CacheData, nullptr);
        EXPECT_EQ(MetaData, nullptr);
        EXPECT_EQ(TransLog, nullptr);
        EXPECT_EQ(LookupManager, nullptr);
        EXPECT_FALSE(EcpClient && EcpClient->HasContext());
        EXPECT_FALSE(UserMutex().Held());
        EXPECT_EQ(server->exchange().stats().sessions, 0u);
    }
};

}  // namespace

TEST_F(LogonRecovery, AFailureAfterTheSessionWasGrantedLogsOffAndTheNextLogOnWorks) {
    const char* steps[] = {"LogonServices", "SelectBoards", "MetaData",   "CacheData",
                           "TradeData",     "TransLog",     "Classifier", "WorkMode"};
    for (const char* step : steps) {
        Builder().StepHook = [step](const QString& name) {
            if (name == QLatin1String(step)) throw std::runtime_error("the service could not be made");
        };
        messages.Messages.clear();
        EXPECT_FALSE(LogOn()) << step;
        EXPECT_TRUE(messages.Texts().contains("the service could not be made")) << step;
        ExpectClean(step);
    }
    Builder().StepHook = nullptr;
    messages.Messages.clear();
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(messages.Texts().contains("User is logged."));
}

TEST_F(LogonRecovery, DataServicesRefusedByTheServerLogOffCleanly) {
    // The server fails the metadata, the securities or a table of the initial load: the data
    // services are not made, and a load that could not finish says which table it was.
    const std::pair<const char*, const char*> cases[] = {
        {"metadata", nullptr}, {"securities", "SECURITIES"}, {"table", "BOARDS"}};
    for (const auto& [resource, table] : cases) {
        ravo::sim::Fault fault;
        fault.kind = ravo::sim::FaultKind::Http500;
        fault.resource = resource;
        fault.body = "out of order";
        // From the data services on: the board selection reads tables too.
        Builder().StepHook = [&, fault](const QString& step) {
            if (step == QLatin1String("MetaData")) server->addFault(fault);
        };
        messages.Messages.clear();
        EXPECT_FALSE(LogOn()) << resource;
        ExpectClean(resource);
        if (table) {
            EXPECT_TRUE(messages.Texts().join('\n').contains(QStringLiteral("Table \"%1\"").arg(table)))
                << messages.Texts().join('\n').toStdString();
        }
        server->clearFaults();
    }
    Builder().StepHook = nullptr;
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
}

TEST_F(LogonRecovery, AnExitAskedForDuringTheLoadHappensAfterIt) {
    bool askedDuringLoad = false;
    Builder().StepHook = [&](const QString& name) {
        if (name == QLatin1String("Classifier")) {
            // As the alert monitor's last tick would, from a nested event loop.
            UIFacade->Execute(TUIFacade::uiExit);
            askedDuringLoad = TradeData != nullptr;
        }
    };
    EXPECT_TRUE(LogOn()) << "the log-on runs to its end";
    EXPECT_TRUE(askedDuringLoad);
    EXPECT_NE(TradeData, nullptr);
    Run(200);
    EXPECT_EQ(TradeData, nullptr) << "then the exit frees the services";
    EXPECT_FALSE(User->IsLogged());
}
