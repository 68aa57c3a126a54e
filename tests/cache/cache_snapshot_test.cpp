/*
 * Tests TCacheSnapshot, the snapshot.json file in the user's roaming folder. The file holds a
 * log-on header followed by the registered cache tables and their versions. CacheSnapshotTest
 * sends the log to a temporary file and builds snapshots for TRADER1 or a changed log-on. The
 * tests cover where the header sits in the file, and whole-file replacement, observed through
 * inotify by TFileWatch. They also check header matching, refusal of broken bodies, registry
 * rules, deferred version saves, and logged or reentrant file errors.
 */
#include "cache/cache_snapshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include "core/app_folders.h"
#include "core/exception.h"
#include "core/json.h"
#include "core/log.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The trade date carries a time and the boards are unsorted. The header stores only the date and
// the boards sorted, as TraderHeader shows.
TSnapshotLogon TraderLogon() {
    TSnapshotLogon logon;
    logon.UserID = QStringLiteral("TRADER1");
    logon.TradeDate = QDateTime(QDate(2026, 12, 14), QTime(10, 15));
    logon.StartTime = QStringLiteral("2026-12-14 09:30:00");
    logon.MetaVersion = QStringLiteral("17");
    logon.Version = QStringLiteral("4.2.0");
    logon.Boards = {QStringLiteral("TQBR"), QStringLiteral("EQOB")};
    return logon;
}

// The exact header bytes expected for TraderLogon: date without time, boards sorted and joined
// with commas.
const QByteArray TraderHeader =
    R"("UserID":"TRADER1","TradeDate":"2026-12-14","StartTime":"2026-12-14 09:30:00","MetaVersion":"17",)"
    R"("Version":"4.2.0","Boards":"EQOB,TQBR")";

// What happens to one file name in a folder: how often a whole file took the name
// (created or renamed into place) and how often the named file was written in place.
class TFileWatch {
public:
    // Watches the folder rather than the file, since a file replaced by a rename is a new file.
    // Events are then filtered by name.
    explicit TFileWatch(const QString& fileName) : name_(QFileInfo(fileName).fileName().toStdString()) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const QByteArray folder = QFile::encodeName(QFileInfo(fileName).path());
        // If inotify cannot start, fd_ stays negative and Ok lets the test stop.
        if (fd_ >= 0) inotify_add_watch(fd_, folder.constData(), IN_CREATE | IN_MOVED_TO | IN_MODIFY);
    }
    ~TFileWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // Reads what happened since the last call.
    void Read() {
        // Aligned so that the bytes can be read as inotify_event records.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // The descriptor is non-blocking, so a read with no events left returns -1 and ends
            // the drain.
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events about the folder itself carry no name (len 0) and are skipped.
                if (e->len > 0 && name_ == e->name) {
                    if (e->mask & (IN_CREATE | IN_MOVED_TO)) ++Replaced;
                    if (e->mask & IN_MODIFY) ++WrittenInPlace;
                }
                // Each record is its header plus len bytes of name, including padding.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
    // Counts of create or rename-into-place events for the name.
    int Replaced = 0;
    // Counts of in-place writes to the named file; a save that replaces the whole file leaves this
    // at 0.
    int WrittenInPlace = 0;

private:
    std::string name_;
    int fd_ = -1;
};

// TRADER1 logged on, with a log file and a message recorder.
class CacheSnapshotTest : public ::testing::Test {
protected:
    // Closes any earlier log before pointing it at a file in the temporary home, which LogText
    // reads back.
    void SetUp() override {
        CloseLog();
        SetLogFileName(home.Path() + "/Debug.log");
        AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
        AppFolders->SetUser(QStringLiteral("TRADER1"));
        AppFolders->CreateFolders();
        file = AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("snapshot.json"));
    }
    void TearDown() override {
        FreeAndNil(AppFolders);
        CloseLog();
    }
    // Only sets the log-on: each test decides whether to call CheckVersionData, Init or Save.
    static std::unique_ptr<TCacheSnapshot> Snapshot(const TSnapshotLogon& logon = TraderLogon()) {
        auto snapshot = ObjectFactory().CreateObject<TCacheSnapshot>();
        snapshot->SetLogon(logon);
        return snapshot;
    }
    QString LogText() {
        // Closing first puts everything logged so far into the file before it is read.
        CloseLog();
        return QString::fromUtf8(ReadFileBytes(home.Path() + "/Debug.log"));
    }
    TJson SavedJson() const {
        TJson json;
        // EXPECT rather than ASSERT: on a load failure the test goes on with an empty json and
        // fails on its contents.
        EXPECT_TRUE(TPersistedObject::LoadJson(file, json));
        return json;
    }

    TTempHome home;
    TMessageRecorder messages;
    QString file;
};

TEST_F(CacheSnapshotTest, FirstLogonWritesTheHeaderRightAfterTheOpeningBrace) {
    auto snapshot = Snapshot();
    // With no file, the header cannot match; Init then writes a new file.
    EXPECT_FALSE(snapshot->CheckVersionData()) << "no file yet";
    EXPECT_TRUE(snapshot->Init());
    EXPECT_FALSE(snapshot->BodyCorrupt());
    // The header sits right after the opening brace, and "Tables" follows on its own line.
    EXPECT_EQ(ReadFileBytes(file), "{" + TraderHeader + ",\n  \"Tables\": []\n}");
    EXPECT_EQ(snapshot->Boards(), "EQOB,TQBR");
    // The stored trade date has the 10:15 of the log-on dropped.
    EXPECT_EQ(snapshot->TradeDate(), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));

    snapshot->Tables().Register("ORDERS", "", "ORDERS")->SetVersion(42);
    // A version change is saved later; FlushSaves writes it now.
    snapshot->FlushSaves();
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("{" + TraderHeader + ",")) << bytes.constData();
    EXPECT_EQ(SavedJson().dump(), "{" + TraderHeader.toStdString() +
                                      R"(,"Tables":[{"Name":"ORDERS","Params":"","Alias":"ORDERS","Version":42}]})");
    EXPECT_TRUE(snapshot->CheckVersionData());
    EXPECT_TRUE(messages.Messages.empty());
}

// A file without its header would send the next log-on to rebuild the cache: every
// save replaces the file in one step, and the header is in it from the first byte.
TEST_F(CacheSnapshotTest, EverySaveReplacesTheFileOnceWithTheHeaderFirst) {
    // A file from an older build: the first Save must replace it with a file whose header comes
    // first.
    WriteFileBytes(file, R"({"Tables":[]})");  // an older build's file, no header
    auto snapshot = Snapshot();
    TFileWatch watch(file);
    ASSERT_TRUE(watch.Ok());
    for (int round = 0; round < 3; ++round) {
        switch (round) {
        case 0: ASSERT_TRUE(snapshot->Save()); break;
        case 1:
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(snapshot->Save());
            break;
        // The third round saves through Register alone; watching one replacement shows that
        // registering writes at once.
        default: snapshot->Tables().Register("ORDERS", "", "ORDERS"); break;
        }
        watch.Read();
        EXPECT_EQ(watch.Replaced, 1) << "round " << round;
        EXPECT_EQ(watch.WrittenInPlace, 0) << "round " << round;
        watch.Replaced = 0;
        EXPECT_TRUE(ReadFileBytes(file).startsWith("{" + TraderHeader + ",\n")) << "round " << round;
        // Every replacement leaves the file readable and writable by its owner only.
        EXPECT_EQ(FileMode(file), 0600u);
    }
    EXPECT_EQ(SavedJson()["Tables"][0]["Alias"], "ORDERS");
    EXPECT_TRUE(snapshot->CheckVersionData());
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(CacheSnapshotTest, SameLogonReusesTablesAndVersionsWhateverTheBoardOrder) {
    {
        auto first = Snapshot();
        ASSERT_TRUE(first->Init());
        // The name is trimmed and upper-cased, and the alias is upper-cased, as the checks on the
        // second snapshot show.
        first->Tables().Register(" orders ", "", "orders")->SetVersion(1200);
        first->Tables().Register("TRADES", "WITHDRAW", "T0123456789ABCDEF0123456789ABCD")->SetVersion(77);
        first->Tables().Register("POSITIONS", QString(12, ' '), "");
    }
    TSnapshotLogon again = TraderLogon();
    again.Boards = {QStringLiteral("EQOB"), QStringLiteral("TQBR")};
    // Same date, other time: still the same log-on.
    again.TradeDate = QDateTime(QDate(2026, 12, 14), QTime(18, 0));  // the date is what counts
    auto second = Snapshot(again);
    ASSERT_TRUE(second->CheckVersionData());

    const QByteArray before = ReadFileBytes(file);
    ASSERT_TRUE(second->Init());
    EXPECT_FALSE(second->BodyCorrupt());
    // Opening a matching file must not write it.
    EXPECT_EQ(ReadFileBytes(file), before) << "reading the file must not write it";

    TCacheTables& tables = second->Tables();
    ASSERT_EQ(tables.Count(), 3);
    EXPECT_EQ(tables.At(0)->Name(), "ORDERS");
    EXPECT_EQ(tables.At(0)->Alias(), "ORDERS");
    EXPECT_EQ(tables.At(0)->Version(), 1200);
    EXPECT_EQ(tables.FindTable("TRADES", "WITHDRAW")->Version(), 77);
    // Aliases and keys are looked up without regard to case.
    EXPECT_EQ(tables.FindByAlias("t0123456789abcdef0123456789abcd"), tables.FindTable("trades", "withdraw"));
    // Params made only of blanks are kept as they are, and an empty alias is allowed.
    EXPECT_EQ(tables.FindTable("POSITIONS", QString(12, ' '))->Alias(), "");
    EXPECT_EQ(second->Boards(), "EQOB,TQBR");
    EXPECT_EQ(second->MetaVersion(), "17");
    EXPECT_EQ(second->Version(), "4.2.0");
    EXPECT_EQ(second->TradeDate().date(), QDate(2026, 12, 14));
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(CacheSnapshotTest, AnyOtherLogonValueRefusesTheCache) {
    ASSERT_TRUE(Snapshot()->Init());
    const struct {
        const char* what;
        std::function<void(TSnapshotLogon&)> change;
    } cases[] = {
        {"user", [](TSnapshotLogon& l) { l.UserID = "TRADER2"; }},
        {"trade date", [](TSnapshotLogon& l) { l.TradeDate = l.TradeDate.addDays(1); }},
        {"server start", [](TSnapshotLogon& l) { l.StartTime = "2026-12-14 09:31:00"; }},
        {"metadata version", [](TSnapshotLogon& l) { l.MetaVersion = "18"; }},
        {"server version", [](TSnapshotLogon& l) { l.Version = "4.2.1"; }},
        {"a board more", [](TSnapshotLogon& l) { l.Boards << "SMAL"; }},
        {"a board fewer", [](TSnapshotLogon& l) { l.Boards.removeLast(); }},
        {"a board's code extended",
         [](TSnapshotLogon& l) {
             // A value that only extends the saved code still refuses the cache.
             l.Boards = QStringList{"EQOB", "TQBR2"};
         }},
    };
    for (const auto& c : cases) {
        TSnapshotLogon logon = TraderLogon();
        c.change(logon);
        EXPECT_FALSE(Snapshot(logon)->CheckVersionData()) << c.what;
    }
    // The unchanged log-on still matches, so each refusal above comes from its one change.
    EXPECT_TRUE(Snapshot()->CheckVersionData());
}

TEST_F(CacheSnapshotTest, HeaderBeyondTheFirstBytesNeverMatches) {
    TSnapshotLogon many = TraderLogon();
    // Appends 40 boards B000 to B039 (e.g. i = 7 gives "B007"), which pushes the header past
    // HeaderWindow.
    for (int i = 0; i < 40; ++i) many.Boards << QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_GT(TCacheSnapshot::Header(many).size(), TCacheSnapshot::HeaderWindow);
    ASSERT_TRUE(Snapshot(many)->Init());
    // Only the first HeaderWindow bytes are compared, so even the same log-on does not match.
    EXPECT_FALSE(Snapshot(many)->CheckVersionData());
}

TEST_F(CacheSnapshotTest, ServerValuesWithQuotesKeepTheFileReadable) {
    TSnapshotLogon odd = TraderLogon();
    // Quotes and a backslash must be escaped in the JSON header and still match when read back.
    odd.StartTime = QStringLiteral(R"(09:30 "main" \run)");
    {
        auto first = Snapshot(odd);
        ASSERT_TRUE(first->Init());
        first->Tables().Register("ORDERS", "", "ORDERS")->SetVersion(3);
    }
    EXPECT_EQ(SavedJson().value("StartTime", ""), R"(09:30 "main" \run)");
    auto second = Snapshot(odd);
    EXPECT_TRUE(second->CheckVersionData());
    EXPECT_TRUE(second->Init());
    EXPECT_FALSE(second->BodyCorrupt());
    EXPECT_EQ(second->Tables().FindTable("ORDERS", "")->Version(), 3);
}

// Each case writes the matching header and a broken body. CheckVersionData passes, but Init fails
// with one message, marks the body corrupt and leaves the state psLoaded. Alias clashes ignore
// case, so "orders" collides with ORDERS. Aliases with a blank or a quote are refused as SQL
// names.
TEST_F(CacheSnapshotTest, UnreadableBodyUnderAMatchingHeaderIsReportedCorrupt) {
    const QString formatError = QStringLiteral("Ошибочный формат файла снимка кеш-данных \"%1\".").arg(file);
    const QString table = R"({"Name":"ORDERS","Params":"","Alias":"ORDERS","Version":5})";
    const struct {
        const char* what;
        QString body;  // follows the header and its comma
        QString message;
    } cases[] = {
        {"cut short", R"("Tables": [{"Name":"ORDERS")", formatError},
        {"no tables", R"("Other": 1})", formatError},
        {"tables not an array", R"("Tables": {}})", formatError},
        {"a table not an object", R"("Tables": [1]})", formatError},
        {"a member missing", R"("Tables": [{"Name":"ORDERS","Alias":"ORDERS","Version":5}]})", formatError},
        {"a version as text", R"("Tables": [{"Name":"ORDERS","Params":"","Alias":"ORDERS","Version":"5"}]})",
         formatError},
        {"a table twice", R"("Tables": [)" + table + "," + table + "]}", formatError},
        {"an alias twice",
         R"("Tables": [)" + table + R"(,{"Name":"TRADES","Params":"","Alias":"orders","Version":1}]})",
         QStringLiteral("Cache table alias \"ORDERS\" is already in use.")},
        {"an alias with a blank", R"("Tables": [{"Name":"ORDERS","Params":"","Alias":"T1 T2","Version":1}]})",
         QStringLiteral("Invalid SQL name \"T1 T2\".")},
        {"an alias with a quote", R"("Tables": [{"Name":"ORDERS","Params":"","Alias":"T1\";DROP","Version":1}]})",
         QStringLiteral("Invalid SQL name \"T1\";DROP\".")},
    };
    for (const auto& c : cases) {
        WriteFileBytes(file, "{" + TraderHeader + "," + c.body.toUtf8());
        messages.Messages.clear();
        auto snapshot = Snapshot();
        ASSERT_TRUE(snapshot->CheckVersionData()) << c.what;
        EXPECT_FALSE(snapshot->Init()) << c.what;
        EXPECT_TRUE(snapshot->BodyCorrupt()) << c.what;
        ASSERT_EQ(messages.Messages.size(), 1u) << c.what;
        EXPECT_EQ(messages.Messages[0].Text, c.message) << c.what;
        EXPECT_EQ(snapshot->State(), TPersistedObject::psLoaded) << c.what;
    }
    // The format error is also logged with its context.
    EXPECT_TRUE(LogText().contains("CacheSnapshot.Load error: " + formatError));

    // What the log-on does then: drop the file and start afresh from the log-on.
    auto snapshot = Snapshot();
    // The file still holds the last broken case, so Init fails. Delete then lets Init start an
    // empty snapshot that matches the log-on.
    EXPECT_FALSE(snapshot->Init());
    EXPECT_TRUE(snapshot->Delete());
    EXPECT_TRUE(snapshot->Init());
    EXPECT_FALSE(snapshot->BodyCorrupt());
    EXPECT_EQ(snapshot->Tables().Count(), 0);
    EXPECT_TRUE(snapshot->CheckVersionData());
}

// Each file lacks, empties or mistypes one value that is read: Boards, MetaVersion, Version, the
// date format, a numeric Version, or an array in place of the object. Each is refused with the
// format error and left untouched. The files have no UserID or StartTime, yet the last one is
// read.
TEST_F(CacheSnapshotTest, MissingOrEmptyLogonValuesAreRefused) {
    const QString formatError = QStringLiteral("Ошибочный формат файла снимка кеш-данных \"%1\".").arg(file);
    const char* const cases[] = {
        R"({"TradeDate":"2026-12-14","MetaVersion":"17","Version":"4","Boards":"","Tables":[]})",
        R"({"TradeDate":"2026-12-14","MetaVersion":"17","Version":"4","Tables":[]})",
        R"({"TradeDate":"2026-12-14","MetaVersion":"","Version":"4","Boards":"EQOB","Tables":[]})",
        R"({"TradeDate":"2026-12-14","MetaVersion":"17","Boards":"EQOB","Tables":[]})",
        R"({"TradeDate":"14.12.2026","MetaVersion":"17","Version":"4","Boards":"EQOB","Tables":[]})",
        R"({"TradeDate":"2026-12-14","MetaVersion":"17","Version":4,"Boards":"EQOB","Tables":[]})",
        R"([])",
    };
    for (const char* text : cases) {
        WriteFileBytes(file, text);
        messages.Messages.clear();
        auto snapshot = Snapshot();
        EXPECT_FALSE(snapshot->Init()) << text;
        EXPECT_TRUE(snapshot->BodyCorrupt()) << text;
        EXPECT_EQ(messages.Texts(), QStringList{formatError}) << text;
        EXPECT_EQ(ReadFileBytes(file), QByteArray(text)) << "a refused file is left alone";
    }

    // A trade date with a time of day is read.
    WriteFileBytes(
        file, R"({"TradeDate":"2026-12-14 10:15:00","MetaVersion":"17","Version":"4","Boards":"EQOB","Tables":[]})");
    auto snapshot = Snapshot();
    EXPECT_TRUE(snapshot->Init());
    // A time of day given in the file is kept.
    EXPECT_EQ(snapshot->TradeDate(), QDateTime(QDate(2026, 12, 14), QTime(10, 15)));
}

TEST_F(CacheSnapshotTest, RegistryKeepsTheFirstRegistrationAndIgnoresCase) {
    auto snapshot = Snapshot();
    ASSERT_TRUE(snapshot->Init());
    TCacheTables& tables = snapshot->Tables();
    // The key is the name trimmed and upper-cased, then "|", then the params exactly as given.
    EXPECT_EQ(TCacheTables::MakeKey(" trades ", "Withdraw "), "TRADES|Withdraw ");

    TCacheTableItem* trades = tables.Register(" trades ", "Withdraw", " t1abc ");
    EXPECT_EQ(trades->Name(), "TRADES");
    EXPECT_EQ(trades->Params(), "Withdraw");
    EXPECT_EQ(trades->Alias(), "T1ABC");
    EXPECT_EQ(trades->Version(), 0);
    trades->SetVersion(9);
    // A second registration under the same key, even with other case, returns the first item with
    // its alias and version unchanged.
    EXPECT_EQ(tables.Register("TRADES", "WITHDRAW", "T2XYZ"), trades);
    EXPECT_EQ(trades->Alias(), "T1ABC");
    EXPECT_EQ(trades->Version(), 9);
    EXPECT_EQ(tables.Count(), 1);
    EXPECT_EQ(tables.FindByAlias("T2XYZ"), nullptr);
    EXPECT_EQ(tables.FindTable("Trades", "withdraw"), trades);
    // Params are matched without regard to case, but a trailing blank makes another key.
    EXPECT_EQ(tables.FindTable("TRADES", "WITHDRAW "), nullptr) << "params are not trimmed";
    EXPECT_EQ(tables.FindByAlias(" t1abc"), trades);

    // An alias made of blanks becomes empty and is never found by alias.
    TCacheTableItem* noAlias = tables.Register("QUOTES", QString(12, ' '), "  ");
    EXPECT_EQ(noAlias->Alias(), "");
    EXPECT_EQ(tables.FindByAlias(""), nullptr);
    EXPECT_EQ(tables.FindByAlias("   "), nullptr);

    // Refused names register nothing.
    EXPECT_THROW(tables.Register("ORDERS", "", "T1ABC"), Exception);
    EXPECT_THROW(tables.Register("ORDERS", "", "1ORDERS"), Exception);
    EXPECT_EQ(tables.FindTable("ORDERS", ""), nullptr);
    EXPECT_EQ(tables.Count(), 2);

    // A removed table leaves both indexes and the file.
    delete trades;
    EXPECT_EQ(tables.FindTable("TRADES", "WITHDRAW"), nullptr);
    EXPECT_EQ(tables.FindByAlias("T1ABC"), nullptr);
    EXPECT_EQ(SavedJson()["Tables"].size(), 1u);
    EXPECT_EQ(tables.Register("ORDERS", "", "T1ABC")->Alias(), "T1ABC");
    EXPECT_EQ(SavedJson()["Tables"].size(), 2u);
}

TEST_F(CacheSnapshotTest, OnlyARealVersionChangeWritesTheFile) {
    auto snapshot = Snapshot();
    ASSERT_TRUE(snapshot->Init());
    TCacheTableItem* orders = snapshot->Tables().Register("ORDERS", "", "ORDERS");
    orders->SetVersion(5);
    snapshot->FlushSaves();
    ASSERT_TRUE(QFile::remove(file));

    // Setting the same version writes nothing.
    orders->SetVersion(5);
    snapshot->FlushSaves();
    EXPECT_FALSE(QFile::exists(file)) << "the same version writes nothing";
    // Versions move many times a second: the file follows a moment later, once for them all.
    orders->SetVersion(6);
    EXPECT_FALSE(QFile::exists(file));
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(file) && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    snapshot->FlushSaves();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(SavedJson()["Tables"][0]["Version"], 6);
    // The last versions are written when the snapshot goes (at log-off).
    orders->SetVersion(8);
    // Destroying the snapshot writes the pending version 8 at once.
    snapshot.reset();
    EXPECT_EQ(SavedJson()["Tables"][0]["Version"], 8);
    snapshot = Snapshot();
    ASSERT_TRUE(snapshot->Init());
    orders = snapshot->Tables().FindTable("ORDERS", "");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Version(), 8);

    // Inside an update the file waits for its end.
    ASSERT_TRUE(QFile::remove(file));
    // Between BeginUpdate and EndUpdate, neither a version change nor a registration writes.
    // EndUpdate writes both together.
    snapshot->BeginUpdate();
    orders->SetVersion(7);
    snapshot->Tables().Register("TRADES", "", "TRADES");
    EXPECT_FALSE(QFile::exists(file));
    snapshot->EndUpdate();
    EXPECT_EQ(SavedJson()["Tables"].size(), 2u);
    EXPECT_EQ(SavedJson()["Tables"][0]["Version"], 7);
}

TEST_F(CacheSnapshotTest, FileErrorsAreLoggedUnderTheirContexts) {
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(file));
    auto snapshot = Snapshot();
    // CheckVersionData throws on the unreadable file, while Save returns false and shows one
    // message.
    EXPECT_THROW(snapshot->CheckVersionData(), Exception);
    EXPECT_FALSE(snapshot->Save());
    EXPECT_EQ(messages.Messages.size(), 1u);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("CacheSnapshot.CheckVersionData: Can not read file \"%1\".").arg(file)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("CacheSnapshot.Save error: "))) << log.toStdString();
}

// An error box runs events, and a version stamped meanwhile saves again: the box
// must not be shown while the save still holds its lock.
TEST_F(CacheSnapshotTest, SaveErrorBoxMaySaveAgain) {
    ASSERT_TRUE(QDir().mkpath(file));
    auto snapshot = Snapshot();
    // The recorder runs During once inside the first box. std::exchange clears it, so the nested
    // box does not run it again.
    struct TReentrant : TMessageRecorder {
        std::function<void()> During;
        TMessageAnswer ShowMessage(TMessageRequest& request) override {
            if (auto during = std::exchange(During, nullptr)) during();
            return TMessageRecorder::ShowMessage(request);
        }
    } boxes;
    boxes.During = [&] { EXPECT_FALSE(snapshot->Save()); };
    EXPECT_FALSE(snapshot->Save());
    // Both the outer and the nested Save fail and each shows its own box.
    EXPECT_EQ(boxes.Messages.size(), 2u);
}

}  // namespace
