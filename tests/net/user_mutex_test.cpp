#include "core/user_mutex.h"
#include "core/app_folders.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

TEST(UserMutex, OneTerminalPerUser) {
    TTempHome home;
    TMutex first, second;
    EXPECT_FALSE(first.Acquire(QString()));
    EXPECT_EQ(first.LastError(), "Empty application name");

    ASSERT_TRUE(first.Acquire("RAVO Quillet.TRADER1"));
    EXPECT_FALSE(first.Acquire("RAVO Quillet.TRADER2"));
    EXPECT_EQ(first.LastError(), "Previous application not stopped");

    EXPECT_TRUE(second.Exists("RAVO Quillet.TRADER1"));
    EXPECT_FALSE(second.Acquire("RAVO Quillet.TRADER1"));
    EXPECT_EQ(second.LastError(), "User already working");

    EXPECT_FALSE(second.Exists("RAVO Quillet.TRADER2")) << "another user can log on";
    EXPECT_TRUE(second.Acquire("RAVO Quillet.TRADER2"));
    second.Release();

    first.Release();
    EXPECT_FALSE(second.Exists("RAVO Quillet.TRADER1"));
    EXPECT_TRUE(TMutex::LockFileName("RAVO Quillet.TRADER1").startsWith(home.CacheHome() + "/RAVO/RAVO Quillet/"));
}
