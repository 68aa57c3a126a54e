/*
 * Checks where the folders object puts the program's and the user's folders under the temporary
 * home. It checks how a login published as an event sets and clears the user folders, and which
 * logins are refused. It also checks that folders and files left readable by others are tightened
 * to 0700 and 0600, both when the folders are created and again at log-on. TUserHost publishes the
 * log-in and log-out events the folders object reacts to. SetImmutable uses a Linux file flag to
 * make a file whose mode cannot be changed, so a test can show the failure is logged and the rest
 * goes on.
 */
#include "core/app_folders.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/log.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Lets tests change the user through events rather than by calling SetUser; LogIn answers false
// when the login is refused, as the refused-login test shows.
class TUserHost : public TDObject {
public:
    bool LogIn(const QString& login) {
        return Publish<TOnUserLoggedIn>([&](TOnUserLoggedIn& e) { e.Login = login; });
    }
    bool LogOut() { return Publish<TOnUserLoggedOut>(); }
};

// An immutable file refuses a new mode even to its owner.
bool SetImmutable(const QString& path, bool on) {
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; the file's other flags are written back as they were
        // read.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // False when the file cannot be opened or either ioctl fails, for example without the
    // privilege to set the flag or on a file system that lacks it.
    return ok;
}

}  // namespace

// Before any login only the program-wide folders have names; the user folders are empty, and
// FileName on one of them throws.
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

    // The login is trimmed and upper-cased, so "  trader1 " names the folder TRADER1; logging in
    // also creates the user folders.
    EXPECT_TRUE(host->LogIn(QStringLiteral("  trader1 ")));
    const QString roaming = home.DataHome() + "/RAVO/RAVO Quillet/Profiles/TRADER1";
    EXPECT_EQ(folders->Folder(TAppFolders::fUserRoaming), roaming);
    EXPECT_EQ(folders->Folder(TAppFolders::fUserLocal), home.CacheHome() + "/RAVO/RAVO Quillet/Profiles/TRADER1");
    EXPECT_EQ(folders->FileName(TAppFolders::fUserRoaming, "profile.json"), roaming + "/profile.json");
    // The intermediate folders are checked as well as the leaf: every level created must be 0700.
    for (const QString& dir : {roaming, home.DataHome() + "/RAVO", home.CacheHome() + "/RAVO/RAVO Quillet/Profiles"}) {
        QFileInfo info(dir);
        EXPECT_TRUE(info.isDir()) << dir.toStdString();
        EXPECT_EQ(FileMode(dir), 0700u) << dir.toStdString();
    }

    // Logging out clears the user's folder name, so the user folders are empty again.
    EXPECT_TRUE(host->LogOut());
    EXPECT_TRUE(folders->UserFolderName().isEmpty());
    EXPECT_TRUE(folders->Folder(TAppFolders::fUserRoaming).isEmpty());
    EXPECT_TRUE(messages.Messages.empty());
}

// Each refused login must fail the event, show exactly one "Invalid login" message and leave no
// user folder set. The list holds path separators, a space, thirteen characters, non-Latin
// letters, a backslash, a lone dot and a wildcard.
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
    // No refused login got far enough to create even the Profiles folder.
    EXPECT_FALSE(QDir(home.DataHome() + "/RAVO/RAVO Quillet/Profiles").exists());
    // The accepted edges: a single letter, lower case with a digit and an underscore, and exactly
    // twelve characters.
    for (const char* login : {"A", "user_01", "TWELVECHARS1"}) {
        EXPECT_NO_THROW(folders->SetUser(QString::fromUtf8(login))) << login;
    }
}

TEST(AppFolders, WhatAnOlderBuildLeftReadableIsMadePrivate) {
    TTempHome home;
    TMessageRecorder messages;
    const QString roaming = home.DataHome() + "/RAVO/RAVO Quillet";
    const QString local = home.CacheHome() + "/RAVO/RAVO Quillet";
    const QString user = roaming + "/Profiles/TRADER1";
    const QString outside = home.Path() + "/outside.txt";
    // Every level from the first folder under the data home down to a nested user subfolder, plus
    // the cache-side folders.
    const QStringList folders = {home.DataHome() + "/RAVO", roaming, roaming + "/Profiles",      user,
                                 user + "/Sheets",          local,   local + "/Profiles/TRADER1"};
    const QStringList files = {roaming + "/Debug.log",     roaming + "/profile.json",
                               user + "/profile.json",     user + "/snapshot.json",
                               user + "/cachedata.fdb",    user + "/Debug.log",
                               user + "/Sheets/Main.json", local + "/Profiles/TRADER1/user.lock"};
    auto loosen = [](const QString& path, QFile::Permissions p) { ASSERT_TRUE(QFile::setPermissions(path, p)); };
    const auto folder755 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::ExeOther;
    const auto file644 = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Created first and loosened after, so the starting modes do not depend on the umask.
    for (const QString& f : folders) ASSERT_TRUE(QDir().mkpath(f));
    for (const QString& f : folders) loosen(f, folder755);
    for (const QString& f : files) WriteFileBytes(f, "x");
    for (const QString& f : files) loosen(f, file644);
    WriteFileBytes(outside, "x");
    loosen(outside, file644);
    // A link out of the tree must not carry the change outside it.
    ASSERT_TRUE(QFile::link(outside, user + "/link.txt"));
    // The data home itself is loosened too, to show that CreateFolders stops at the folders it
    // owns.
    loosen(home.DataHome(), folder755);

    auto appFolders = ObjectFactory().CreateObject<TAppFolders>();
    appFolders->CreateFolders();
    for (const QString& f : folders) EXPECT_EQ(FileMode(f), 0700u) << f.toStdString();
    for (const QString& f : files) EXPECT_EQ(FileMode(f), 0600u) << f.toStdString();
    // The link inside the user folder points at a file outside the tree; that target keeps 0644,
    // so the walk does not follow links.
    EXPECT_EQ(FileMode(outside), 0644u) << "reached through a link";
    EXPECT_EQ(FileMode(home.DataHome()), 0755u) << "the data home is not the program's";

    // At log-on the user's folders are looked at again.
    loosen(user + "/profile.json", file644);
    loosen(user + "/Sheets", folder755);
    auto host = ObjectFactory().CreateObject<TUserHost>();
    EXPECT_TRUE(host->LogIn("trader1"));
    EXPECT_EQ(FileMode(user + "/profile.json"), 0600u);
    EXPECT_EQ(FileMode(user + "/Sheets"), 0700u);
    EXPECT_TRUE(messages.Messages.empty());
}

// At start the log is not open yet when the folders are made: the warning must still reach it.
TEST(AppFolders, AModeThatCanNotBeChangedIsLoggedAndTheStartGoesOn) {
    TTempHome home;
    TMessageRecorder messages;
    const QString roaming = home.DataHome() + "/RAVO/RAVO Quillet";
    const QString user = roaming + "/Profiles/TRADER1";
    ASSERT_TRUE(QDir().mkpath(user));
    const auto file644 = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const char* name : {"/cachedata.fdb", "/profile.json"}) {
        WriteFileBytes(user + name, "x");
        ASSERT_TRUE(QFile::setPermissions(user + name, file644));
    }
    // Setting the flag needs a privilege; without it the test is skipped rather than failed.
    if (!SetImmutable(user + "/cachedata.fdb", true)) GTEST_SKIP() << "no immutable files here";
    // Clears the flag from a destructor, so the flag is cleared however the test leaves this
    // scope, an early assertion included.
    struct TMutable {
        QString path;
        ~TMutable() { SetImmutable(path, false); }  // or the temporary home can not be removed
    } undo{user + "/cachedata.fdb"};

    // Closing the log first puts it in the not-yet-open state of a program start.
    CloseLog();
    AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
    EXPECT_NO_THROW(AppFolders->CreateFolders());
    FreeAndNil(AppFolders);
    // Closing again writes what was queued, so the file can be read.
    CloseLog();

    EXPECT_EQ(FileMode(user + "/profile.json"), 0600u) << "the rest is still made private";
    EXPECT_EQ(FileMode(user + "/cachedata.fdb"), 0644u);
    // With no log file name set, the line lands in Debug.log of the roaming folder, carrying the
    // path and the system's error text.
    const QString log = QString::fromUtf8(ReadFileBytes(roaming + "/Debug.log"));
    EXPECT_TRUE(log.contains("\tWARNING\t        \tAppFolders.CreateFolders: can not make private \"" + user +
                             "/cachedata.fdb\": Operation not permitted"))
        << log.toStdString();
    EXPECT_TRUE(messages.Messages.empty());
}
