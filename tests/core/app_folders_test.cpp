#include "core/app_folders.h"
#include "core/events.h"
#include "core/exception.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

class TUserHost : public TDObject {
public:
    bool LogIn(const QString& login) {
        return Publish<TOnUserLoggedIn>([&](TOnUserLoggedIn& e) { e.Login = login; });
    }
    bool LogOut() { return Publish<TOnUserLoggedOut>(); }
};

}  // namespace

TEST(AppFolders, FoldersFollowTheDataHomesAndTheUser) {
    TTempHome home;
    TMessageRecorder messages;
    auto folders = ObjectFactory().CreateObject<TAppFolders>();
    auto host = ObjectFactory().CreateObject<TUserHost>();
    EXPECT_EQ(folders->Folder(TAppFolders::fRoaming), home.DataHome() + "/RAVO/RAVO Quillet");
    EXPECT_EQ(folders->Folder(TAppFolders::fLocal), home.CacheHome() + "/RAVO/RAVO Quillet");
    EXPECT_EQ(folders->Folder(TAppFolders::fDefaults), folders->Folder(TAppFolders::fProgram) + "/Default");
    EXPECT_TRUE(folders->Folder(TAppFolders::fUserRoaming).isEmpty());

    try {
        folders->FileName(TAppFolders::fUserRoaming, QStringLiteral("profile.json"));
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not get full file name for profile.json."));
    }

    EXPECT_TRUE(host->LogIn(QStringLiteral("  trader1 ")));
    const QString roaming = home.DataHome() + "/RAVO/RAVO Quillet/Profiles/TRADER1";
    EXPECT_EQ(folders->Folder(TAppFolders::fUserRoaming), roaming);
    EXPECT_EQ(folders->Folder(TAppFolders::fUserLocal), home.CacheHome() + "/RAVO/RAVO Quillet/Profiles/TRADER1");
    EXPECT_EQ(folders->FileName(TAppFolders::fUserRoaming, "profile.json"), roaming + "/profile.json");
    for (const QString& dir : {roaming, home.DataHome() + "/RAVO", home.CacheHome() + "/RAVO/RAVO Quillet/Profiles"}) {
        QFileInfo info(dir);
        EXPECT_TRUE(info.isDir()) << dir.toStdString();
        EXPECT_EQ(FileMode(dir), 0700u)
            << dir.toStdString();
    }

    EXPECT_TRUE(host->LogOut());
    EXPECT_TRUE(folders->UserFolderName().isEmpty());
    EXPECT_TRUE(folders->Folder(TAppFolders::fUserRoaming).isEmpty());
    EXPECT_TRUE(messages.Messages.empty());
}

TEST(AppFolders, LoginsThatAreNoFolderNamesAreRefused) {
    TTempHome home;
    auto folders = ObjectFactory().CreateObject<TAppFolders>();
    auto host = ObjectFactory().CreateObject<TUserHost>();
    const char* refused[] = {"../etc", "a/b", "a b", "TOOLONGLOGIN1", "имя", "x\\y", ".", "a*"};
    for (const char* login : refused) {
        TMessageRecorder messages;
        EXPECT_FALSE(host->LogIn(QString::fromUtf8(login))) << login;
        ASSERT_EQ(messages.Messages.size(), 1u) << login;
        EXPECT_TRUE(messages.Messages[0].Text.startsWith(QStringLiteral("Invalid login"))) << login;
        EXPECT_TRUE(folders->Folder(TAppFolders::fUserRoaming).isEmpty()) << login;
    }
    EXPECT_FALSE(QDir(home.DataHome() + "/RAVO/RAVO Quillet/Profiles").exists());
    for (const char* login : {"A", "user_01", "TWELVECHARS1"}) {
        EXPECT_NO_THROW(folders->SetUser(QString::fromUtf8(login))) << login;
    }
}
