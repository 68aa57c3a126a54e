/*
 * Checks TMutex, the per-user lock that lets only one terminal hold a given application name, and
 * the lock files it leaves behind. Each test runs inside a TTempHome, so lock files go under that
 * temporary cache home. The first test covers refusals and their LastError texts. The second
 * writes a lock file's text by hand and then acquires. That text holds a process number, a name
 * and a host name, and sometimes a machine id and a boot line. What is missing or foreign in it
 * decides whether Acquire takes the lock at once or refuses until TakeOver is called.
 */
#include "core/user_mutex.h"
#include "core/app_folders.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSysInfo>

TEST(UserMutex, OneTerminalPerUser) {
    TTempHome home;
    TMutex first, second;
    // An empty name is refused, and LastError gives its own text for it.
    EXPECT_FALSE(first.Acquire(QString()));
    EXPECT_EQ(first.LastError(), "Empty application name");

    // A mutex already holding one name refuses a second name rather than switching to it, so first
    // still holds TRADER1 afterwards.
    ASSERT_TRUE(first.Acquire("RAVO Quillet.TRADER1"));
    EXPECT_FALSE(first.Acquire("RAVO Quillet.TRADER2"));
    EXPECT_EQ(first.LastError(), "Previous application not stopped");

    // Exists only looks at the lock; it sees the TRADER1 lock that first holds.
    EXPECT_TRUE(second.Exists("RAVO Quillet.TRADER1"));
    // A second TMutex in the same process is refused a name that is already held, so the lock
    // works per name and not per process.
    EXPECT_FALSE(second.Acquire("RAVO Quillet.TRADER1"));
    EXPECT_EQ(second.LastError(), "User already working");

    // The lock is per user name, so TRADER2 is free while TRADER1 is held.
    EXPECT_FALSE(second.Exists("RAVO Quillet.TRADER2")) << "another user can log on";
    EXPECT_TRUE(second.Acquire("RAVO Quillet.TRADER2"));
    second.Release();

    first.Release();
    // After Release, the name no longer shows as held.
    EXPECT_FALSE(second.Exists("RAVO Quillet.TRADER1"));
    // The lock file's path starts with the temporary cache home followed by "/RAVO/RAVO Quillet/".
    EXPECT_TRUE(TMutex::LockFileName("RAVO Quillet.TRADER1").startsWith(home.CacheHome() + "/RAVO/RAVO Quillet/"));
}

// What a power cut, a killed terminal or a home shared with another machine leaves in the lock
// file decides whether the next log-on may take the lock.
TEST(UserMutex, ALockFileThatNamesNobodyIsStaleAnotherHostsLockIsTakenOverOnlyWhenAsked) {
    TTempHome home;
    const QString name = "RAVO Quillet.TRADER1";
    const QString file = TMutex::LockFileName(name);
    const QByteArray thisId = QSysInfo::machineUniqueId();
    // Each case gives the file's text and, when the lock belongs to another host, the host name
    // that the refusal must report.
    const struct {
        const char* what;
        QByteArray text;
        QString otherHost;  // empty: the lock is taken at once
    } cases[] = {
        {"empty", "", ""},
        {"not a lock", "\x01\x02garbage", ""},
        {"no process number", "\nRavoQuillet\nfar-away\n", ""},
        {"this host, its process gone", "999999999\nRavoQuillet\n" + QSysInfo::machineHostName().toUtf8() + "\n", ""},
        {"another host's name", "4242\nRavoQuillet\nfar-away\n", "far-away"},
        {"another machine's id", "4242\nRavoQuillet\nfar-away\n" + (thisId + "-other") + "\nboot\n", "far-away"},
    };
    // Each case rewrites the file first, so no case depends on the one before; the Release at the
    // end frees the lock for the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, c.text);
        TMutex mutex;
        if (c.otherHost.isEmpty()) {
            // These texts name nobody alive here: they are empty, unreadable, lack a process
            // number, or give a process number 999999999 under this host's own name. In every such
            // case Acquire takes the lock at once.
            EXPECT_TRUE(mutex.Acquire(name)) << mutex.LastError().toStdString();
        } else {
            // Another host's lock is refused. OtherHost and LastError name that host, LastError
            // also gives the file's path, and the file keeps its text.
            EXPECT_FALSE(mutex.Acquire(name));
            EXPECT_EQ(mutex.OtherHost(), c.otherHost);
            EXPECT_TRUE(mutex.LastError().contains(c.otherHost));
            EXPECT_TRUE(mutex.LastError().contains(file)) << mutex.LastError().toStdString();
            EXPECT_EQ(ReadFileBytes(file), c.text) << "refused: the lock stays as it was";
            // Only an explicit TakeOver takes a lock that another host holds.
            EXPECT_TRUE(mutex.TakeOver(name)) << mutex.LastError().toStdString();
        }
        EXPECT_TRUE(mutex.Held());
        // However the lock was taken, the file now begins with this process's number and a
        // newline.
        EXPECT_TRUE(ReadFileBytes(file).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
        mutex.Release();
    }

    // A live holder whose file lost its text keeps the lock: it still has the file locked.
    TMutex holder, second;
    // A live holder also keeps the file locked, so emptying the file's text frees nothing.
    ASSERT_TRUE(holder.Acquire(name));
    WriteFileBytes(file, "");
    // Both Acquire and TakeOver are refused with the same error as for a live holder, and holder
    // still holds the lock.
    EXPECT_FALSE(second.Acquire(name));
    EXPECT_FALSE(second.TakeOver(name));
    EXPECT_EQ(second.LastError(), "User already working");
    EXPECT_TRUE(holder.Held());
}
