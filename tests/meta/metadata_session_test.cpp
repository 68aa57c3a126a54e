// The simulator's full metadata, downloaded once per version and loaded as each user.

#include "core/app_folders.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "support/session_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace {
using MetaSession = TSessionTest;

// Counts how often the log records a request for the metadata resource. The session tests compare
// this count with the number of downloads they expect so far, so each extra fetch raises it by
// one.
int MetadataRequests(const QString& log) { return log.count("<< Resource: \"metadata\""); }
}  // namespace

TEST_F(MetaSession, EachUserLoadsTheFullMetadata) {
    User->LogoffPause = 0;
    // Five logons in turn, each building a fresh TMetaData and then logging out. Metadata saved
    // under one login must still load correctly for the next one.
    for (const char* login : {"TRADER1", "MANAGER1", "ADMIN1", "INVESTOR1", "TRADER2"}) {
        ASSERT_TRUE(LogOn(login)) << login;
        auto md = ObjectFactory().CreateObject<TMetaData>();
        ASSERT_TRUE(md->Init()) << login;
        // The loaded metadata must carry the same version as the logged-on user session.
        EXPECT_EQ(md->Version(), User->MetadataVersion());
        for (const char* table :
             {"SECURITIES", "ORDERS", "TRADES", "EXT_ORDERBOOK", "REPOTERM", "TRANSLOG", "BRIDGE_CLIENTS"})
            EXPECT_NE(md->FindTable(table), nullptr) << login << " " << table;
        EXPECT_NE(md->FindTransaction("ORDER"), nullptr) << login;
        // The "A" constant of TQuoteBasis must be absent for every user.
        EXPECT_EQ(md->FindConst("TQuoteBasis", "A"), nullptr);
        User->ExecuteLogout();
    }
    // Across all five logons, no message may have been raised for the user.
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(MetaSession, DownloadedOncePerVersionAndAgainWhenTheFileIsNotCurrent) {
    User->LogoffPause = 0;
    ASSERT_TRUE(LogOn("TRADER1"));
    auto md = ObjectFactory().CreateObject<TMetaData>();
    ASSERT_TRUE(md->Init());
    const QString file = md->FileName();
    EXPECT_TRUE(QFileInfo(file).fileName() == "MetaData-EN.json");
    // The saved file must start with the compact version key followed by the session's version,
    // with nothing in between.
    EXPECT_TRUE(ReadFileBytes(file).startsWith("{\"version\":\"" + User->MetadataVersion().toUtf8() + "\""));
    EXPECT_TRUE(ReadFileBytes(file).contains("\r\n")) << "saved with CR LF line ends";
    User->ExecuteLogout();

    ASSERT_TRUE(LogOn("TRADER1"));
    auto again = ObjectFactory().CreateObject<TMetaData>();
    ASSERT_TRUE(again->Init());
    // The second logon loads the same version from the saved file, so the request count stays at
    // one.
    EXPECT_EQ(MetadataRequests(LogText()), 1) << "the same version is not fetched twice";

    // Pretty-printed: the version is not where it is looked for.
    QByteArray text = ReadFileBytes(file);
    // The replacement keeps the version but moves it away from the compact prefix, so the file no
    // longer counts as current and a second request follows.
    text.replace("{\"version\":\"", "{\r\n  \"version\": \"");
    WriteFileBytes(file, text);
    auto third = ObjectFactory().CreateObject<TMetaData>();
    ASSERT_TRUE(third->Init());
    EXPECT_EQ(MetadataRequests(LogText()), 2);

    // A current header over a broken body is fetched again once, without troubling the user.
    text = ReadFileBytes(file);
    // Keeping only the first 200 bytes leaves a current header over a cut body. Init must still
    // succeed, by fetching a third time.
    WriteFileBytes(file, text.left(200));
    auto fourth = ObjectFactory().CreateObject<TMetaData>();
    ASSERT_TRUE(fourth->Init());
    EXPECT_EQ(MetadataRequests(LogText()), 3);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}
