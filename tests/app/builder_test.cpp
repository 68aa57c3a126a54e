/*
 * Checks that the builder's start services live from CreateStartServices to FreeStartServices.
 * Creation sets the global folders, debugger, translator and UI facade, opens the log under the
 * temporary data home, and calls the ShowMainWindow hook once, after the UI facade exists. An
 * exception thrown from an event handler must end up in the log as an ERROR line, with no message
 * shown to the user. Freeing nulls every one of these globals and closes the log, whose file keeps
 * the start INFO line.
 */
#include "app/builder.h"
#include "core/app_folders.h"
#include "core/debugger.h"
#include "core/log.h"
#include "core/translator.h"
#include "core/ui_facade.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

TEST(Builder, StartServicesLiveFromStartToEnd) {
    TTempHome home;
    TMessageRecorder messages;
    CloseLog();
    int shown = 0;
    Builder().ShowMainWindow = [&] {
        // The main window comes after the services it needs.
        EXPECT_NE(UIFacade, nullptr);
        ++shown;
    };
    Builder().CreateStartServices();
    EXPECT_EQ(shown, 1);
    ASSERT_NE(AppFolders, nullptr);
    EXPECT_NE(Debugger, nullptr);
    EXPECT_NE(Translator, nullptr);
    const QString logFile = home.DataHome() + "/RAVO/RAVO Quillet/Debug.log";
    EXPECT_EQ(LogFileName(), logFile);

    // An exception that reaches the event loop is logged, not shown.
    struct TThrower : QObject {
        bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
    } thrower;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &event);  // the application's dispatch catches it

    Builder().FreeStartServices();
    // The hook captures the local counter by reference, so it is cleared before the test returns
    // and the counter goes out of scope.
    Builder().ShowMainWindow = nullptr;
    EXPECT_EQ(AppFolders, nullptr);
    EXPECT_EQ(Debugger, nullptr);
    EXPECT_EQ(Translator, nullptr);
    EXPECT_EQ(UIFacade, nullptr);
    EXPECT_TRUE(LogFileName().isEmpty()) << "the log is closed";
    const QString log = QString::fromUtf8(ReadFileBytes(logFile));
    EXPECT_TRUE(log.contains("\tINFO\t        \tRAVO Quillet 1.")) << log.toStdString();
    EXPECT_TRUE(log.contains("\tERROR\t        \tClass: QObject. Exception: handler failed")) << log.toStdString();
    EXPECT_TRUE(messages.Messages.empty());
}
