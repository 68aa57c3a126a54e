// The settlement currencies as the simulator lists them.

#include "data/security_currency.h"
#include "support/session_fixture.h"

#include "ravosim/server.h"

namespace {
using SecCurrencySession = TSessionTest;
}  // namespace

// After logging on, the object is created and initialised. Code UA4000900029 reads as USD. The
// code BRST, an unknown code and the empty code all fall back to UAH.
TEST_F(SecCurrencySession, FetchedOnceAndUahForAnUnlistedSecurity) {
    ASSERT_TRUE(LogOn("TRADER1"));
    {
        auto currencies = ObjectFactory().CreateObject<TSecurityCurrency>();
        // Creating the object sets the global SecurityCurrencyMap. The closing brace of this block
        // destroys the object, and the map pointer is then expected back at null.
        EXPECT_EQ(SecurityCurrencyMap, currencies.get()) << "the cache completes trade rows through it";
        currencies->Init();
        EXPECT_EQ(currencies->Count(), 12);
        EXPECT_EQ(currencies->CurrencyOf("UA4000900029"), "USD");
        EXPECT_EQ(currencies->CurrencyOf("BRST"), "UAH");
        EXPECT_EQ(currencies->CurrencyOf("NOSUCH"), "UAH");
        EXPECT_EQ(currencies->CurrencyOf(""), "UAH");
    }
    EXPECT_EQ(SecurityCurrencyMap, nullptr);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    // The session log records the request for the seccurr resource.
    EXPECT_TRUE(LogText().contains("<< Resource: \"seccurr\""));
}

// A simulated HTTP 500 on the seccurr resource makes Init leave the map empty. Even a security
// listed in the first test then reads as UAH.
TEST_F(SecCurrencySession, AFailedFetchLeavesEverySecurityInUah) {
    ASSERT_TRUE(LogOn("TRADER1"));
    ravo::sim::Fault fault;
    fault.kind = ravo::sim::FaultKind::Http500;
    fault.resource = "seccurr";
    server->addFault(fault);
    auto currencies = ObjectFactory().CreateObject<TSecurityCurrency>();
    currencies->Init();
    EXPECT_EQ(currencies->Count(), 0);
    EXPECT_EQ(currencies->CurrencyOf("UA4000900029"), "UAH");
}
