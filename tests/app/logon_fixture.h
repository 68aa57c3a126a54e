#pragma once

// The terminal's whole log-on, headless: the builder's start services in a temporary home,
// against an in-process exchange simulator.

#include "core/logon_ui.h"
#include "ravosim/server.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QVariant>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    bool AskBoards(TSelectBoardsModel& model) override;
};

class TLogonTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts (or restarts) the simulator on the same port; a description other than the demo's
    // when given.
    void StartServer(int port = 0);
    // The requests the simulator has answered for a resource ("exec", "login" ...) since it started.
    int Requests(const std::string& resource) const;
    std::string MetadataText;
    // Empty: the demo scenario.
    std::string ScenarioText;
    bool LogOn();
    void LogOff();
    // Runs the event loop (timer ticks, writes) for a while.
    void Run(int milliseconds);
    // Runs until the terminal holds every row the server has of its tables, no refresh runs and
    // every open table has read what the cache holds.
    void Settle(int limitMs = 30000);
    // The server has nothing newer than the terminal holds of any table it refreshes.
    bool CaughtUp();
    // The server's rows of a table as the cache keeps them: versions of the rows, sorted.
    QList<qint64> ServerVersions(const QString& name, const QString& params);
    QList<qint64> CacheVersions(const QString& name, const QString& params);
    QString LogText();
    // The first column of the first row of a query on the cache; null when there is none.
    QVariant Scalar(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values = {});
    static QVariant ScalarOnReader(const QString& sql, const std::vector<std::pair<QString, QVariant>>& values);
    // Every table the list refreshes holds the server's rows.
    void ExpectCacheEqualsServer();
    // The cache table of (name, params) holds exactly the server's rows, value by value, NULLs
    // included (fields the server does not send are left out of the comparison).
    void ExpectRowsEqualServer(const QString& name, const QString& params);
    // The same for every table of the cache but the positional BRIDGE_CLIENTS.
    void ExpectWholeCacheEqualsServer();
    // The server's rows of a table: record version to field values by field number ("null" kept).
    QMap<qint64, QMap<int, QString>> ServerRows(const QString& name, const QString& params);
    // A transaction as another user of the scenario, straight through the simulator: logged on
    // with the demo password, the boards taken, the parameters laid out as the terminal sends
    // them, logged off. The simulator's answer ({"result","code"}, code 0 when done).
    std::string ExecAs(const std::string& login, const std::string& tran,
                       const std::map<std::string, std::string>& values, const std::string& boards = "");

    TTempHome home;
    TMessageRecorder messages;
    TTestLogonUI ui;
    std::unique_ptr<ravo::sim::Server> server;
    int port = 0;

private:
    struct TRequestCounts;
    std::shared_ptr<TRequestCounts> requests_;
};
