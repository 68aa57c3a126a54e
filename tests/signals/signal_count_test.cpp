/*
 * Checks TSignalCount, which keeps a signal's total, fresh and urgent numbers across calls. Each
 * result is compared with fixed numbers and with Reference, which selects the signal's statement
 * whole and applies the seen keys. One count object lives through all steps of a case, so each
 * step tests what it carries over from the step before. The changes run on the main thread, while
 * Count, MarkSeen and the seen lookup run on the cache reader through OnReader. Each step also
 * checks whether the count reread the table whole rather than only the rows above its stamp.
 */
#include "signals/signal_count.h"
#include "signals/signals.h"

#include "cache/cache_data.h"
#include "cache/cache_workers.h"
#include "signal_cache_fixture.h"

#include <functional>

namespace {
struct TNumbers {
    int total = 0, fresh = 0, urgent = 0;
    bool operator==(const TNumbers&) const = default;
};
// Prints a failing TNumbers as fresh/total and urgent, for example "2/3 urgent 0".
std::ostream& operator<<(std::ostream& out, const TNumbers& n) {
    return out << n.fresh << "/" << n.total << " urgent " << n.urgent;
}

// The tests read what the work wrote as soon as this returns.
void OnReader(const std::function<void()>& work) { CacheData->Reader()->Run(work); }
}  // namespace

class SignalCount : public TSignalCacheTest {
protected:
    // A step of a case: what changes (on the main thread), then the numbers the count must give
    // and whether it read the table whole.
    struct TStep {
        const char* what;
        std::function<void(SignalCount&, TSignalCount&)> change;
        TNumbers expected;
        bool whole;
    };

    // The signal's statement counted whole, the seen keys applied as the count applies them.
    TNumbers Reference(const TDBBaseSignal& signal, const TSignalCount& count) {
        // Assumes the statement puts the key in the first column and, for signals that count
        // urgent, the urgency in the second. A row is fresh unless its key is in the count's seen
        // set, and it is urgent when that column trims to "U".
        TNumbers n;
        const TSelectedRows rows =
            CacheData->Reader()->Select(signal.SelectSQL(Alias(signal.TableName().toLatin1())), signal.FilterValues());
        for (const QVariantList& row : rows.Rows) {
            ++n.total;
            bool seen = false;
            OnReader([&] { seen = count.Seen().Contains(row[0].toLongLong()); });
            if (seen) continue;
            ++n.fresh;
            if (signal.CountsUrgent() && row[1].toString().trimmed() == "U") ++n.urgent;
        }
        return n;
    }

    void Run(const TDBBaseSignal& signal, const std::vector<TStep>& steps) {
        // Made once per case, so each step sees the state that earlier steps left.
        TSignalCount count(signal.Statement(), {});
        for (const TStep& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(*this, count);
            TSignalCountResult result;
            OnReader([&] { result = count.Count(); });
            const TNumbers got{result.Total, result.Fresh, result.Urgent};
            EXPECT_EQ(got, step.expected);
            EXPECT_EQ(got, Reference(signal, count)) << "the numbers equal the statement counted whole";
            EXPECT_EQ(result.Whole, step.whole);
        }
    }

    static void Seen(TSignalCount& c, qint64 key) {
        OnReader([&] { c.MarkSeen(key); });
    }
    static void AllSeen(TSignalCount& c) {
        OnReader([&] { c.MarkAllSeen(); });
    }
};

// Rows 1, 3 and 4 match, since row 2 is TRADER1's own, so the first count is 3/3 with row 4
// urgent. Marking 6 before it arrives keeps it seen later: after rows 5 to 7 the total is 5 (1, 3,
// 4, 5, 6), fresh is 3 (1, 3, 5) and urgent is 1 (5). After the clear and refill, row 1 is still
// seen from AllSeen, so only row 8 is fresh and urgent, and the count is whole again.
TEST_F(SignalCount, Messages) {
    TBCMessagesSignal signal(QStringLiteral("TRADER1"));
    Message(1, "ADMIN1");
    Message(2, "TRADER1");  // own: never counted
    Message(3, "null");     // no sender: counted
    Message(4, "TRADER2", "U");
    const std::vector<TStep> steps = {
        {"first count reads whole", [](auto&, auto&) {}, {3, 3, 1}, true},
        {"nothing changed", [](auto&, auto&) {}, {3, 3, 1}, false},
        {"urgent seen", [](auto&, auto& c) { Seen(c, 4); }, {3, 2, 0}, false},
        {"own message seen changes nothing", [](auto&, auto& c) { Seen(c, 2); }, {3, 2, 0}, false},
        {"a key not yet arrived", [](auto&, auto& c) { Seen(c, 6); }, {3, 2, 0}, false},
        {"new rows read above the stamp",
         [](SignalCount& t, auto&) {
             t.Message(5, "TRADER2", "U");
             t.Message(6, "TRADER3");  // seen before it came
             t.Message(7, "TRADER1", "U");
         },
         {5, 3, 1},
         false},
        {"all seen", [](auto&, auto& c) { AllSeen(c); }, {5, 0, 0}, false},
        {"an unseen urgent one", [](SignalCount& t, auto&) { t.Message(8, "ADMIN1", "U"); }, {6, 1, 1}, false},
        {"resent whole: emptied and filled with fewer rows under older versions",
         [](SignalCount& t, auto&) {
             t.Clear("BCMESSAGES");
             t.Message(1, "ADMIN1");
             t.Message(8, "ADMIN1", "U");
         },
         {2, 1, 1},
         true},
        {"emptied", [](SignalCount& t, auto&) { t.Clear("BCMESSAGES"); }, {0, 0, 0}, true},
    };
    Run(signal, steps);
}

// Only trades settling on the trade date count, here 7000001 and 7000004. A seen mark survives the
// trade leaving the date and coming back. A trade moving off lowers the total, and one moving on
// adds a fresh row.
TEST_F(SignalCount, UnsettledTradesSettleOnTheTradeDate) {
    TUnsettledTradesSignal signal(kTradeDate);
    UsTrade(1, 7000001, kTradeDate);
    UsTrade(2, 7000002, kTradeDate.addDays(1));
    UsTrade(3, 7000003, kTradeDate.addDays(-1));
    UsTrade(4, 7000004, kTradeDate);
    const std::vector<TStep> steps = {
        {"first", [](auto&, auto&) {}, {2, 2, 0}, true},
        {"one seen", [](auto&, auto& c) { Seen(c, 7000004); }, {2, 1, 0}, false},
        {"a seen trade moved off the date and back",
         [](SignalCount& t, auto&) {
             t.UsTrade(5, 7000004, kTradeDate.addDays(1));
             t.UsTrade(6, 7000004, kTradeDate);
         },
         {2, 1, 0},
         false},
        {"an unseen trade moved off the date",
         [](SignalCount& t, auto&) { t.UsTrade(7, 7000001, kTradeDate.addDays(1)); },
         {1, 0, 0},
         false},
        {"a later trade moved onto the date",
         [](SignalCount& t, auto&) { t.UsTrade(8, 7000002, kTradeDate); },
         {2, 1, 0},
         false},
    };
    Run(signal, steps);
}

TEST_F(SignalCount, KeyedTablesAndAMissingTable) {
    TReceivedReportsSignal reports;
    Report(1, 8000001);
    Report(2, 8000002);
    // Marking 8000001 seen before the first count gives 2 in total and 1 fresh, and that first
    // count is still whole.
    Run(reports, {{"first", [](auto&, auto& c) { Seen(c, 8000001); }, {2, 1, 0}, true},
                  {"a report changed keeps its seen mark",
                   [](SignalCount& t, auto&) { t.Report(3, 8000001); },
                   {2, 1, 0},
                   false}});

    // A table the cache does not hold counts nothing, and is looked at whole each time.
    TSignalStatement none;
    none.Name = QStringLiteral("NEGDEALS");
    none.Params = QStringLiteral("OTHER");
    none.KeyField = QStringLiteral("DEALNO");
    // The fixture never created or registered NEGDEALS|OTHER.
    TSignalCount count(none, {});
    TSignalCountResult result;
    OnReader([&] { result = count.Count(); });
    EXPECT_EQ(TNumbers(result.Total, result.Fresh, result.Urgent), TNumbers{});
    EXPECT_TRUE(result.Whole);
}

// A count cancelled before it runs reports Cancelled. The next count reads the table whole and
// finds all three deals fresh.
TEST_F(SignalCount, CancelledCountReadsWholeNext) {
    TReceivedNegdealsSignal signal;
    for (int i = 1; i <= 3; ++i) Negdeal(i, 100 + i);
    TSignalCount count(signal.Statement(), {});
    TSignalCountResult result;
    count.Cancel = true;
    OnReader([&] { result = count.Count(); });
    EXPECT_TRUE(result.Cancelled);
    count.Cancel = false;
    OnReader([&] { result = count.Count(); });
    EXPECT_FALSE(result.Cancelled);
    EXPECT_TRUE(result.Whole);
    EXPECT_EQ(result.Total, 3);
    EXPECT_EQ(result.Fresh, 3);
}
