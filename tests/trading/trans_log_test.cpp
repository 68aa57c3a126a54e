// The transaction log on a logged-on terminal: its file, its reload rules and its mirror in the
// real cache database.

#include "trading/trans_log.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/script.h"
#include "core/app_folders.h"
#include "core/format.h"
#include "core/json.h"
#include "core/translator.h"
#include "data/trade_data.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "table_fixture.h"
#include "tables/table_broker.h"
#include "tables/translog_viewers.h"
#include "tables/trd_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <semaphore>

namespace {

// A fixed send time with milliseconds. It lets the tests see the file keep 10:11:12.345 while a
// reload keeps only 10:11:12.
const QDateTime kSent(QDate(2024, 5, 6), QTime(10, 11, 12, 345));

class TransLogTest : public TTablesTest {
protected:
    // The base log-on already made a global log, so it is freed and replaced by the fixture's
    // fresh log. The global TransLog points at that log, and a viewer is added last so entries are
    // mirrored from the start.
    void SetUp() override {
        TTablesTest::SetUp();
        if (HasFatalFailure()) return;
        // The log-on's own log (its language change) is not this test's.
        FreeAndNil(TransLog);
        log = std::make_unique<TTransLog>();
        log->Delete();  // with the journal that log left unfolded
        TransLog = log.get();
        // A window shows the log: its entries go into the cache.
        TransLogViewers::Add();
    }
    // Undoes SetUp in reverse: the viewer goes, then the fixture's log, then the base tables.
    void TearDown() override {
        TransLogViewers::Remove();
        log.reset();
        TTablesTest::TearDown();
    }

    // What the builder does at log-on: drop a log that is not this one's, read, mirror.
    std::unique_ptr<TTransLog> StartLog() {
        auto started = std::make_unique<TTransLog>();
        if (!started->CheckVersion()) started->Delete();
        started->Load();
        started->Replay();
        return started;
    }

    // Returns an empty array when the file does not exist.
    QByteArray FileBytes() const {
        QFile file(log->FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The ASSERT returns from this helper on an open failure, so the caller goes on; a test that
    // needs to stop checks HasFatalFailure.
    void WriteFile(const QByteArray& text) const {
        QFile file(log->FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A file of this user and trade date with the given transactions.
    QByteArray OwnFile(const QByteArray& transactions) const {
        return "{" + TTransLog::Header(User->Login(), User->TradeDate().date()).toUtf8() + "\"Transactions\":[" +
               transactions + "]}";
    }
    // Moves the table's cursor to recNo even on a const log, so later reads see that record.
    static QString Field(const TTransLog& l, int recNo, const char* name) {
        l.Table().SetRecNo(recNo);
        return l.Table().FieldByName(QString::fromLatin1(name))->DisplayText();
    }
    // The mirror goes through the cache writer's queue: what the log queued is written once a job
    // behind it ran.
    static void WaitForMirror() {
        CacheData->Writer()->Run([] {});
    }
    // Waits for the writer first. A QVariant that is not valid means no mirrored row with that
    // number.
    QVariant Mirrored(const char* column, int transNo) {
        WaitForMirror();
        return Scalar(QStringLiteral("select %1 from %2 where TRANSNO = :N")
                          .arg(QString::fromLatin1(column), CacheAlias(QStringLiteral("TRANSLOG"))),
                      {{QStringLiteral("N"), transNo}});
    }
    // The translated format-error text with the log's file name filled in, as a load reports it.
    QString FormatErrorText() const {
        return Format(GetText("TransLog", "FormatError", "Ошибочный формат файла журнала транзакций \"%s\"."),
                      {log->FileName()});
    }

    std::unique_ptr<TTransLog> log;
};

// Entries are numbered from 1. The folded file is JSON that starts with the header for TRADER1. A
// reload resumes at 8, and Contains matches " order " to ORDER regardless of blanks and case.
TEST_F(TransLogTest, NumbersFromOneAndGoesOnAfterTheReload) {
    log->Load();
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toSucceeded, "done", kSent),
                  i);

    ASSERT_TRUE(log->Fold());
    const QByteArray text = FileBytes();
    const QByteArray header = "{" + TTransLog::Header(User->Login(), User->TradeDate().date()).toUtf8();
    EXPECT_TRUE(text.startsWith(header)) << text.left(80).toStdString();
    EXPECT_TRUE(header.startsWith("{\"UserID\":\"TRADER1\",\"TradeDate\":\"")) << header.toStdString();
    const TJson json = TJson::parse(text.toStdString(), nullptr, false);
    ASSERT_TRUE(json.is_object()) << "the header keeps the file JSON";
    EXPECT_EQ(json["Transactions"].size(), 7u);
    EXPECT_EQ(json["Transactions"][6]["TransNo"], 7);

    log = StartLog();
    EXPECT_EQ(log->Table().RecordCount(), 7);
    EXPECT_EQ(log->LastTransNo(), 7);
    EXPECT_EQ(log->AddTransaction("ORDER", "N=8", TTransLog::toSucceeded, "done", kSent), 8);
    EXPECT_TRUE(log->Contains(" order ", "N=5"));
    EXPECT_FALSE(log->Contains("ORDER", "N=9"));
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

// With no file, CheckVersion passes. A file written for another user or an earlier trade date
// fails it, so StartLog drops that file and numbering restarts at 1. Each case deletes its file so
// the next starts clean.
TEST_F(TransLogTest, OnlyTheSameUserAndTradeDateReload) {
    const QString user = User->Login();
    const QDate date = User->TradeDate().date();
    EXPECT_TRUE(log->CheckVersion()) << "no file yet";
    struct TCase {
        const char* Name;
        QString User;
        QDate Date;
        bool Kept;
    };
    const TCase cases[] = {
        {"same user and date", user, date, true},
        {"another user", QStringLiteral("TRADER2"), date, false},
        {"an earlier trade date", user, date.addDays(-1), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TTransLog written;
            written.SetOwner(c.User, c.Date);
            written.InitFileNames();
            written.AddTransaction("ORDER", "N=1", TTransLog::toSucceeded, "done", kSent);
        }
        EXPECT_EQ(log->CheckVersion(), c.Kept);
        std::unique_ptr<TTransLog> started = StartLog();
        EXPECT_EQ(started->Table().RecordCount(), c.Kept ? 1 : 0);
        EXPECT_EQ(started->AddTransaction("ORDER", "N=2", TTransLog::toSucceeded, "done", kSent), c.Kept ? 2 : 1);
        log->Delete();
    }
}

// A 24-character id still matches its own log, and changing only its last character makes the log
// foreign.
TEST_F(TransLogTest, ALongUserIdKeepsItsLog) {
    // A header longer than any fixed window still names its owner.
    const QString longId = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
    const QDate date = User->TradeDate().date();
    log->SetOwner(longId, date);
    log->Load();
    log->AddTransaction("ORDER", "N=1", TTransLog::toSucceeded, "done", kSent);

    TTransLog again;
    again.SetOwner(longId, date);
    EXPECT_TRUE(again.CheckVersion());
    TTransLog other;
    other.SetOwner(longId.chopped(1) + QLatin1Char('Y'), date);
    EXPECT_FALSE(other.CheckVersion()) << "the last character of the id still counts";
}

// The log keeps lines ended by CR LF, none after the last, whatever the caller's line ends were.
TEST_F(TransLogTest, ParameterLinesAreKeptWithCrLfBetweenThem) {
    log->Load();
    // Every line end becomes CR LF, and all trailing breaks go, so "A=1", LF, CR LF keeps just
    // "A=1". An empty line inside the text stays, so two CR LF pairs between A= and B survive.
    const std::pair<const char*, const char*> cases[] = {
        {"A=1\r\nB=2", "A=1\r\nB=2"},
        {"A=1\nB=2", "A=1\r\nB=2"},
        {"A=1\rB=2", "A=1\r\nB=2"},
        {"A=1\r\nB=2\r\n", "A=1\r\nB=2"},
        {"A=1\n\r\n", "A=1"},
        {"\n", ""},
        {"", ""},
        {"A=\r\n\r\nB", "A=\r\n\r\nB"},
    };
    int entry = 0;
    for (const auto& [sent, kept] : cases) {
        // The entry number AddTransaction returns is also the record number Field reads back.
        entry = log->AddTransaction("ORDER", QString::fromLatin1(sent), TTransLog::toSucceeded, "(000) done", kSent);
        EXPECT_EQ(Field(*log, entry, "PARAMS"), QString::fromLatin1(kept)) << sent;
    }
}

// Nothing reads the mirror but a window: without one no entry is written to the cache, and the
// first one opened gets every entry of the day, in order.
TEST_F(TransLogTest, TheMirrorWaitsForTheFirstWindow) {
    // The viewer from SetUp is removed, so the log starts with nothing to mirror to.
    TransLogViewers::Remove();
    log->Load();
    log->Replay();
    for (int i = 1; i <= 3; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toSucceeded, "done", kSent);
    EXPECT_FALSE(Mirrored("PARAMETERS", 1).isValid());
    // The first viewer gets entries 1 to 3 at once, in order.
    TransLogViewers::Add();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Mirrored("PARAMETERS", i).toString(), QStringLiteral("N=%1").arg(i));
    log->AddTransaction("ORDER", "N=4", TTransLog::toSucceeded, "done", kSent);
    EXPECT_EQ(Mirrored("PARAMETERS", 4).toString(), "N=4") << "with a window open each entry goes at once";

    // After the log-on the day's entries wait again for a window, then come whole.
    TransLogViewers::Remove();
    // After StartLog the day's entries wait again until a viewer is added, then entry 5 and the
    // older entry 2 both appear.
    log = StartLog();
    TransLog = log.get();
    log->AddTransaction("ORDER", "N=5", TTransLog::toSucceeded, "done", kSent);
    EXPECT_FALSE(Mirrored("PARAMETERS", 5).isValid());
    TransLogViewers::Add();
    EXPECT_EQ(Mirrored("PARAMETERS", 5).toString(), "N=5");
    EXPECT_EQ(Mirrored("PARAMETERS", 2).toString(), "N=2");
}

// The values of CURRENTPW and NEWPW become **** while LANG stays. Contains still matches what the
// caller sent. The journal, the folded file, the cache mirror and the process log hold neither
// secret.
TEST_F(TransLogTest, PasswordsNeverLeaveTheProcess) {
    log->Load();
    log->Replay();
    const QString params = QStringLiteral("CURRENTPW=Old5ecret\r\nNEWPW=New5ecret\r\nLANG=EN");
    ASSERT_EQ(log->AddTransaction("CHANGE_PASSWORD", params, TTransLog::toSucceeded, "(000) changed", kSent), 1);
    const QString masked = QStringLiteral("CURRENTPW=****\r\nNEWPW=****\r\nLANG=EN");

    EXPECT_EQ(Field(*log, 1, "PARAMS"), masked);
    EXPECT_TRUE(log->Contains("CHANGE_PASSWORD", params)) << "the caller asks with what it sent";
    const QByteArray journal = ReadFileBytes(log->JournalFileName());
    ASSERT_TRUE(journal.contains("CURRENTPW=****"));
    ASSERT_TRUE(log->Fold());
    const QByteArray file = FileBytes();
    EXPECT_EQ(TJson::parse(file.toStdString())["Transactions"][0]["Params"], masked.toStdString());
    EXPECT_EQ(Mirrored("PARAMETERS", 1).toString(), masked);
    // LogText is the process log's text, checked with the file and journal for the secrets.
    const QString everything = QString::fromUtf8(file + journal) + LogText();
    for (const char* secret : {"Old5ecret", "New5ecret"}) EXPECT_FALSE(everything.contains(secret)) << secret;

    // A log written before the masking loses its secrets on the reload.
    WriteFile(OwnFile(R"({"TransNo":1,"Time":"2024-05-06 10:11:12.000","Transaction":"CHANGE_PASSWORD",)"
                      R"("Params":"NEWPW=Plain1","Status":true,"Message":"ok"})"));
    log = StartLog();
    EXPECT_EQ(Field(*log, 1, "PARAMS"), "NEWPW=****");
    EXPECT_EQ(Mirrored("PARAMETERS", 1).toString(), "NEWPW=****");
}

// Each bad file is reported once with the format-error text and renamed aside under a
// translog.*.json name before anything is written. Reading stops at the first bad element, so two
// good entries are kept with psLoaded, and nothing kept leaves psIdle. The next entry takes Kept +
// 1, no second report follows, and a fresh load reads the new file.
TEST_F(TransLogTest, AMalformedFileIsReportedOnceAndKeptAside) {
    const QByteArray good = R"({"TransNo":1,"Time":"2024-05-06 10:11:12","Transaction":"ORDER","Params":"N=1",)"
                            R"("Status":true,"Message":"a"},)"
                            R"({"TransNo":2,"Time":"2024-05-06 10:11:13","Transaction":"ORDER","Params":"N=2",)"
                            R"("Status":false,"Message":"b"})";
    struct TCase {
        const char* Name;
        QByteArray Text;
        int Kept;
    };
    const TCase cases[] = {
        {"not JSON", "{\"UserID\":\"TRADER1\",\"Trade", 0},
        {"no user", R"({"UserID":"","TradeDate":"2024-05-06","Transactions":[]})", 0},
        {"no trade date", R"({"UserID":"TRADER1","Transactions":[]})", 0},
        {"no transactions", R"({"UserID":"TRADER1","TradeDate":"2024-05-06"})", 0},
        {"a bad element after two good ones", OwnFile(good + R"(,{"TransNo":"three"},{"TransNo":4})"), 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(c.Text);
        messages.Messages.clear();
        TTransLog loaded;
        loaded.InitFileNames();
        EXPECT_FALSE(loaded.Load());
        EXPECT_EQ(messages.Texts(), QStringList{FormatErrorText()});
        EXPECT_EQ(loaded.State(), c.Kept ? TPersistedObject::psLoaded : TPersistedObject::psIdle);
        EXPECT_EQ(loaded.Table().RecordCount(), c.Kept);
        // The file as it was, under its name with the time, before anything is written.
        const QFileInfo info(log->FileName());
        const QStringList aside = info.dir().entryList({"translog.*.json"}, QDir::Files);
        // Only one set-aside file exists per case, since each case removes its own at the end.
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        EXPECT_EQ(ReadFileBytes(info.dir().filePath(aside[0])), c.Text);
        EXPECT_FALSE(info.exists());

        EXPECT_EQ(loaded.AddTransaction("ORDER", "N=9", TTransLog::toFailed, "no", kSent), c.Kept + 1);
        EXPECT_EQ(messages.Messages.size(), 1u) << "one report only";
        TTransLog reread;
        reread.InitFileNames();
        EXPECT_TRUE(reread.Load());
        EXPECT_EQ(reread.Table().RecordCount(), c.Kept + 1);
        QFile::remove(info.dir().filePath(aside[0]));
    }
}

// The file keeps the send time with milliseconds and the table shows 10:11:12.345. The (205) and
// (412) codes are stripped from messages. Only the unknown outcome writes an Outcome member;
// Status alone tells ok from failed.
TEST_F(TransLogTest, TimesAndOutcomesReadBack) {
    log->Load();
    log->AddTransaction("ORDER", "N=1", TTransLog::toSucceeded, "(205) Order #1 entered.", kSent);
    log->AddTransaction("ORDER", "N=2", TTransLog::toFailed, "(412) Not enough securities.", kSent);
    log->AddTransaction("ORDER", "N=3", TTransLog::toUnknown, "timed out", kSent);
    ASSERT_TRUE(log->Fold());

    const TJson saved = TJson::parse(FileBytes().toStdString());
    const TJson& items = saved["Transactions"];
    EXPECT_EQ(items[0]["Time"], "2024-05-06 10:11:12.345");
    EXPECT_EQ(Field(*log, 1, "TIME"), "10:11:12.345");
    struct TExpected {
        bool Status;
        const char* Outcome;
        const char* Message;
    };
    const TExpected expected[] = {{true, "ok", "Order #1 entered."},
                                  {false, "failed", "Not enough securities."},
                                  {false, "unknown", "timed out"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(items[i]["Status"], expected[i].Status);
        // Only the unknown outcome needs a member of its own; Status tells the others.
        EXPECT_EQ(items[i].contains("Outcome"), i == 2);
        EXPECT_EQ(Field(*log, i + 1, "MESSAGE"), expected[i].Message);
    }

    // The times come back to the second; a time that does not fit gives none.
    TJson edited = items;
    // A time without its date, which cannot be read back.
    edited[2]["Time"] = "10:11:12";
    const std::string array = edited.dump();
    // The edited array's dump without its outer brackets is spliced into a file of this owner.
    WriteFile(OwnFile(QByteArray::fromStdString(array.substr(1, array.size() - 2))));
    log = StartLog();
    ASSERT_EQ(log->Table().RecordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        log->Table().SetRecNo(i + 1);
        EXPECT_EQ(log->Table().FieldByName("STATUS")->AsBoolean(), expected[i].Status);
        EXPECT_EQ(Field(*log, i + 1, "OUTCOME"), expected[i].Outcome);
    }
    log->Table().SetRecNo(1);
    // The millisecond time of record 1 reloads to the second, and the dateless time of record 3
    // reloads as an invalid value.
    EXPECT_EQ(log->Table().FieldByName("TIME")->AsDateTime(), QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)));
    log->Table().SetRecNo(3);
    EXPECT_FALSE(log->Table().FieldByName("TIME")->AsDateTime().isValid());
}

// TRANSLOG is unknown to the server's table list but present in the cache snapshot, with one
// version per entry. STATUS is 1 for ok, 0 for failed and 2 for unknown. ACTION keeps the name as
// given even when no metadata knows it. The character 127 inside NOTE is mirrored as a blank.
TEST_F(TransLogTest, TheCacheMirrorFeedsTheWindow) {
    log->Load();
    EXPECT_EQ(log->AddTransaction("ORDER", "N=1", TTransLog::toSucceeded, "done", kSent), 1);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    log = StartLog();  // replays record 1
    EXPECT_EQ(TradeData->TableList().FindTable("TRANSLOG", QString()), nullptr) << "the server has no such table";
    ASSERT_NE(CacheSnapshot->Tables().FindTable("TRANSLOG", QString()), nullptr);
    const TMDTransactionItem* order = MetaData->FindTransaction("ORDER");
    ASSERT_NE(order, nullptr);
    log->AddTransaction("ORDER", QStringLiteral("N=2\r\nNOTE=a%1b").arg(QChar(127)), TTransLog::toFailed,
                        "(412) Not enough securities.", kSent.addSecs(60));
    log->AddTransaction("NO_SUCH_TRAN", "N=3", TTransLog::toUnknown, "lost", kSent);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    WaitForMirror();
    EXPECT_EQ(CacheVersions("TRANSLOG", QString()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(Mirrored("SENT", 1).toTime(), QTime(10, 11, 12));
    EXPECT_EQ(Mirrored("ACTION", 1).toString().trimmed(), "ORDER") << "the server's name: Details finds its set by it";
    EXPECT_EQ(Mirrored("EXECTIME", 1).toInt(), 0);
    EXPECT_EQ(Mirrored("STATUS", 1).toInt(), 1);
    EXPECT_EQ(Mirrored("STATUS", 2).toInt(), 0);
    EXPECT_EQ(Mirrored("PARAMETERS", 2).toString(), "N=2\r\nNOTE=a b") << "a separator in a value stays in it";
    EXPECT_EQ(Mirrored("REPLY", 2).toString().trimmed(), "Not enough securities.");
    EXPECT_EQ(Mirrored("ACTION", 3).toString().trimmed(), "NO_SUCH_TRAN");
    EXPECT_EQ(Mirrored("STATUS", 3).toInt(), 2) << "a lost answer is not a refusal";

    // A window on TRANSLOG reads the mirror: three rows, keyed here by TRANSNO because their order
    // is not checked.
    std::unique_ptr<TTrdTable> window = NewPlainTable(TableKindNumber("TRANSLOG"));
    ASSERT_NE(window, nullptr);
    window->Open();
    window->WaitForRead();
    ASSERT_EQ(window->GetRecordCount(), 3);
    const TTrdField* status = window->Fields().FieldByName("STATUS");
    struct TShown {
        QString Text;
        bool Red;
        int Image;
    };
    std::map<QString, TShown> rows;
    for (int r = 1; r <= 3; ++r) {
        window->SetRecNo(r);
        rows[window->GetString("TRANSNO")] = {window->GetText(status), window->IsAlertRecord(),
                                              window->FieldImageIndex(status, -1)};
        if (window->GetString("TRANSNO") != "2") continue;
        EXPECT_EQ(window->GetText(window->Fields().FieldByName("SENT")), "10:12:12");
        EXPECT_EQ(window->GetText(window->Fields().FieldByName("ACTION")), order->caption);
    }
    ASSERT_EQ(rows.size(), 3u);
    // Done, refused (in red) and lost: each with its own sign and picture.
    EXPECT_EQ(rows["1"].Text, "+");
    EXPECT_EQ(rows["2"].Text, "-");
    EXPECT_EQ(rows["3"].Text, GetText("TransLog", "Unknown", "unknown"));
    EXPECT_FALSE(rows["1"].Red);
    EXPECT_TRUE(rows["2"].Red);
    EXPECT_FALSE(rows["3"].Red);
    EXPECT_GE(rows["3"].Image, 0);
    EXPECT_NE(rows["3"].Image, rows["2"].Image);
    EXPECT_NE(rows["1"].Image, rows["2"].Image);

    // Later entries reach the open window once written, also past one the cache could not write.
    const auto stamped = [] { return CacheSnapshot->Tables().FindTable("TRANSLOG", QString())->Version(); };
    ASSERT_TRUE(WaitUntil([&] { return stamped() == 3; }));
    // Makes version 4's ACTION 500 characters long so the cache cannot write it. Version 5 must
    // still arrive, leaving versions 1, 2, 3 and 5, and four rows in the window.
    CacheData->Writer()->TestHook = [](TScript& s) {
        if (s.TableName == QLatin1String("TRANSLOG") && s.Version == 4)
            s.Values.Find("ACTION")->Value = QString(500, QLatin1Char('X'));
    };
    log->AddTransaction("ORDER", "N=4", TTransLog::toSucceeded, "done", kSent);
    log->AddTransaction("ORDER", "N=5", TTransLog::toSucceeded, "done", kSent);
    WaitForMirror();
    CacheData->Writer()->TestHook = nullptr;
    EXPECT_EQ(CacheVersions("TRANSLOG", QString()), (QList<qint64>{1, 2, 3, 5}));
    EXPECT_TRUE(WaitUntil([&] { return stamped() == 5; }));
    ASSERT_TRUE(WaitUntil([&] { return window->GetRecordCount() == 4; }));
    QStringList shown;
    for (int r = 1; r <= 4; ++r) {
        window->SetRecNo(r);
        shown << window->GetString("TRANSNO");
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"1", "2", "3", "5"}));
}

// Added fires once per new record, carrying the masked params, the message without its code and
// the outcome. Reset fires when a log loads and when it is destroyed. The guard object ends both
// connections when the test returns.
TEST_F(TransLogTest, WindowsThatFollowTheLogAreToldOfEveryRecordAndOfEveryNewLog) {
    std::vector<TLoggedTransaction> added;
    int resets = 0;
    QObject guard;
    QObject::connect(&TTransLogEvents::Instance(), &TTransLogEvents::Added, &guard,
                     [&](const TLoggedTransaction& r) { added.push_back(r); });
    QObject::connect(&TTransLogEvents::Instance(), &TTransLogEvents::Reset, &guard, [&] { ++resets; });

    log->Load();
    EXPECT_GE(resets, 1) << "a loaded log replaces what was shown";
    log->AddTransaction("ORDER", "BUYSELL=B\r\nNEWPW=secret", TTransLog::toFailed, "(412) Not enough money.", kSent);
    log->AddTransaction("ORDER", "BUYSELL=S", TTransLog::toUnknown, "lost", kSent.addSecs(1));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].TransNo, 1);
    EXPECT_EQ(added[0].TranName, "ORDER");
    EXPECT_EQ(added[0].Outcome, toFailed);
    EXPECT_EQ(added[0].Message, "Not enough money.");
    EXPECT_FALSE(added[0].Params.contains("secret")) << "what is told is what the log keeps";
    EXPECT_EQ(added[1].Outcome, toUnknown);
    // The same records read back by number.
    ASSERT_EQ(log->RecordCount(), 2);
    // Record is 0-based, so index 1 is entry 2; an index past the end gives a record with TransNo
    // 0.
    EXPECT_EQ(log->Record(1).TransNo, 2);
    EXPECT_EQ(log->Record(1).Outcome, toUnknown);
    EXPECT_EQ(log->Record(5).TransNo, 0);

    resets = 0;
    log.reset();
    EXPECT_EQ(resets, 1) << "the log's end clears the windows";
}

// The parameters of the records in order: which entries the log holds.
QStringList ParamsOf(const TTransLog& l) {
    QStringList params;
    for (int i = 0; i < l.RecordCount(); ++i) params << l.Record(i).Params;
    return params;
}

// Ten thousand entries are all announced and held in memory, but the file bytes stay those of the
// empty log. The journal gets a header and one line per entry, with mode 0600. Fold removes the
// journal and writes all entries, and a second fold with nothing new leaves the bytes alone.
TEST_F(TransLogTest, EntriesWaitInTheJournalAndTheFileChangesOnlyWhenFolded) {
    ASSERT_TRUE(log->Load());
    const QByteArray empty = FileBytes();
    int added = 0;
    QObject guard;
    QObject::connect(&TTransLogEvents::Instance(), &TTransLogEvents::Added, &guard,
                     [&](const TLoggedTransaction&) { ++added; });
    constexpr int kEntries = 10000;
    for (int i = 1; i <= kEntries; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toSucceeded, "done", kSent);

    // Everything is shown at once, and none of it rewrote the file.
    EXPECT_EQ(added, kEntries);
    EXPECT_EQ(log->RecordCount(), kEntries);
    EXPECT_EQ(FileBytes(), empty);
    EXPECT_EQ(ReadFileBytes(log->JournalFileName()).count('\n'), kEntries + 1) << "a header and a line an entry";
    EXPECT_EQ(FileMode(log->JournalFileName()), 0600u);

    ASSERT_TRUE(log->Fold());
    EXPECT_FALSE(QFile::exists(log->JournalFileName()));
    const TJson json = TJson::parse(FileBytes().toStdString());
    ASSERT_EQ(json["Transactions"].size(), static_cast<size_t>(kEntries));
    EXPECT_EQ(json["Transactions"].back()["Params"], "N=10000");
    const QByteArray folded = FileBytes();
    EXPECT_TRUE(log->Fold()) << "nothing new: nothing written";
    EXPECT_EQ(FileBytes(), folded);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(TransLogTest, AFoldWritesOffTheMainThreadAndLosesNoEntryAddedMeanwhileNorToACrash) {
    ASSERT_TRUE(log->Load());
    const QByteArray emptyLog = FileBytes();
    const QString journal = log->JournalFileName(), handed = log->HandedOverFileName();
    for (int i = 1; i <= 300; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toSucceeded, "done", kSent);
    // Both semaphores start at 0. The hook on the fold's thread releases writing and then blocks
    // on write, so the main thread can look at the files mid-fold.
    std::binary_semaphore writing(0), write(0);
    log->BeforeFoldWrite = [&] {
        writing.release();
        write.acquire();
    };
    ASSERT_TRUE(log->FoldInBackground());
    // Waits until the fold sits in its hook, before the file is written.
    writing.acquire();
    // The fold holds its journal under the second name; entries go on into a new one.
    EXPECT_FALSE(QFile::exists(journal));
    // The handed-over journal holds a header and 300 entries; entries 301 to 310 then start a new
    // journal.
    EXPECT_EQ(ReadFileBytes(handed).count('\n'), 301);
    for (int i = 301; i <= 310; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toFailed, "no", kSent);
    // These two snapshots are what a crash during the write would leave behind.
    const QByteArray handedAtCrash = ReadFileBytes(handed), journalAtCrash = ReadFileBytes(journal);
    EXPECT_EQ(FileBytes(), emptyLog) << "not written yet";
    write.release();
    ASSERT_TRUE(log->WaitForFold());
    log->BeforeFoldWrite = nullptr;
    // After the write, the handed-over journal is removed and the new entries stay in the journal
    // for the next fold. A later Fold and a Save then give the same bytes.
    EXPECT_FALSE(QFile::exists(handed)) << "the file holds it";
    EXPECT_EQ(TJson::parse(FileBytes().toStdString())["Transactions"].size(), 300u);
    EXPECT_EQ(ReadFileBytes(journal), journalAtCrash) << "the entries that came meanwhile wait for the next fold";
    const QByteArray fileOf300 = FileBytes();
    ASSERT_TRUE(log->Fold());
    const QByteArray folded = FileBytes();
    ASSERT_TRUE(log->Save());
    EXPECT_EQ(FileBytes(), folded) << "a fold writes what a save writes";
    QStringList all;
    for (int i = 1; i <= 310; ++i) all << QStringLiteral("N=%1").arg(i);
    EXPECT_EQ(ParamsOf(*log), all);

    // A crash while the fold wrote, or before it removed its journal: the next start reads the
    // file, then the handed-over journal, then the journal.
    struct TCase {
        const char* Name;
        QByteArray File;
    };
    // Two crash points: the file still empty, or the file already holding the first 300 while the
    // handed-over journal was not yet removed. In the second the same 300 entries are in both
    // places, and the start must count them once. Either way StartLog reads file, handed-over
    // journal, then journal, folds all 310 and removes both journals.
    for (const TCase& c : {TCase{"while the file was written", emptyLog}, TCase{"before the removal", fileOf300}}) {
        SCOPED_TRACE(c.Name);
        log.reset();
        // translog.json in the roaming user folder is the log's file.
        WriteFileBytes(AppFolders->FileName(TAppFolders::fUserRoaming, "translog.json"), c.File);
        WriteFileBytes(handed, handedAtCrash);
        WriteFileBytes(journal, journalAtCrash);
        log = StartLog();
        EXPECT_EQ(ParamsOf(*log), all);
        EXPECT_EQ(log->LastTransNo(), 310);
        EXPECT_EQ(log->Record(309).Outcome, toFailed);
        EXPECT_FALSE(QFile::exists(handed));
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(TJson::parse(FileBytes().toStdString())["Transactions"].size(), 310u);
        EXPECT_EQ(Mirrored("PARAMETERS", 310).toString(), "N=310");
    }
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(TransLogTest, AFoldThatCannotWriteKeepsWhatItWasHandedForTheNextOne) {
    ASSERT_TRUE(log->Load());
    const QString file = log->FileName(), handed = log->HandedOverFileName();
    for (int i = 1; i <= 3; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toSucceeded, "a", kSent);
    // A folder where the file should be: it can not be written.
    ASSERT_TRUE(QFile::remove(file));
    // A folder put in the file's place makes every write fail.
    ASSERT_TRUE(QDir().mkdir(file));
    EXPECT_FALSE(log->Fold());
    // The failure reaches the message list later, so it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return !messages.Messages.empty(); })) << "the user is told";
    // The handed-over journal still holds a header and entries 1 to 3.
    EXPECT_EQ(ReadFileBytes(handed).count('\n'), 4);
    // A second failure keeps both journals' entries in the handed-over one.
    for (int i = 4; i <= 5; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toSucceeded, "b", kSent);
    // The second failed fold moves the new journal's two entries into the handed-over one, giving
    // 6 lines, and no journal is left.
    EXPECT_FALSE(log->Fold());
    EXPECT_FALSE(QFile::exists(log->JournalFileName()));
    EXPECT_EQ(ReadFileBytes(handed).count('\n'), 6);

    // After a crash the next start has them all.
    log.reset();
    ASSERT_TRUE(QDir().rmdir(file));
    // With the folder gone, the next start folds entries 1 to 5 from the handed-over journal into
    // the file.
    log = StartLog();
    EXPECT_EQ(ParamsOf(*log), (QStringList{"N=1", "N=2", "N=3", "N=4", "N=5"}));
    EXPECT_FALSE(QFile::exists(handed));
    EXPECT_EQ(TJson::parse(FileBytes().toStdString())["Transactions"].size(), 5u);
}

TEST_F(TransLogTest, WhatACrashLeftInTheJournalIsFoldedInAtTheNextStart) {
    ASSERT_TRUE(log->Load());
    for (int i = 1; i <= 2; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toSucceeded, "a", kSent);
    ASSERT_TRUE(log->Fold());
    const QByteArray fileOf2 = FileBytes();
    for (int i = 3; i <= 5; ++i)
        log->AddTransaction("ORDER", QStringLiteral("N=%1").arg(i), TTransLog::toFailed, "b", kSent);
    const QByteArray journal = ReadFileBytes(log->JournalFileName());
    ASSERT_TRUE(log->Fold());
    const QByteArray fileOf5 = FileBytes();
    // After split the list holds the header, the N=3, N=4 and N=5 lines, and an empty tail.
    const QList<QByteArray> lines = journal.split('\n');  // header, N=3, N=4, N=5, ""
    ASSERT_EQ(lines.size(), 5);
    const QByteArray header = lines[0] + '\n';
    // The first half of the N=5 line, as a crash mid-write would leave it.
    const QByteArray torn = lines[3].left(lines[3].size() / 2);
    // The header written for TRADER2, with its last character replaced by a closing brace to make
    // a one-line journal header.
    const QByteArray otherUser =
        "{" + TTransLog::Header("TRADER2", User->TradeDate().date()).toUtf8().chopped(1) + "}\n";

    struct TCase {
        const char* Name;
        QByteArray File;
        QByteArray Journal;
        QStringList Kept;
        const char* Warning;
    };
    const QStringList all = {"N=1", "N=2", "N=3", "N=4", "N=5"};
    const TCase cases[] = {
        {"ended without a fold", fileOf2, journal, all, nullptr},
        {"a torn last line",
         fileOf2,
         header + lines[1] + '\n' + lines[2] + '\n' + torn,
         {"N=1", "N=2", "N=3", "N=4"},
         "its last line was cut off"},
        {"a torn line that later entries followed",
         fileOf2,
         header + lines[1] + '\n' + torn + '\n' + lines[3] + '\n',
         {"N=1", "N=2", "N=3", "N=5"},
         "line 3 is damaged"},
        {"folded, but the journal outlived it", fileOf5, journal, all, nullptr},
        {"another user's journal", fileOf2, otherUser + lines[1] + '\n', {"N=1", "N=2"}, "belongs to another log"},
        {"only a journal", QByteArray(), journal, {"N=3", "N=4", "N=5"}, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        log.reset();  // as a crash leaves it: no fold
        const QString fileName = AppFolders->FileName(TAppFolders::fUserRoaming, "translog.json");
        QFile::remove(fileName);
        // An empty File means the case starts with only a journal on disk.
        if (!c.File.isEmpty()) WriteFileBytes(fileName, c.File);
        // The journal's name is the file's name with .journal added.
        WriteFileBytes(fileName + ".journal", c.Journal);
        const QString before = LogText();

        log = StartLog();
        EXPECT_EQ(ParamsOf(*log), c.Kept);
        // The last kept entry's number, read from its "N=k" text after the "N=" prefix.
        EXPECT_EQ(log->LastTransNo(), c.Kept.isEmpty() ? 0 : c.Kept.back().mid(2).toInt());
        const QString warnings = LogText().mid(before.size());
        // When no warning is expected, the new log text must not contain "dropped".
        EXPECT_EQ(warnings.contains(QLatin1String(c.Warning ? c.Warning : "dropped")), c.Warning != nullptr)
            << warnings.toStdString();
        EXPECT_FALSE(QFile::exists(log->JournalFileName())) << "folded at the start";
        const TJson saved = TJson::parse(FileBytes().toStdString(), nullptr, false);
        ASSERT_TRUE(saved.is_object());
        EXPECT_EQ(saved["Transactions"].size(), static_cast<size_t>(c.Kept.size()));
        // The window sees what a crash had left, numbers and all.
        EXPECT_EQ(Mirrored("PARAMETERS", c.Kept.back().mid(2).toInt()).toString(), c.Kept.back());
    }
    // Journal damage goes to the process log only; no case raised a message box.
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(TransLogTest, AFileOfTheEarlierVersionLoadsAndFoldsByteForByte) {
    // translog.json as the terminal wrote it before entries went to a journal.
    const QByteArray start = "{" + TTransLog::Header(User->Login(), User->TradeDate().date()).toUtf8();
    // The older layout is pretty-printed with two-space indents and millisecond times, and only
    // the unknown entry has an Outcome member.
    const QByteArray two = R"(
  "Transactions": [
    {
      "TransNo": 1,
      "Time": "2024-05-06 10:11:12.000",
      "Transaction": "ORDER",
      "Params": "BUYSELL=B\r\nBROKERREF=Ї;ы",
      "Status": true,
      "Message": "Заявка №1 зарегистрирована."
    },
    {
      "TransNo": 2,
      "Time": "2024-05-06 10:11:13.000",
      "Transaction": "ORDER",
      "Params": "BUYSELL=S",
      "Status": false,
      "Message": "timed out",
      "Outcome": "unknown"
    })";
    const QByteArray third = R"(,
    {
      "TransNo": 3,
      "Time": "2024-05-06 10:11:12.345",
      "Transaction": "WD_ORDER_BY_NUMBER",
      "Params": "ORDERNO=1",
      "Status": false,
      "Message": "Not found"
    })";
    const QByteArray end = "\n  ]\n}";
    WriteFile(start + two + end);

    log = StartLog();
    ASSERT_EQ(log->RecordCount(), 2);
    EXPECT_EQ(log->Record(1).Outcome, toUnknown);
    // A start with an empty journal leaves the file's bytes exactly as they were.
    EXPECT_EQ(FileBytes(), start + two + end) << "a start with nothing to fold writes nothing";
    // Entry 3 is given as wd_order_by_number with a trailing CR LF and a (404) code. The fold must
    // write it in the old layout, upper-cased, without the CR LF or the code, and with the time to
    // the millisecond.
    log->AddTransaction("wd_order_by_number", "ORDERNO=1\r\n", TTransLog::toFailed, "(404) Not found", kSent);
    ASSERT_TRUE(log->Fold());
    EXPECT_EQ(FileBytes(), start + two + third + end);
}

}  // namespace
