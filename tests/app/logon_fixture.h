#pragma once

// The terminal's whole log-on, headless: the builder's start services in a temporary home,
// against an in-process exchange simulator.

#include "core/logon_ui.h"
#include "ravosim/server.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

class TTestLogonUI : public ILogonUI {
public:
    QString Login = "TRADER1";
    QString Password = "demo1";
    QStringList Boards = {"EQBR"};
    bool NoCache = false;
    bool AskLogon(TLogonAnswers& answers) override {
        answers.Login = Login;
        answers.Password = Password;
        answers.NoCache = NoCache;
        return true;
    }
    bool AskBoards(const QStringList&, QStringList& chosen) override {
        chosen = Boards;
        return !Boards.isEmpty();
    }
};

class TLogonTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts (or restarts) the simulator on the same port.
    void StartServer(int port = 0);
    bool LogOn();
    void LogOff();
    // Runs the event loop (timer ticks, writes) for a while.
    void Run(int milliseconds);
    // Runs until every refresh has settled: no refresh running, no poll, nothing changed for a while.
    void Settle(int quietMs = 2500, int limitMs = 30000);
    // The server's rows of a table as the cache keeps them: versions of the rows, sorted.
    QList<qint64> ServerVersions(const QString& name, const QString& params);
    QList<qint64> CacheVersions(const QString& name, const QString& params);
    QString LogText();
    // Every table the list refreshes holds the server's rows.
    void ExpectCacheEqualsServer();

    TTempHome home;
    TMessageRecorder messages;
    TTestLogonUI ui;
    std::unique_ptr<ravo::sim::Server> server;
    int port = 0;
};
