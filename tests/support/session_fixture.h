#pragma once

// The start services of the connection, in a temporary home, against a fresh
// exchange simulator on a loopback port.

#include "ravosim/server.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

class TSessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool LogOn(const QString& login, const QString& password = "demo1");
    // The log so far (the writer is closed and opened again to flush it).
    QString LogText();

    TTempHome home;
    TMessageRecorder messages;
    std::unique_ptr<ravo::sim::Server> server;
    QString logFile;
    int exits = 0;
};
