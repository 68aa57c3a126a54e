/*
 * Checks when an opened cache is reused across log-ons. CacheReuse prepares TRADER1's folders, the
 * shared metadata and a base log-on. Session opens the cache for a log-on and notes whether DEALS
 * was already registered. It then creates DEALS, optionally stamps its version, and closes the
 * cache again. It returns the earlier version, or -1 when DEALS was absent, so -1 shows that a
 * rebuilt or empty cache was opened. The tests compare those returns across identical, reordered,
 * changed, NoCache and corrupted log-ons.
 */
#include "cache/cache_setup.h"
#include "cache/cache_data.h"
#include "cache_fixture.h"
#include "core/app_folders.h"
#include "core/translator.h"

namespace {

// A user's folders and metadata, without an open cache: each test opens and closes it.
class CacheReuse : public ::testing::Test {
protected:
    // AppFolders is a global raw pointer: the factory's object is released into it and freed with
    // FreeAndNil in TearDown.
    void SetUp() override {
        AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
        AppFolders->SetUser("TRADER1");
        AppFolders->CreateFolders();
        meta = ObjectFactory().CreateObject<TBasicMetaData>();
        meta->LoadText(kCacheMetadata, "meta.json");
        logon.UserID = "TRADER1";
        logon.TradeDate = QDateTime(QDate(2026, 12, 12), QTime(0, 0));
        logon.StartTime = "09:00:00";
        logon.MetaVersion = "20261212000001";
        logon.Version = "1.0.0.1";
        logon.Boards = {"EQBR", "BOND"};
    }
    void TearDown() override {
        // Shuts down in reverse order: cache, then the metadata it was opened with, then the
        // folders holding its files.
        CloseCache();
        meta.reset();
        FreeAndNil(AppFolders);
    }
    // Opens the cache for a log-on, makes sure DEALS exists and returns its version.
    int64_t Session(const TSnapshotLogon& l, bool noCache = false, int64_t stamp = -1) {
        TCacheOpenOptions o;
        o.NoCache = noCache;
        o.Logon = &l;
        o.Meta = meta.get();
        EXPECT_TRUE(OpenCache(o)) << messages.Texts().join('\n').toStdString();
        // Checked before CreateTable, which registers DEALS, so that a fresh cache reports -1 even
        // though DEALS exists afterwards.
        const bool existed = CacheSnapshot->Tables().FindByAlias("DEALS") != nullptr;
        EXPECT_TRUE(CacheData->CreateTable("DEALS", "", "DEALS"));
        // The stamp is written after the version was read, so it shows only at the next Session of
        // a matching log-on.
        if (stamp >= 0) CacheData->SetTableVersion("DEALS", "", static_cast<int32_t>(stamp), "DEALS");
        const int64_t version = existed ? CacheSnapshot->Tables().FindByAlias("DEALS")->Version() : -1;
        CloseCache();
        return version;
    }
    TTempHome home;
    TMessageRecorder messages;
    std::unique_ptr<TBasicMetaData> meta;
    TSnapshotLogon logon;
};

}  // namespace

TEST_F(CacheReuse, SameLogonReusesAnyChangeRebuilds) {
    // The first call stamps 77 but returns -1; the second returns 77 because the same log-on
    // reopened the same cache.
    EXPECT_EQ(Session(logon, false, 77), -1) << "a first log-on starts empty";
    EXPECT_EQ(Session(logon), 77) << "the same log-on keeps tables and versions";
    TSnapshotLogon reordered = logon;
    reordered.Boards = {"BOND", "EQBR"};
    EXPECT_EQ(Session(reordered), 77) << "the boards in another order are the same selection";

    struct Change {
        const char* what;
        std::function<void(TSnapshotLogon&)> apply;
    };
    const Change changes[] = {
        {"user", [](TSnapshotLogon& l) { l.UserID = "TRADER2"; }},
        {"trade date", [](TSnapshotLogon& l) { l.TradeDate = l.TradeDate.addDays(1); }},
        {"server start", [](TSnapshotLogon& l) { l.StartTime = "09:00:01"; }},
        {"metadata", [](TSnapshotLogon& l) { l.MetaVersion = "20261212000002"; }},
        {"version", [](TSnapshotLogon& l) { l.Version = "1.0.0.2"; }},
        {"boards", [](TSnapshotLogon& l) { l.Boards = {"EQBR"}; }},
    };
    // Each round first restores a base cache stamped 5, because the previous round's changed
    // log-on rebuilt it. The changed log-on must then see -1.
    for (const Change& c : changes) {
        Session(logon, false, 5);  // a cache of the base log-on
        ASSERT_EQ(Session(logon), 5) << c.what;
        TSnapshotLogon other = logon;
        c.apply(other);
        EXPECT_EQ(Session(other), -1) << c.what << " changed: the cache is rebuilt";
    }
    EXPECT_EQ(Session(logon, true), -1) << "NoCache deletes both";
    // Rebuilds caused by a changed log-on raise no message.
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

// Keeps the snapshot header but replaces everything from "Tables" onward with a number. The header
// still matches while the body is unreadable, so the cache starts empty and the broken file is
// reported.
TEST_F(CacheReuse, CorruptBodyStartsAfresh) {
    Session(logon, false, 9);
    const QString file = AppFolders->FileName(TAppFolders::fUserRoaming, "snapshot.json");
    QByteArray text = ReadFileBytes(file);
    // A position above 0 proves that the header comes before "Tables", so the cut keeps it whole.
    const int tables = text.indexOf("\"Tables\"");
    ASSERT_GT(tables, 0);
    WriteFileBytes(file, text.left(tables) + "\"Tables\": 17}\n");
    EXPECT_EQ(Session(logon), -1);
    EXPECT_FALSE(messages.Messages.empty()) << "the broken snapshot is reported";
}
