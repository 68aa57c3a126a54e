// What a crash, a power cut or another machine leaves in the user's files never stands in the way
// of the next log-on, and a log-off never leaves a file that throws the next one's cache away.

#include "app/builder.h"
#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/json.h"
#include "core/user_mutex.h"
#include "data/trade_data.h"
#include "logon_fixture.h"
#include "net/user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using LogonFiles = TLogonTest;

// The files that were moved aside from a name: "cachedata.fdb" gives "cachedata.*.fdb".
QStringList AsideFiles(const QString& fileName) {
    const QFileInfo info(fileName);
    QStringList found;
    for (const QString& name :
         QDir(info.path())
             .entryList({info.completeBaseName() + QStringLiteral(".*.") + info.suffix()}, QDir::Files, QDir::Name))
        found << info.path() + QLatin1Char('/') + name;
    return found;
}

}  // namespace

TEST_F(LogonFiles, ADamagedCacheDatabaseIsSetAsideAndTheCacheBuiltAnew) {
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    const QString file = CacheData->FileName();
    const QString snapshot = CacheSnapshot->FileName();
    const QByteArray header = "{" + TCacheSnapshot::Header(CacheSnapshot->Logon()).toUtf8() + ",";
    LogOff();
    const QByteArray good = ReadFileBytes(file);
    ASSERT_GT(good.size(), 64 * 1024);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"zeroed", QByteArray(good.size(), '\0')},
        {"truncated", good.left(good.size() / 2)},
        {"empty", QByteArray()},
        {"bad header", QByteArray(64, 'Z') + good.mid(64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot beside it still names this log-on: only the database is wrong.
        ASSERT_TRUE(ReadFileBytes(snapshot).startsWith(header));
        WriteFileBytes(file, c.bytes);
        messages.Messages.clear();
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
        EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
        Settle();
        // Every table again, from its first row: the old registry described the lost file.
        ExpectCacheEqualsServer();
        EXPECT_FALSE(CacheVersions("SECURITIES", "").isEmpty());
        const QStringList aside = AsideFiles(file);
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        EXPECT_EQ(ReadFileBytes(aside[0]), c.bytes);
        const QString log = LogText();
        EXPECT_TRUE(log.contains(QRegularExpression("\tWARNING\t.*cache data file can not be used.*moved aside to \"" +
                                                    QRegularExpression::escape(aside[0]))))
            << log.toStdString();
        LogOff();
        QFile::remove(aside[0]);
    }
}

TEST_F(LogonFiles, ALogOffWithSnapshotSavesPendingNeverWritesAnEmptyHeader) {
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    const QString file = CacheSnapshot->FileName();
    const QString header = TCacheSnapshot::Header(CacheSnapshot->Logon());
    LogOff();
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
        ASSERT_EQ(TCacheSnapshot::Header(CacheSnapshot->Logon()), header) << "the same log-on each round";
        // A version moves just before the log-off: its save is still waiting when the user goes.
        TCacheTableItem* table = CacheSnapshot->Tables().FindTable("ALL_TRADES", "");
        ASSERT_NE(table, nullptr);
        const int64_t stamped = table->Version() + 1;
        table->SetVersion(stamped);
        LogOff();

        const QByteArray text = ReadFileBytes(file);
        ASSERT_TRUE(text.startsWith("{" + header.toUtf8() + ",")) << text.left(300).constData();
        const TJson json = TJson::parse(text.constData(), nullptr, false);
        ASSERT_TRUE(json.is_object());
        int64_t saved = -1;
        for (const TJson& t : json["Tables"])
            if (t["Name"] == "ALL_TRADES") saved = t["Version"].get<int64_t>();
        EXPECT_EQ(saved, stamped) << "the last versions are kept under their log-on";
    }
}

TEST_F(LogonFiles, AUserLockLeftEmptyIsTakenAnotherHostsAfterTheQuestion) {
    const QString lock = TMutex::LockFileName("RAVO Quillet.TRADER1");
    WriteFileBytes(lock, "");  // what a power cut leaves
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    LogOff();

    // The home is shared with a machine whose terminal holds the lock, or did.
    const QByteArray far = "4242\nRavoQuillet\nfar-away\n";
    WriteFileBytes(lock, far);
    messages.Answer = TMessageAnswer::No;
    EXPECT_FALSE(LogOn());
    ASSERT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Confirmation);
    EXPECT_TRUE(messages.Messages[0].Text.contains("far-away"));
    EXPECT_TRUE(messages.Messages[0].Text.contains(lock)) << messages.Messages[0].Text.toStdString();
    EXPECT_EQ(ReadFileBytes(lock), far);
    EXPECT_EQ(server->exchange().stats().sessions, 0u) << "no session before the lock";

    messages.Messages.clear();
    messages.Answer = TMessageAnswer::Yes;
    ASSERT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(messages.Messages.size(), 1u) << "the question, nothing more";
    EXPECT_TRUE(UserMutex().Held());
    EXPECT_FALSE(ReadFileBytes(lock).contains("far-away"));
}
