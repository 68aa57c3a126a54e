/*
 * Tests the profile that reads the shared config.json into language, log-on flags, window bounds
 * and a list of network connections, and writes it back. TFolders sets up the app folders before
 * each test and frees them afterwards. The tests cover the first start, which writes the defaults,
 * and broken files, which are set aside and replaced by a file built from what could be read. They
 * also cover network selection with its published notice, and Apply, which passes the selected
 * root URL on to user clients.
 */
#include "net/profile.h"
#include "core/app_folders.h"
#include "core/exception.h"
#include "core/json.h"
#include "net/user_client.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct TFolders {
    TFolders() {
        AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
        AppFolders->CreateFolders();
    }
    ~TFolders() { FreeAndNil(AppFolders); }
    // Full path of config.json in the roaming folder, the file each test writes or reads.
    QString Config() const { return AppFolders->FileName(TAppFolders::fRoaming, "config.json"); }
    // As a member, home is built before the constructor body creates the folders and destroyed
    // after the destructor body frees them.
    TTempHome home;
};

// Records each notification so a test can count what a subscription published and with which
// parameter.
struct TSelections : TDObject {
    void Notify(int32_t id, intptr_t param) override { events.emplace_back(id, param); }
    std::vector<std::pair<int32_t, intptr_t>> events;
};

}  // namespace

// In an empty folder Init succeeds with one Default Connection and saves it. A second profile
// reads those values back, and neither shows a message.
TEST(Profile, FirstStartWritesTheDefaultsAndReadsThemBack) {
    TFolders folders;
    TMessageRecorder messages;
    {
        // The block destroys the first profile before the file is loaded.
        auto profile = ObjectFactory().CreateObject<TProfile>();
        EXPECT_TRUE(profile->Init());
        ASSERT_EQ(profile->Networks().Count(), 1);
        EXPECT_EQ(profile->Networks().Selected()->Name(), "Default Connection");
        EXPECT_EQ(profile->RootURL(), "http://127.0.0.1:8008/tradeengine");
    }
    TJson saved;
    ASSERT_TRUE(TPersistedObject::LoadJson(folders.Config(), saved));
    EXPECT_EQ(saved["config"]["Language"], "Russian");
    ASSERT_TRUE(saved["networks"].is_array());
    EXPECT_EQ(saved["networks"][0]["Name"], "Default Connection");
    EXPECT_EQ(saved["networks"][0]["Active"], true);
    EXPECT_EQ(saved["networks"][0]["Server"], "TradeEngine");
    EXPECT_EQ(saved["networks"][0]["ECP"]["Port1"], 2024);
    // IDN is generated; the test checks only its length of 36 characters.
    EXPECT_EQ(FromStd(saved["networks"][0]["IDN"].get<std::string>()).size(), 36);

    auto again = ObjectFactory().CreateObject<TProfile>();
    EXPECT_TRUE(again->Init());
    EXPECT_EQ(again->Language(), "Russian");
    // AutoLogon and ConfirmQuit default to true when the file was written from defaults.
    EXPECT_TRUE(again->AutoLogon());
    EXPECT_TRUE(again->ConfirmQuit());
    EXPECT_EQ(again->Networks().Selected()->Identifier, FromStd(saved["networks"][0]["IDN"].get<std::string>()));
    EXPECT_TRUE(messages.Messages.empty());
}

// A broken file makes the first Init return false with one message, and a copy of it is set aside
// under a config.*.json name. The second Init reads the rewritten file without complaint.
TEST(Profile, AMalformedFileIsReportedOnceAndWrittenAnewFromWhatCouldBeRead) {
    TFolders folders;
    TMessageRecorder messages;
    // Backup is Active, so it is the selected network whenever it can be read.
    const QByteArray written =
        R"({"config":{"Language":"Ukrainian","LastUser":"TRADER1","AutoLogon":false},"networks":[)"
        R"({"IDN":"A1","Name":"Main","Host":"10.0.0.5","Port":9001,"Users":["TRADER1"]},)"
        R"({"IDN":"B2","Name":"Backup","Host":"10.0.0.6","Port":8009,"Active":true}]})";
    const struct {
        const char* what;
        QByteArray text;
        QString language, lastUser;
        bool autoLogon;
        QStringList networks;  // name@host:port, the selected one first
    } cases[] = {
        {"not JSON", "{oops", "Russian", "", true, {"Default Connection@127.0.0.1:8008"}},
        {"zeroed", QByteArray(300, '\0'), "Russian", "", true, {"Default Connection@127.0.0.1:8008"}},
        {"networks not a list",
         R"({"config":{},"networks":{}})",
         "Russian",
         "",
         true,
         {"Default Connection@127.0.0.1:8008"}},
        {"no config", R"({"networks":[]})", "Russian", "", true, {"Default Connection@127.0.0.1:8008"}},
        // Cut inside the second connection's port: its digits may be missing, so the port is not taken.
        {"cut short",
         written.left(written.indexOf("8009") + 2),
         "Ukrainian",
         "TRADER1",
         false,
         {"Main@10.0.0.5:9001", "Backup@10.0.0.6:8008"}},
        {"cut in the first connection",
         written.left(written.indexOf("\"Port\":9001")),
         "Ukrainian",
         "TRADER1",
         false,
         {"Main@10.0.0.5:8008"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDir folder = QFileInfo(folders.Config()).dir();
        // Copies set aside by earlier cases are removed so exactly one copy stands for this case.
        for (const QString& old : folder.entryList({"config.*.json"})) QFile::remove(folder.filePath(old));
        WriteFileBytes(folders.Config(), c.text);
        // Start 0 reads the broken file, and start 1 reads the file that start 0 wrote in its
        // place.
        for (int start = 0; start < 2; ++start) {
            messages.Messages.clear();
            auto profile = ObjectFactory().CreateObject<TProfile>();
            EXPECT_EQ(profile->Init(), start > 0) << "start " << start;
            if (start == 0) {
                ASSERT_EQ(messages.Messages.size(), 1u);
                EXPECT_EQ(messages.Messages[0].Text,
                          QStringLiteral("Ошибочный формат файла общих настроек \"%1\".").arg(folders.Config()));
                const QStringList aside = folder.entryList({"config.*.json"});
                ASSERT_EQ(aside.size(), 1);
                EXPECT_EQ(ReadFileBytes(folder.filePath(aside[0])), c.text);
            } else {
                EXPECT_TRUE(messages.Messages.empty()) << "reported once: the file was written anew";
            }
            EXPECT_EQ(profile->Language(), c.language);
            EXPECT_EQ(profile->LastUser(), c.lastUser);
            EXPECT_EQ(profile->AutoLogon(), c.autoLogon);
            EXPECT_TRUE(profile->ConfirmQuit()) << "a value the file did not hold keeps its default";
            QStringList networks;
            const TNetwork* selected = profile->Networks().Selected();
            ASSERT_NE(selected, nullptr);
            // i = -1 puts the selected network first, then the rest in order with the selected one
            // skipped, matching the layout of the table's lists.
            for (int i = -1; i < profile->Networks().Count(); ++i) {
                const TNetwork* n = i < 0 ? selected : profile->Networks().At(i);
                if (i >= 0 && n == selected) continue;
                networks << QStringLiteral("%1@%2:%3").arg(n->Name(), n->Host).arg(n->Port);
            }
            // Values read before a cut are kept, and a connection whose port was lost gets 8008,
            // the same port as the default connection.
            EXPECT_EQ(networks, c.networks);
        }
    }
}

TEST(Profile, NetworksUsersSchemeAndSelection) {
    TFolders folders;
    TMessageRecorder messages;
    // Secure is marked Active, so it is selected, and its scheme and Server path form the root
    // URL.
    WriteFileBytes(folders.Config(), R"({"config":{"Language":"Ukrainian","LastUser":"TRADER1","AutoLogon":false,
        "Bounds":{"X":1,"Y":2,"W":3,"H":4}},
      "networks":[{"IDN":"A","Name":"Main","Host":"127.0.0.1","Port":9000,"Server":"TradeEngine","Users":["ZED","AMY"]},
                  {"IDN":"B","Name":"Secure","Host":"10.0.0.5","Port":443,"Server":"Ext_Path","Scheme":"https",
                   "ECP":{"Signing":true,"KeyFile":"k.key","Host1":"1.1.1.1","Port1":1,"Host2":"2.2.2.2","Port2":2},
                   "Active":true}]})");
    auto profile = ObjectFactory().CreateObject<TProfile>();
    auto watcher = ObjectFactory().CreateObject<TSelections>();
    profile->Publisher().Subscribe(watcher.get(), 1);
    ASSERT_TRUE(profile->Init());
    EXPECT_EQ(profile->Language(), "Ukrainian");
    EXPECT_FALSE(profile->AutoLogon());
    // Bounds[3] holds the H value 4 from the file.
    EXPECT_EQ(profile->Bounds[3], 4);
    TNetwork* secure = profile->Networks().Selected();
    ASSERT_NE(secure, nullptr);
    EXPECT_EQ(secure->Name(), "Secure");
    EXPECT_TRUE(secure->Signing);
    // The Server path Ext_Path appears lowercased in the root URL.
    EXPECT_EQ(profile->RootURL(), "https://10.0.0.5:443/ext_path");

    // The lookup finds IDN "A" from "a", so identifiers match regardless of case.
    TNetwork* main = profile->Networks().FindByIdentifier("a");
    ASSERT_NE(main, nullptr);
    main->AddUser("BOB");
    main->AddUser("BOB");
    // AddUser ignores the duplicate and keeps Users sorted: ZED and AMY plus BOB twice give AMY,
    // BOB, ZED.
    EXPECT_EQ(main->Users, (QStringList{"AMY", "BOB", "ZED"}));

    const size_t before = watcher->events.size();
    // A real change of selection notifies the subscriber with id 1 and the network pointer as the
    // parameter. Selecting the same network again publishes nothing.
    profile->Networks().Select(main);
    profile->Networks().Select(main);
    ASSERT_EQ(watcher->events.size(), before + 1) << "selecting the selected one publishes nothing";
    EXPECT_EQ(watcher->events.back(), std::make_pair(int32_t(1), reinterpret_cast<intptr_t>(main)));

    // A new profile reads back the selection, the users and the scheme.
    auto reread = ObjectFactory().CreateObject<TProfile>();
    ASSERT_TRUE(reread->Init());
    EXPECT_EQ(reread->Networks().Selected()->Identifier, "A");
    EXPECT_EQ(reread->Networks().FindByIdentifier("A")->Users, (QStringList{"AMY", "BOB", "ZED"}));
    EXPECT_EQ(reread->Networks().FindByIdentifier("B")->Scheme, "https");

    // Deleting the selected network leaves none selected.
    delete reread->Networks().Selected();
    EXPECT_EQ(reread->Networks().Selected(), nullptr);
    // With no selection, RootURL throws, and Apply below returns false without showing a message.
    try {
        reread->RootURL();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not get root URL. There is not selected network profile.");
    }
    EXPECT_FALSE(reread->Apply());
    EXPECT_TRUE(messages.Messages.empty());
}

TEST(Profile, LanguageChangeHintAndApply) {
    TFolders folders;
    TMessageRecorder messages;
    auto profile = ObjectFactory().CreateObject<TProfile>();
    ASSERT_TRUE(profile->Init());
    EXPECT_TRUE(messages.Messages.empty()) << "loading shows no hint";
    // Empty text or the current language Russian shows nothing. Only a real change, to English,
    // shows the language hint.
    profile->SetLanguage("");
    profile->SetLanguage("Russian");
    EXPECT_TRUE(messages.Messages.empty());
    profile->SetLanguage("English");
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.startsWith("You have changed application interface language."));

    // The client exists before Apply, and Apply still sets its RootURL from the edited selected
    // network.
    auto client = ObjectFactory().CreateObject<TUserClient>();
    TNetwork* n = profile->Networks().Selected();
    n->Host = "127.0.0.1";
    n->Port = 8123;
    n->Server = "TradeEngine";
    EXPECT_TRUE(profile->Apply());
    EXPECT_EQ(client->RootURL, "http://127.0.0.1:8123/tradeengine");
}
