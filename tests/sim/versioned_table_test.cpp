// Versions, clears and the empty marker of one versioned table.
#include "versioned_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace ravo::sim;

namespace {

// One answer in plain form: each record's text with its version, in the order answered, plus the
// index of the record flagged as clearing, or -1 when no record was flagged.
struct Answer {
    std::vector<std::pair<std::string, int32_t>> records;
    int clear = -1;
};

// Asks the table for everything newer than `since` and copies the result into an Answer. If
// several records carried the clear flag, the index of the last one is kept.
Answer ask(const VersionedTable& t, int32_t since) {
    std::vector<TableRecord> out;
    t.answer(since, out);
    Answer a;
    for (std::size_t i = 0; i < out.size(); ++i) {
        a.records.emplace_back(std::string(out[i].record), out[i].version);
        if (out[i].clear) a.clear = static_cast<int>(i);
    }
    return a;
}

}  // namespace

TEST(SimVersionedTable, NewerRowsOnlyAndAClearForThoseWhoHoldNothing) {
    VersionCounter c;
    VersionedTable t;
    t.reset(c);
    t.upsert("a", "A1", c);
    t.upsert("b", "B1", c);
    // The version a holder of A1 and B1 would have.
    int32_t held = t.version();
    t.upsert("a", "A2", c);
    EXPECT_FALSE(t.upsert("b", "B1", c));  // the same row again moves nothing
    Answer inc = ask(t, held);
    // Only A's new row comes back, at held + 1: the unchanged upsert of B took no version.
    EXPECT_EQ(inc.records, (decltype(inc.records){{"A2", held + 1}}));
    EXPECT_EQ(inc.clear, -1);
    // A holder of nothing gets a clear on the first record, then both rows in version order. B1
    // comes first because A was rewritten after it.
    Answer all = ask(t, 0);
    EXPECT_EQ(all.records.size(), 2u);
    EXPECT_EQ(all.clear, 0);
    EXPECT_EQ(all.records.front().first, "B1");  // oldest first
    // A holder of the current version gets no records at all.
    EXPECT_TRUE(ask(t, t.version()).records.empty());
}

TEST(SimVersionedTable, RemovingARowSendsTheWholeTableToOlderHolders) {
    VersionCounter c;
    VersionedTable t;
    t.reset(c);
    t.upsert("a", "A", c);
    t.upsert("b", "B", c);
    int32_t before = t.version();
    t.remove("a", c);
    t.upsert("c", "C", c);
    // The removal sits between `before` and now, so this holder gets the whole table: a clear on
    // record 0, then B and C.
    Answer a = ask(t, before);
    EXPECT_EQ(a.clear, 0);
    EXPECT_EQ(a.records.size(), 2u);
    // Who already saw the removal gets increments again.
    int32_t after = t.version();
    t.upsert("d", "D", c);
    Answer b = ask(t, after);
    EXPECT_EQ(b.records.size(), 1u);
    EXPECT_EQ(b.clear, -1);
}

TEST(SimVersionedTable, AnEmptiedTableIsOneClearingRecordWithANegativeVersion) {
    VersionCounter c;
    VersionedTable t;
    t.reset(c);
    t.upsert("a", "A", c);
    int32_t held = t.version();
    t.remove("a", c);
    Answer a = ask(t, held);
    // With no rows left, the answer is a single record that both clears and carries a negative
    // version.
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_LT(a.records[0].second, 0);
    EXPECT_EQ(a.clear, 0);
    // Removing a key that is gone reports false.
    EXPECT_FALSE(t.remove("a", c));
}

TEST(SimVersionedTable, KeylessTablesResendEverythingWhenARowChanges) {
    VersionCounter c;
    VersionedTable t(true);
    t.reset(c);
    t.upsert("m1", "first", c);
    int32_t held = t.version();
    t.upsert("m2", "second", c);
    EXPECT_EQ(ask(t, held).clear, -1);  // a new row alone is an increment
    held = t.version();
    // In a table built with true, rewriting the existing m1 brings back a clear and both rows, not
    // just m1.
    t.upsert("m1", "first, edited", c);
    Answer a = ask(t, held);
    EXPECT_EQ(a.clear, 0);
    EXPECT_EQ(a.records.size(), 2u);
}

TEST(SimVersionedTable, ReplacingWithTheSameRowsMovesNothing) {
    VersionCounter c;
    VersionedTable t(true);
    t.reset(c);
    EXPECT_TRUE(t.replaceAll({{"S|101", "x"}, {"B|100", "y"}}, c));
    int32_t v = t.version();
    // The same two rows in a different order count as no change: false, and the version stays at
    // v.
    EXPECT_FALSE(t.replaceAll({{"B|100", "y"}, {"S|101", "x"}}, c));
    EXPECT_EQ(t.version(), v);
    // Changing one of the two rows re-sends both after a clear, each with a version above v.
    EXPECT_TRUE(t.replaceAll({{"S|101", "x"}, {"B|100", "z"}}, c));
    Answer a = ask(t, v);
    EXPECT_EQ(a.clear, 0);
    EXPECT_EQ(a.records.size(), 2u);
    for (const auto& r : a.records) EXPECT_GT(r.second, v);
}

// Rows changed over and over, some removed: every answer, from any version held, is what a
// plain list of the rows and their versions gives, also after the table tidied its order.
TEST(SimVersionedTable, ManyChangesAnswerLikeAPlainListOfRows) {
    VersionCounter c;
    VersionedTable t;
    t.reset(c);
    std::map<std::string, std::pair<std::string, int32_t>> model;  // key -> record, version
    std::vector<int32_t> held{t.version()};
    int32_t clearedAt = t.version();
    for (int step = 0; step < 3000; ++step) {
        // step * 7919 % 40 scatters the steps over 40 keys. Step 1 gives k39 (7919 = 40 * 197 +
        // 39), step 2 gives k38.
        const std::string key = "k" + std::to_string(step * 7919 % 40);
        // Every 97th step removes its key if it is present. clearedAt keeps the version of the
        // latest removal.
        if (step % 97 == 0 && model.count(key)) {
            ASSERT_TRUE(t.remove(key, c));
            model.erase(key);
            clearedAt = t.version();
        } else {
            const std::string record = key + "@" + std::to_string(step);
            ASSERT_TRUE(t.upsert(key, record, c));
            model[key] = {record, t.version()};
        }
        if (step % 50 == 0) held.push_back(t.version());
    }
    ASSERT_EQ(t.size(), model.size());
    for (int32_t since : held) {
        std::vector<std::pair<std::string, int32_t>> expected;
        for (const auto& [key, row] : model)
            if (since < clearedAt || row.second > since) expected.push_back(row);
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        Answer a = ask(t, since);
        EXPECT_EQ(a.records, expected) << since;
        EXPECT_EQ(a.clear, since < clearedAt ? 0 : -1) << since;
    }
}
