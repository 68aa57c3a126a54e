// The yields of a packet's entries against the exchange simulator: what is kept, the parts a
// long list is sent in, and answers the server should not give.

#include "net/calc_yield_client.h"
#include "net/user.h"
#include "ravosim/server.h"
#include "support/session_fixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a buy entry on the BNDS board with settlement code T0 unless another is given. Idx is the
// entry's place in the packet, and the tests follow entries by it.
TYieldItem Item(int32_t idx, const char* security, int64_t price, const char* settleCode = "T0") {
    TYieldItem item;
    item.Idx = idx;
    item.Security = QString::fromLatin1(security);
    item.Board = QStringLiteral("BNDS");
    item.BuySell = QLatin1Char('B');
    item.Price = price;
    item.SettleCode = QString::fromLatin1(settleCode);
    return item;
}

// Reduces a list to its indexes, so a test can compare which entries stayed and in what order.
std::vector<int32_t> Indexes(const TYieldList& list) {
    std::vector<int32_t> out;
    for (const TYieldItem& item : list) out.push_back(item.Idx);
    return out;
}

// Each test first logs on as TRADER1 against the simulator, so Run has a live session id to pass.
class CalcYield : public TSessionTest {
protected:
    void SetUp() override {
        TSessionTest::SetUp();
        ASSERT_TRUE(LogOn("TRADER1"));
    }
    // Each call uses a fresh client, and progress may be empty. CalcYields rewrites the list in
    // place.
    TCalcYieldOutcome Run(TYieldList& list, const std::function<void(std::size_t, std::size_t)>& progress = {}) {
        TCalcYieldClient client;
        return CalcYields(client, User->SessionId(), list, progress);
    }
};

// The simulator yields for entries 0 and 2 only. Entry 1 is removed from the list rather than kept
// without a yield.
TEST_F(CalcYield, TwoBondsKeepTheirPlaceAndTheShareBetweenThemGoes) {
    TYieldList list = {Item(0, "UA4000900011", 98540), Item(1, "BRST", 123450), Item(2, "BRSTB1", 100250, "T2")};
    const TCalcYieldOutcome outcome = Run(list);
    ASSERT_TRUE(outcome.Ok) << outcome.Failure.toStdString();
    EXPECT_TRUE(outcome.Error.isEmpty());
    EXPECT_TRUE(outcome.Failure.isEmpty());
    // The server answers last first; the list keeps the packet's order.
    ASSERT_EQ(Indexes(list), (std::vector<int32_t>{0, 2}));
    for (const TYieldItem& item : list) {
        EXPECT_TRUE(item.HasYield);
        EXPECT_GT(item.Yield, 1.0) << item.Security.toStdString();
        EXPECT_LT(item.Yield, 30.0) << item.Security.toStdString();
    }
    // After the removal, list[1] is the packet's entry 2, and its fields that were not part of the
    // answer come back as they were.
    EXPECT_EQ(list[1].Board, "BNDS") << "what was not sent stays";
    EXPECT_EQ(list[1].Price, 100250);
}

TEST_F(CalcYield, ALongListGoesInPartsTheServerTakes) {
    TYieldList list;
    // The entries alternate between two securities with prices rising from 95000 to 96200, so
    // every entry differs.
    for (int32_t i = 0; i < 1201; ++i) list.push_back(Item(i, i % 2 ? "UA4000900037" : "UA4000900011", 95000 + i));
    std::vector<std::size_t> done;
    const TCalcYieldOutcome outcome = Run(list, [&](std::size_t n, std::size_t total) {
        EXPECT_EQ(total, 1201u);
        done.push_back(n);
    });
    ASSERT_TRUE(outcome.Ok) << outcome.Error.toStdString();
    // The list goes in parts of 500. Progress reports the running count after each part (500,
    // 1000, then 1201) with the total 1201 each time.
    EXPECT_EQ(done, (std::vector<std::size_t>{500, 1000, 1201}));
    ASSERT_EQ(list.size(), 1201u);
    // Idx order holds across the parts, so the answers were merged back into their own entries.
    for (int32_t i = 0; i < 1201; ++i) EXPECT_EQ(list[static_cast<size_t>(i)].Idx, i);
    // Each item got its own answer: a higher price is a lower yield.
    EXPECT_GT(list[0].Yield, list[1200].Yield);
}

// Each case gives one crafted body as the next batchcalc answer, then checks what is kept and the
// error text.
TEST_F(CalcYield, AnswersTheServerShouldNotGive) {
    const QString invalid = "CalcYieldClient.Execute error: Invalid format of the response JSON data";
    struct TCase {
        const char* What;
        std::string Body;
        std::vector<int32_t> Kept;  // empty: nothing can be shown
        QString Error;
    };
    const TCase cases[] = {
        {"an unknown index is ignored, a yield that is no number dropped",
         R"({"items":[{"idx":99,"yield":5.5},{"idx":1,"yield":7.25},{"idx":0,"yield":"8.1"},{"idx":2,"yield":null}]})",
         {1},
         ""},
        {"no items", R"({"items":[]})", {}, ""},
        {"no list of items", R"({"records":[]})", {}, invalid},
        {"broken JSON", R"({"items":[{"idx":0,)", {}, invalid},
        {"blanks only", "  \r\n", {}, "CalcYieldClient.Execute error: Empty response on yield calculation request."},
        // The pipeline itself refuses an empty answer.
        {"an empty answer", "", {}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Faults are cleared per case so that nothing left from an earlier case can answer this
        // request.
        server->clearFaults();
        ravo::sim::Fault reply;
        reply.kind = ravo::sim::FaultKind::Reply;
        reply.resource = "batchcalc";
        reply.count = 1;
        reply.body = c.Body;
        server->addFault(reply);
        TYieldList list = {Item(0, "UA4000900011", 98540), Item(1, "BRSTB1", 100250), Item(2, "UA4000900037", 96820)};
        const TCalcYieldOutcome outcome = Run(list);
        // Ok is true exactly when some entry kept a yield. The empty items list is therefore not
        // Ok, yet it carries no error.
        EXPECT_EQ(outcome.Ok, !c.Kept.empty());
        EXPECT_EQ(outcome.Error, c.Error);
        if (c.Kept.empty()) {
            // When nothing is kept, the outcome carries this fixed Failure text whatever the Error
            // was.
            EXPECT_EQ(outcome.Failure, "Для жодної позиції пакету дохідність не розраховується.");
            EXPECT_EQ(Indexes(list), (std::vector<int32_t>{0, 1, 2})) << "a failure leaves the list as it was";
            EXPECT_FALSE(list[0].HasYield);
        } else {
            EXPECT_EQ(Indexes(list), c.Kept);
            // In the keeping case only idx 1 survives: idx 99 is unknown and the string and null
            // yields are dropped. So list[0] is packet entry 1 with 7.25.
            EXPECT_DOUBLE_EQ(list[0].Yield, 7.25);
        }
    }
    // The invalid-format error is also written to the log, not only returned.
    EXPECT_TRUE(LogText().contains("CalcYieldClient.Execute error: Invalid format of the response JSON data"));
}

// The 600 entries make two parts. Progress runs after the first part and arms a one-time error500
// on batchcalc, so the second request fails.
TEST_F(CalcYield, AFailedSecondPartFailsTheWholeAndLeavesTheListAsItWas) {
    TYieldList list;
    for (int32_t i = 0; i < 600; ++i) list.push_back(Item(i, "UA4000900011", 98540));
    const TCalcYieldOutcome outcome = Run(list, [&](std::size_t, std::size_t) {
        server->addFault(ravo::sim::parseFault("kind=error500,resource=batchcalc,count=1"));
    });
    EXPECT_FALSE(outcome.Ok);
    EXPECT_TRUE(outcome.Error.isEmpty()) << "a refused request is the pipeline's to log";
    EXPECT_FALSE(outcome.Failure.isEmpty());
    ASSERT_EQ(list.size(), 600u);
    // The outcome is all or nothing: even the entries the first part answered lose their yields.
    EXPECT_FALSE(list[0].HasYield) << "the first part's yields are not kept";
}

}  // namespace
