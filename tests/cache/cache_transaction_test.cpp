/*
 * Tests a scope guard over the writer connection's transaction. Leaving the scope without Commit,
 * whether by a throw or by falling out, must roll back and leave no transaction open. A second
 * Commit must not end a transaction that someone else opened later on the same connection. Work on
 * the writer's query goes through writer->Run, while Committed reads through another connection,
 * so it sees only rows that reached a commit.
 */
#include "cache/cache_queries.h"
#include "cache/cache_workers.h"
#include "cache_fixture.h"
#include "core/exception.h"

namespace {

// A table of numbers; everything touching the writer's connection runs on the writer's thread.
class TransactionScope : public TCacheTest {
protected:
    // Creates the table in a transaction of its own and commits it, so Committed's reader finds
    // the table present and empty.
    void SetUp() override {
        TCacheTest::SetUp();
        writer = CacheData->Writer();
        writer->Run([&] {
            TQueryItem& q = writer->SyncQuery();
            q.Transaction().StartTransaction();
            q.SetSQL("CREATE TABLE SCOPED (N INTEGER)");
            q.Execute();
            q.Transaction().Commit();
        });
    }
    // Writer's thread only.
    void Insert(int n) {
        // Starts no transaction itself: the caller's scope or connection decides whether the row
        // is ever committed.
        TQueryItem& q = writer->SyncQuery();
        q.SetSQL("INSERT INTO SCOPED (N) VALUES (:N)");
        q.SetParam("N", n);
        q.Execute();
    }
    // As another connection sees them: what was committed.
    QStringList Committed() { return Rows("SELECT N FROM SCOPED ORDER BY N"); }

    TCacheWriter* writer = nullptr;
};

}  // namespace

TEST_F(TransactionScope, LeftWithoutCommitItRollsBack) {
    const struct {
        const char* how;
        bool raise;
    } cases[] = {{"by an exception", true}, {"by a return", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        bool open = true;
        auto work = [&] {
            {
                TTransactionScope transaction(writer->SyncQuery().Transaction());
                Insert(1);
                if (c.raise) throw Exception(QStringLiteral("stop"));
            }
            open = writer->SyncQuery().Transaction().InTransaction();
        };
        // In the exception case the check after the scope is skipped by the throw, so a second Run
        // reads the connection's state once the first has failed.
        if (c.raise) {
            EXPECT_THROW(writer->Run(work), Exception);
            writer->Run([&] { open = writer->SyncQuery().Transaction().InTransaction(); });
        } else {
            writer->Run(work);
        }
        EXPECT_FALSE(open) << "the connection was left in the scope's transaction";
        EXPECT_EQ(Committed(), QStringList());
    }
}

// The first Commit ends the scope's transaction. The second comes after db.StartTransaction and
// must do nothing, so the later transaction is still open when the scope ends.
TEST_F(TransactionScope, ItCommitsOnceAndLeavesALaterTransactionAlone) {
    bool laterOpen = false;
    writer->Run([&] {
        TCacheConnection& db = writer->SyncQuery().Transaction();
        {
            TTransactionScope transaction(db);
            Insert(1);
            transaction.Commit();
            // Another user of the connection opens its own transaction before the scope ends.
            db.StartTransaction();
            Insert(2);
            transaction.Commit();
        }
        laterOpen = db.InTransaction();
        // Rolled back by hand so row 2 never commits, leaving only "1" for Committed.
        db.Rollback();
    });
    EXPECT_TRUE(laterOpen) << "the scope ended a transaction that was not its own";
    EXPECT_EQ(Committed(), QStringList{"1"});
}
