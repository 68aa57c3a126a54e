// The session against the exchange simulator, in-process on a loopback port.

#include "core/app_folders.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translator.h"
#include "core/ui_facade.h"
#include "meta/access_manager.h"
#include "net/alert_monitor.h"
#include "net/profile.h"
#include "net/reference_clients.h"
#include "net/sys_time.h"
#include "net/user.h"
#include "net/user_client.h"
#include "ravosim/server.h"
#include "support/message_recorder.h"
#include "support/session_fixture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QThread>

namespace {

using ravo::sim::Fault;
using ravo::sim::FaultKind;
using Session = TSessionTest;

}  // namespace

// Each demo login either logs on with its role or is refused and left logged off. The connection
// then lists the successful logins.
TEST_F(Session, EachDemoUserLogsOnWithTheExpectedRole) {
    struct Case {
        const char* login;
        const char* role;  // "" when the log-on must fail
    };
    const Case cases[] = {
        {"TRADER1", "Trader"},     {"manager1", "FirmManager"}, {"ADMIN1", "TechAdmin"},
        {"INVESTOR1", "Investor"}, {"TRADER2", "Trader"},       {"NOROLE1", ""},
    };
    // Removes the wait after a log-off, so the loop's repeated log-ons are not slowed. That wait
    // is tested on its own below.
    User->LogoffPause = 0;
    for (const Case& c : cases) {
        messages.Messages.clear();
        const bool ok = LogOn(c.login);
        // `*c.role != 0` is true for any non-empty role, so an empty role means the log-on must
        // fail.
        EXPECT_EQ(ok, *c.role != 0) << c.login;
        if (ok) {
            EXPECT_EQ(User->RoleName(), c.role) << c.login;
            // A login given in lower case, such as "manager1", is stored in upper case.
            EXPECT_EQ(User->Login(), QString(c.login).toUpper());
            EXPECT_GT(User->SessionId(), 0);
            EXPECT_TRUE(User->TradeDate().isValid());
            // The metadata version is a 14-character string.
            EXPECT_EQ(User->MetadataVersion().size(), 14);
            EXPECT_TRUE(messages.Messages.empty()) << c.login;
            // The user folder is named after the upper-cased login.
            EXPECT_EQ(AppFolders->UserFolderName(), QString(c.login).toUpper());
            User->ExecuteLogout();
            EXPECT_FALSE(User->IsLogged());
        } else {
            // A log-on whose user has no role is undone: not logged and session id 0.
            EXPECT_FALSE(User->IsLogged()) << "a log-on without a role is undone";
            EXPECT_EQ(User->SessionId(), 0);
            EXPECT_FALSE(messages.Messages.empty()) << "the refusal is shown";
        }
    }
    // The connection remembers who logged on, sorted.
    EXPECT_EQ(Profile->Networks().Selected()->Users,
              (QStringList{"ADMIN1", "INVESTOR1", "MANAGER1", "TRADER1", "TRADER2"}));
}

TEST_F(Session, VersionBoardsTablesAndLogoff) {
    ASSERT_TRUE(LogOn("TRADER1"));
    EXPECT_TRUE(User->CheckVersion());
    // An older program version makes CheckVersion fail with a single message naming that version.
    User->ProgramVersion = "0.9.0.0";
    EXPECT_FALSE(User->CheckVersion());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.startsWith("Terminal version 0.9.0.0 is not supported"))
        << messages.Messages[0].Text.toStdString();
    messages.Messages.clear();

    EXPECT_TRUE(User->ExecuteSelectBoards("EQBR"));
    EXPECT_EQ(User->Boards(), "EQBR");
    // One unknown code refuses the whole request, and only that code is named.
    EXPECT_FALSE(User->ExecuteSelectBoards("EQBR,NOPE"));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Text, "Board \"NOPE\" is not available.");
    EXPECT_EQ(User->Boards(), "EQBR") << "a refusal keeps the old selection";

    QStringList records;
    for (const char* table : {"MARKETS", "BOARDS"}) {
        // An empty third argument asks for each table's records.
        EXPECT_TRUE(UserClient->LoadTableRecords(User->SessionId(), table, QString(), records)) << table;
        EXPECT_FALSE(records.isEmpty()) << table;
    }
    messages.Messages.clear();
    // An unknown table returns false and shows one message.
    EXPECT_FALSE(UserClient->LoadTableRecords(User->SessionId(), "NO_SUCH_TABLE", QString(), records));
    EXPECT_EQ(messages.Messages.size(), 1u);

    QStringList metadata;
    EXPECT_TRUE(UserClient->ExecuteMetadata(User->SessionId(), metadata));
    // The metadata's first line is JSON whose version field equals the session's metadata version.
    EXPECT_TRUE(metadata.first().startsWith("{\"version\":\"" + User->MetadataVersion()));

    // The id is kept so it can still be sent after the log-off.
    const int32_t id = User->SessionId();
    User->ExecuteLogout();
    EXPECT_FALSE(User->IsLogged());
    messages.Messages.clear();
    // Requests with the old id fail once the server has closed that session.
    EXPECT_FALSE(UserClient->LoadTableRecords(id, "MARKETS", QString(), records)) << "the session is gone";
}

// A log-on right after a log-off takes at least 1400 ms. After a 1600 ms sleep, the next log-on
// takes less than that.
TEST_F(Session, LogonAfterLogoffWaitsOutThePause) {
    ASSERT_TRUE(LogOn("TRADER1"));
    User->ExecuteLogout();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(LogOn("TRADER1"));
    EXPECT_GE(timer.elapsed(), 1400);
    User->ExecuteLogout();
    QThread::msleep(1600);
    timer.restart();
    ASSERT_TRUE(LogOn("TRADER1"));
    EXPECT_LT(timer.elapsed(), 1400) << "after the pause the log-on goes at once";
}

// A wrong password is shown under a fixed header and a blank line. The server's numeric code is
// not included.
TEST_F(Session, WrongPasswordIsShownWithoutItsCode) {
    EXPECT_FALSE(LogOn("TRADER1", "wrong"));
    ASSERT_EQ(messages.Messages.size(), 1u);
    const QString text = messages.Messages[0].Text;
    EXPECT_TRUE(text.startsWith("Error logging on server.\n\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("(103)")) << text.toStdString();
    EXPECT_FALSE(User->IsLogged());
    // The failed attempt leaves nothing that blocks a correct log-on.
    EXPECT_TRUE(LogOn("TRADER1")) << "a failed log-on leaves the way open";
}

TEST_F(Session, TheLogHoldsNoSecrets) {
    ASSERT_TRUE(LogOn("TRADER1"));
    // The session id as text, to prove it never reaches the log unmasked.
    const QString sid = QString::number(User->SessionId());
    User->ExecuteLogout();
    const QString log = LogText();
    // The password in the logged request is replaced by "***". The other fields stay readable.
    EXPECT_TRUE(log.contains(QRegularExpression(
        R"(\tDEBUG\t {8}\t<< Resource: "login" Request: "\{"userid":"TRADER1","password":"\*\*\*","language":"English"\}")")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(R"(\tDEBUG\t {8}\t< \d+ msec >)")));
    // The session id in the response is masked as "***", optionally followed by two digits.
    EXPECT_TRUE(log.contains(QRegularExpression(R"(\tDEBUG\t {8}\t>> Response: "\{"sessionid":"\*\*\*(?:\d\d)?")")));
    // The \1 back-reference requires the logged Version to equal the UpdateVersion captured
    // earlier in the same line.
    EXPECT_TRUE(log.contains(QRegularExpression(
        R"(\tINFO\t {8}\tUserLogged\. Login: TRADER1, Name: .+, FirmID: FIRM01, Role: Trader, MetaVersion: \d{14}, )"
        R"(UpdateVersion: (.*), SessionID: \*\*\*(?:\d\d)?, TradeDate: \d\d\.\d\d\.\d{4}, Version: \1)")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(R"(<< Resource: "logout" Request: "{"sessionid":"***)"));
    EXPECT_FALSE(log.contains("demo1"));
    // Even after the log-off request, the full id appears nowhere in the log.
    EXPECT_FALSE(log.contains(sid)) << "the session id appears only masked";
}

// A server error body that echoes a password and a session id is masked both in the log and in the
// message shown.
TEST_F(Session, AServerErrorBodyIsMaskedInTheLogAndInTheMessage) {
    // A failing server may echo the request it could not serve.
    Fault f;
    f.kind = FaultKind::Http500;
    f.resource = "login";
    // The body holds an error text, a password and a numeric session id.
    f.body = R"({"error":"Database is down","password":"hunter2","sessionid":87654321})";
    server->addFault(f);
    EXPECT_FALSE(LogOn("TRADER1"));
    ASSERT_EQ(messages.Messages.size(), 1u);
    const QString shown = messages.Messages[0].Text;
    // The message keeps the server's error text but neither secret.
    EXPECT_TRUE(shown.contains("Database is down")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("hunter2")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("87654321")) << shown.toStdString();

    const QString log = LogText();
    // The password becomes "***". The number 87654321 becomes the string "***21": three stars plus
    // its last two digits.
    EXPECT_TRUE(
        log.contains("\tERROR\t        \t>> Server Error: "
                     R"({"error":"Database is down","password":"***","sessionid":"***21"})"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("hunter2")) << log.toStdString();
    EXPECT_FALSE(log.contains("87654321")) << log.toStdString();
    EXPECT_FALSE(log.contains("demo1"));
}

// Five faults or settings on a plain client must each end in a false return, an empty response and
// a distinct error kind, with no exception.
TEST_F(Session, EveryFailureKindIsToldApartAndNothingRaises) {
    struct Case {
        const char* name;
        std::function<void(TNetworkClient&)> prepare;
        // -1 means the request failed without any transport error kind being set.
        int kind;  // -1: no transport error
        const char* errorText;
    };
    const QString root = server->rootUrl().c_str();
    const Case cases[] = {
        {"read time-out",
         [&](TNetworkClient& c) {
             Fault f;
             f.kind = FaultKind::Delay;
             f.resource = "time";
             // The delay of 3000 ms is longer than the 700 ms read time-out set below, so the
             // time-out fires first.
             f.delay = std::chrono::milliseconds(3000);
             server->addFault(f);
             c.ReadTimeout = 700;
         },
         int(TNetErrorKind::ReadTimeout), ""},
        {"dropped connection",
         [&](TNetworkClient&) {
             Fault f;
             f.kind = FaultKind::Drop;
             f.resource = "time";
             server->addFault(f);
         },
         int(TNetErrorKind::SocketError), ""},
        {"HTTP 500",
         [&](TNetworkClient&) {
             Fault f;
             f.kind = FaultKind::Http500;
             f.resource = "time";
             f.body = "Database is down";
             server->addFault(f);
         },
         int(TNetErrorKind::ServerError), ""},
        {"halt",
         [&](TNetworkClient&) {
             Fault f;
             f.kind = FaultKind::Halt;
             f.resource = "time";
             server->addFault(f);
         },
         -1, ""},
        {"another status", [&](TNetworkClient& c) { c.RootURL = root + "/nothing/here"; },
         int(TNetErrorKind::ServerError), ""},
    };
    for (const Case& c : cases) {
        // Clears any fault left over from the previous case before the next one is added.
        server->clearFaults();
        // A new client for each case, so a changed RootURL or ReadTimeout does not carry over.
        TNetworkClient client;
        client.ClientName = "ProbeClient";
        client.RootURL = root;
        c.prepare(client);
        QByteArray response;
        bool ok = true;
        EXPECT_NO_THROW(ok = client.Get("time", response)) << c.name;
        EXPECT_FALSE(ok) << c.name;
        // Every failure leaves the response empty.
        EXPECT_TRUE(response.isEmpty()) << c.name;
        EXPECT_EQ(client.LastErrorKind(), c.kind) << c.name;
    }
    server->clearFaults();

    // A broken answer passes the pipeline; the client that reads it fails and says so.
    ASSERT_TRUE(LogOn("TRADER1"));
    Fault broken;
    broken.kind = FaultKind::Malformed;
    broken.resource = "boards";
    // The boards answer arrives malformed. The transport accepts it, and only the user client
    // reading it fails.
    server->addFault(broken);
    messages.Messages.clear();
    EXPECT_FALSE(UserClient->ExecuteSelectBoards(User->SessionId(), "EQBR"));
    ASSERT_EQ(messages.Messages.size(), 1u);
    // The user client's message names the client, the method and the empty response.
    EXPECT_EQ(messages.Messages[0].Text,
              "UserClient.ExecuteSelectBoards error: Empty response on select boards request.");
    server->clearFaults();

    // The log must show each of the server-error, read time-out and socket-error lines from the
    // cases above.
    const QString log = LogText();
    EXPECT_TRUE(log.contains("\tERROR\t        \t>> Server Error: Database is down")) << log.toStdString();
    EXPECT_TRUE(log.contains("\tERROR\t        \t>> Read Timeout: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("\tERROR\t        \t>> Socket Error: ")) << log.toStdString();
}

TEST_F(Session, ConnectTimeoutOnAFullLoopbackPort) {
    // A listening socket whose queue is full drops further connection attempts unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    // The port stays zero from the value-initialised address, so bind picks a free one.
    // getsockname reads it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    // Four non-blocking connects fill the listener's queue without waiting for any of them to
    // finish.
    for (int i = 0; i < 4; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(s);
    }
    // Gives the pending connections a moment to queue up before the client tries.
    QThread::msleep(100);
    TNetworkClient client;
    client.RootURL = TNetworkClient::MakeRootURL("127.0.0.1", ntohs(address.sin_port), "TradeEngine");
    // With 500 ms allowed and the queue full, the client must report ConnectTimeout.
    client.ConnectTimeout = 500;
    QByteArray response;
    EXPECT_FALSE(client.Get("time", response));
    EXPECT_EQ(client.LastErrorKind(), int(TNetErrorKind::ConnectTimeout));
    // Closes the fillers and the listener so the test leaves no open sockets.
    for (int s : fillers) ::close(s);
    ::close(listener);
}

TEST_F(Session, HaltFromABackgroundClientEndsTheRunWhateverSucceedsMeanwhile) {
    ASSERT_TRUE(LogOn("TRADER1"));
    Fault f;
    f.kind = FaultKind::Halt;
    f.resource = "time";
    // With count 1, only the first "time" request halts, so the second client succeeds.
    f.count = 1;
    server->addFault(f);
    TSystimeClient halted(AlertMonitor);
    halted.RootURL = Profile->RootURL();
    EXPECT_FALSE(halted.GetSysTime().isValid());
    TSystimeClient fine(AlertMonitor);
    fine.RootURL = Profile->RootURL();
    // A later success does not cancel the halt already reported to the monitor.
    EXPECT_TRUE(fine.GetSysTime().isValid());
    // Check acts on the pending halt: the alert fires and the fixture's exit counter becomes 1.
    AlertMonitor->Check();
    EXPECT_TRUE(AlertMonitor->Fired());
    EXPECT_EQ(exits, 1);
    // The server's own words come first, in the message and in the log.
    EXPECT_TRUE(AlertMonitor->AlertText().startsWith("Trading system is stopped.\nPerhaps, trading session has ended"))
        << AlertMonitor->AlertText().toStdString();
    EXPECT_TRUE(LogText().contains("Trading system is stopped."));
}

// A server restarted (or one that closed the session) answers "no such session": the first such
// answer of a background client ends the session, once, with the server's words.
TEST_F(Session, ASessionTheServerNoLongerKnowsEndsTheRunAtTheFirstAnswer) {
    ASSERT_TRUE(LogOn("TRADER1"));
    const int32_t sid = User->SessionId();
    // The simulator forgets every session, as it would after a restart.
    server->exchange().dropSessions();
    TSecuritiesClient securities(AlertMonitor);
    securities.RootURL = Profile->RootURL();
    QStringList lines;
    EXPECT_FALSE(securities.LoadRecords(sid, lines));
    // The client tells "no such session" apart by its own code.
    EXPECT_EQ(securities.LastErrorCode(), TNetworkClient::NoSessionCode);
    AlertMonitor->Check();
    EXPECT_TRUE(AlertMonitor->Fired());
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(AlertMonitor->AlertText().startsWith("Session is not found or has expired.\n"))
        << AlertMonitor->AlertText().toStdString();
    // A second Check does not end the run again.
    AlertMonitor->Check();
    EXPECT_EQ(exits, 1) << "once";
}

// The monitor fires after eleven background failures in a row, not after ten, and any success in
// between resets the count.
TEST_F(Session, ElevenBackgroundFailuresInARowEndTheRunTenDoNot) {
    Fault drop;
    drop.kind = FaultKind::Drop;
    drop.resource = "time";
    server->addFault(drop);
    // Each failure uses a new client that shares the one monitor, so the count is kept by the
    // monitor.
    auto fail = [&](int times) {
        for (int i = 0; i < times; ++i) {
            TSystimeClient c(AlertMonitor);
            c.RootURL = Profile->RootURL();
            c.GetSysTime();
        }
    };
    fail(10);
    AlertMonitor->Check();
    EXPECT_FALSE(AlertMonitor->Fired());
    server->clearFaults();
    TSystimeClient ok(AlertMonitor);
    ok.RootURL = Profile->RootURL();
    EXPECT_TRUE(ok.GetSysTime().isValid());
    // One success brings the failure count back to zero.
    EXPECT_EQ(AlertMonitor->FailureCount(), 0) << "a success resets the count";
    server->addFault(drop);
    // Eleven failures in a row, counted from the reset, make the monitor fire.
    fail(11);
    AlertMonitor->Check();
    EXPECT_TRUE(AlertMonitor->Fired());
    // The alert names the host the clients could not reach.
    EXPECT_EQ(AlertMonitor->AlertText(), "Server unavailable at 127.0.0.1");
    EXPECT_EQ(exits, 1);
}

TEST_F(Session, ReferenceDataClients) {
    ASSERT_TRUE(LogOn("TRADER1"));
    const int32_t sid = User->SessionId();
    const QString root = Profile->RootURL();

    TSecuritiesClient securities(AlertMonitor);
    securities.RootURL = root;
    QStringList lines;
    ASSERT_TRUE(securities.LoadRecords(sid, lines));
    ASSERT_GT(lines.size(), 1);
    bool ok = false;
    // The first line must parse as an integer, which the test calls the table version.
    lines[0].toLongLong(&ok);
    EXPECT_TRUE(ok) << "the first line is the table version";
    // The first record has a character with code 127 somewhere after its first position.
    EXPECT_GT(lines[1].indexOf(QChar(127)), 0);

    TSecCurrencyClient currencies(AlertMonitor);
    currencies.RootURL = root;
    QHash<QString, QString> map;
    currencies.ExecuteRefresh(sid, map);
    EXPECT_FALSE(map.isEmpty());
    // Every currency value in the map is at most three characters long.
    for (const QString& c : map) EXPECT_LE(c.size(), 3);

    TBridgeUsersRefreshClient bridge(AlertMonitor);
    bridge.RootURL = root;
    EXPECT_TRUE(bridge.ExecuteRefresh(sid, lines));
    EXPECT_FALSE(lines.isEmpty());

    TTablesRefreshClient refresh(AlertMonitor);
    refresh.RootURL = root;
    QStringList changed;
    // An empty body is not sent and returns false.
    EXPECT_FALSE(refresh.ExecuteRefresh(QByteArray(), changed)) << "an empty request is not sent";
    TJson body = TJson::object();
    body["sessionid"] = sid;
    // Asks about MARKETS with empty params and version 0. The test expects MARKETS in the changed
    // list.
    body["tables"] = TJson::array({{{"name", "MARKETS"}, {"params", ""}, {"ver", 0}}});
    EXPECT_TRUE(refresh.ExecuteRefresh(TNetworkClient::MakeBody(body), changed));
    // A changed entry is the table name, then "|", then its params, which are empty here.
    EXPECT_TRUE(changed.contains("MARKETS|")) << changed.join(',').toStdString();
}

TEST_F(Session, ServerTimeIsAskedOnTheFifthTickAndAdvancedBetween) {
    auto sysTime = ObjectFactory().CreateObject<TSysTime>();
    sysTime->RootURL = Profile->RootURL();
    // With no time known yet, tick 1 starts a request. The wait below lasts until the answer
    // arrives.
    sysTime->DoOnTimerTick(1);  // nothing known: ask
    ASSERT_TRUE(WaitUntil([&] { return sysTime->Time().isValid(); }));
    const QDateTime first = sysTime->Time();
    for (int tick = 2; tick <= 4; ++tick) sysTime->DoOnTimerTick(tick);
    // Ticks 2 to 4 each add one second without asking, so the time is first plus 3 s.
    EXPECT_EQ(sysTime->Time(), first.addSecs(3));
    EXPECT_FALSE(sysTime->Requesting());
    sysTime->DoOnTimerTick(5);
    // Tick 5 asks again: either the request is still under way or its answer has already changed
    // the time.
    EXPECT_TRUE(sysTime->Requesting() || sysTime->Time() != first.addSecs(3));
}

TEST_F(Session, FreeingTheServerTimeAbortsTheRequestUnderWay) {
    Fault silence;
    silence.kind = FaultKind::Silence;
    silence.resource = "time";
    // With the fault in place, requests to "time" get no answer, so the request stays open.
    server->addFault(silence);
    auto sysTime = ObjectFactory().CreateObject<TSysTime>();
    sysTime->RootURL = Profile->RootURL();
    sysTime->DoOnTimerTick(5);
    ASSERT_TRUE(sysTime->Requesting());
    // A request is already under way, so this tick does not start a second one.
    sysTime->DoOnTimerTick(10);  // at most one request at a time
    QElapsedTimer timer;
    timer.start();
    sysTime.reset();  // joins the worker after aborting it
    // Destroying the object aborts the silent request well before 10 s.
    EXPECT_LT(timer.elapsed(), 10000);
    server->clearFaults();
    const QString log = LogText();
    EXPECT_TRUE(log.contains("\tDEBUG\t")) << log.toStdString();
    EXPECT_TRUE(log.contains(">> Request aborted: \"time\"")) << log.toStdString();
    // The abort is logged at DEBUG with the resource name, and nothing is logged as ERROR.
    EXPECT_FALSE(log.contains("\tERROR\t")) << "stopping on purpose is no error";
}
