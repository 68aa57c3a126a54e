// Every test program runs with a core application, so the main thread has an event loop,
// and its event dispatch hands exceptions to the debugger as the program's does.

#include "core/guarded_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    TGuardedApplication<QCoreApplication> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
