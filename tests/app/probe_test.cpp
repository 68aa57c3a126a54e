// ravo-probe against a simulator: its dump of ORDERS is the server's ORDERS, its views the windows' rows.

#include "core/json.h"
#include "core/version.h"
#include "ravosim/server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <map>
#include <memory>

namespace {

// A simulator to run the probe against, and a home of its own.
class Probe : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }
    void Start(std::vector<ravo::sim::Fault> faults, int fillOrders = 0) {
        ravo::sim::ServerOptions options;
        options.exchange.terminalVersion = ProgramVersion();
        options.faults = std::move(faults);
        options.fill.orders = fillOrders;
        options.fill.user = "TRADER1";
        // The tables' polls begin once the log-on and its first load are through.
        options.log = [this](const std::string& line) {
            if (line.find(" refresh") != std::string::npos) ++polls;
        };
        server = std::make_unique<ravo::sim::Server>(options);
        server->start();
    }
    // Runs the probe as TRADER1 on board EQBR.
    void RunProbe(QProcess& probe, const QStringList& more) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PROBE_PASSWORD", "demo1");
        env.insert("XDG_DATA_HOME", home.DataHome());
        env.insert("XDG_CACHE_HOME", home.CacheHome());
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationDirPath() + "/ravo-probe",
                    QStringList{"--host", "127.0.0.1", "--port", QString::number(server->port()), "--user", "TRADER1",
                                "--password-env", "PROBE_PASSWORD", "--boards", "EQBR"} +
                        more);
    }
    TTempHome home;
    std::atomic<int> polls{0};
    std::unique_ptr<ravo::sim::Server> server;
};

}  // namespace

TEST_F(Probe, DumpOfOrdersMatchesTheServer) {
    QProcess probe;
    RunProbe(probe, {"--seconds", "1", "--dump", "ORDERS"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();
    QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QStringList header = lines.takeFirst().split(';');
    const int orderNo = header.indexOf("ORDERNO"), ver = header.indexOf("VER");
    ASSERT_GE(orderNo, 0);
    ASSERT_GE(ver, 0);
    QStringList dumped;
    for (const QString& line : lines) dumped << line.section(';', orderNo, orderNo) + "/" + line.section(';', ver, ver);
    dumped.sort();

    // The same rows as the server gives a session of the same user.
    const TJson logon = TJson::parse(server->exchange().login("TRADER1", "demo1", "English", "127.0.0.1"));
    const int64_t session = logon["sessionid"].get<int64_t>();
    server->exchange().selectBoards(session, "EQBR");
    const TJson table = TJson::parse(server->exchange().table(session, "ORDERS", "", 0));
    QStringList served;
    for (const auto& r : table["records"]) {
        const QString record = QString::fromStdString(r["r"].get<std::string>());
        for (const QString& piece : record.split(QChar(127), Qt::SkipEmptyParts))
            if (piece.startsWith("00")) served << piece.mid(2) + "/" + QString::number(r["v"].get<int64_t>());
    }
    served.sort();
    EXPECT_FALSE(served.isEmpty());
    EXPECT_EQ(dumped, served) << err.toStdString();
}

TEST_F(Probe, ViewsPrintTablesAsTheirWindowsShowThem) {
    QProcess probe;
    RunProbe(probe, {"--seconds", "2", "--view", "ORDERS", "--view", "ORDERBOOK:EQBR,BRST", "--dump", "ORDERS"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();
    const QStringList blocks = QString::fromUtf8(probe.readAllStandardOutput()).split("\n\n");
    ASSERT_EQ(blocks.size(), 2) << err.toStdString();
    // The dump comes first, then the two views.
    const QStringList lines = blocks[0].split('\n', Qt::SkipEmptyParts);
    int ordersHeader = -1;
    for (int i = 1; i < lines.size(); ++i)
        if (!lines[i].at(0).isDigit()) ordersHeader = i;  // the window's captions
    ASSERT_GT(ordersHeader, 0) << blocks[0].toStdString();
    const int dumpRows = ordersHeader - 1;
    const int viewRows = static_cast<int>(lines.size()) - ordersHeader - 1;
    EXPECT_GT(viewRows, 0);
    EXPECT_EQ(viewRows, dumpRows) << "one window row per cache row";
    const QStringList book = blocks[1].split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(book[0].count(';'), 2) << book[0].toStdString();  // buy lots; price; sell lots
    EXPECT_GT(book.size(), 1) << "the demo market has resting orders in BRST";
}

TEST_F(Probe, BoardsAllTakesWhatTheBoardSelectionOffersAndTheProfileKeepsIt) {
    QProcess probe;
    RunProbe(probe, {"--seconds", "0", "--boards", "all"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();

    // Every active board of an active market, as the server lists them.
    const TJson logon = TJson::parse(server->exchange().login("TRADER1", "demo1", "English", "127.0.0.1"));
    const int64_t session = logon["sessionid"].get<int64_t>();
    auto fields = [&](const char* table) {
        std::vector<std::map<int, QString>> rows;
        const TJson answer = TJson::parse(server->exchange().table(session, table, "", 0));
        for (const auto& r : answer["records"]) {
            std::map<int, QString> row;
            for (const QString& piece :
                 QString::fromStdString(r["r"].get<std::string>()).split(QChar(127), Qt::SkipEmptyParts))
                row[piece.left(2).toInt()] = piece.mid(2).trimmed();
            rows.push_back(row);
        }
        return rows;
    };
    QStringList activeMarkets, offered;
    for (auto& m : fields("MARKETS"))
        if (m[2] == "A") activeMarkets << m[0];
    for (auto& b : fields("BOARDS"))
        if (b[2] == "A" && activeMarkets.contains(b[5])) offered << b[0];
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_FALSE(offered.contains("EQAU")) << "a suspended board is not offered";

    QFile file(home.DataHome() + "/RAVO/RAVO Quillet/Profiles/TRADER1/profile.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TJson profile = TJson::parse(file.readAll().toStdString());
    QStringList kept;
    for (const auto& b : profile["Profile"]["Boards"]) kept << QString::fromStdString(b.get<std::string>());
    kept.sort();
    offered.sort();
    EXPECT_EQ(kept, offered);
}

// The server halts the session while the probe runs: the probe ends at once with one line that
// says why and exit 2, and reads nothing of the cache the log-off freed.
TEST_F(Probe, AHaltEndsTheRunAtOnceWithTheReasonAndNoCrash) {
    server.reset();
    Start({ravo::sim::parseFault("kind=halt,resource=refresh,after=3,count=1")});
    QProcess probe;
    QElapsedTimer took;
    took.start();
    RunProbe(probe, {"--seconds", "30", "--stats", "--dump", "ORDERS", "--view", "ORDERS"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(probe.exitCode(), 2) << err.toStdString();
    EXPECT_LT(took.elapsed(), 20000) << "not the whole run";
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    const QStringList lines = err.split('\n', Qt::SkipEmptyParts).filter("ravo-probe");
    EXPECT_EQ(lines.size(), 1) << err.toStdString();
}

// A refresh the server fails on the way is an error logged: the run's output is suspect, exit 2.
TEST_F(Probe, AnErrorOnTheWayEndsWithExitTwo) {
    server.reset();
    Start({ravo::sim::parseFault("kind=error500,resource=refresh,after=1,count=1")});
    QProcess probe;
    RunProbe(probe, {"--seconds", "4", "--dump", "ORDERS"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(probe.exitCode(), 2) << err.toStdString();
}

// Right after the log-on of a big market, with no time to refresh, the dump and the window hold
// every row the server has: the probe waits for the first load to be in.
TEST_F(Probe, ABigTableIsPrintedWholeRightAfterTheLogOn) {
    server.reset();
    Start({}, 20000);
    const TJson logon = TJson::parse(server->exchange().login("TRADER1", "demo1", "English", "127.0.0.1"));
    const int64_t session = logon["sessionid"].get<int64_t>();
    server->exchange().selectBoards(session, "EQBR");
    const int served =
        static_cast<int>(TJson::parse(server->exchange().table(session, "ORDERS", "", 0))["records"].size());
    ASSERT_GT(served, 20000);

    QProcess probe;
    RunProbe(probe, {"--seconds", "0", "--dump", "ORDERS", "--view", "ORDERS"});
    ASSERT_TRUE(probe.waitForFinished(180000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();
    // The dump's header and rows, then the window's header and rows.
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 * (served + 1)) << err.toStdString();
    EXPECT_EQ(lines[served + 1].count(';'), lines.back().count(';')) << "the window's header after the dump's rows";
}

// The server restarted mid-run (its sessions forgotten): the probe ends within two polls with one
// line naming the reason, exit 2, and no crash.
TEST_F(Probe, ASessionTheServerForgetsEndsTheRunAtOnce) {
    QProcess probe;
    RunProbe(probe, {"--seconds", "60", "--dump", "ORDERS"});
    ASSERT_TRUE(probe.waitForStarted());
    QElapsedTimer took;
    took.start();
    while (polls == 0 && took.elapsed() < 60000) probe.waitForFinished(50);
    ASSERT_GT(polls, 0) << "the probe works";
    ASSERT_EQ(probe.state(), QProcess::Running);
    server->exchange().dropSessions();
    QElapsedTimer ended;
    ended.start();
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_LT(ended.elapsed(), 5000) << "within two polls";
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(probe.exitCode(), 2) << err.toStdString();
    const QStringList lines = err.split('\n', Qt::SkipEmptyParts).filter("ravo-probe");
    ASSERT_EQ(lines.size(), 1) << err.toStdString();
    EXPECT_TRUE(lines[0].contains("Session is not found or has expired.")) << lines[0].toStdString();
}

// A refused password is never quoted and a long value only in part: not on either output, not
// in any log.
TEST_F(Probe, RefusedValuesLeaveNoPasswordAndNoLongTextBehind) {
    const QString secret = "Kv7#pLx2-far-too-wide";
    const QString huge = QString(100 * 1024, 'm');
    QProcess probe;
    RunProbe(probe, {"--seconds", "0", "--exec", "CHANGE_PASSWORD:CURRENTPW=demo1,NEWPW=" + secret, "--exec",
                     "MESSAGE_SEND:MESSAGE=" + huge});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitCode(), 3) << err.toStdString();
    // In the profile's language: the parts that name the value, the parameter and the transaction.
    const QStringList lines = err.split('\n');
    const auto line = [&](const char* param) {
        for (const QString& l : lines)
            if (l.contains(param)) return l;
        return QString();
    };
    EXPECT_TRUE(line("NEWPW").contains("\"****\"")) << err.toStdString();
    EXPECT_TRUE(line("NEWPW").contains("CHANGE_PASSWORD")) << err.toStdString();
    EXPECT_TRUE(line("MESSAGE_SEND").contains("\"" + QString(256, 'm') + "... ("));
    EXPECT_TRUE(line("MESSAGE_SEND").contains(QString::number(huge.size() - 256)));
    QStringList logs;
    QDirIterator files(home.DataHome(), {"Debug.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) logs << QString::fromUtf8(ReadFileBytes(files.next()));
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(logs.join('\n').contains("\"****\"")) << "the refusal is logged";
    for (const QString& text : QStringList{err, out} + logs) {
        EXPECT_FALSE(text.contains(secret));
        EXPECT_FALSE(text.contains(QString(257, 'm'))) << "the long value whole";
    }
}

TEST_F(Probe, AnotherHostsLockIsTakenOverOnlyWithItsOption) {
    // The user's lock as the terminal names it, held by a machine that shares this home.
    const QString folder = home.CacheHome() + "/RAVO/RAVO Quillet";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray digest = QCryptographicHash::hash("RAVO Quillet.TRADER1", QCryptographicHash::Sha256).toHex();
    const QString lock = folder + "/" + QString::fromLatin1(digest.left(32)) + ".lock";
    WriteFileBytes(lock, "4242\nRavoQuillet\nfar-away\n");

    QProcess refused;
    RunProbe(refused, {"--seconds", "0"});
    ASSERT_TRUE(refused.waitForFinished(60000));
    const QString err = QString::fromUtf8(refused.readAllStandardError());
    EXPECT_EQ(refused.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("far-away") && err.contains(lock)) << err.toStdString();
    EXPECT_TRUE(ReadFileBytes(lock).contains("far-away"));

    QProcess taken;
    RunProbe(taken, {"--seconds", "0", "--take-over-lock"});
    ASSERT_TRUE(taken.waitForFinished(60000));
    EXPECT_EQ(taken.exitCode(), 0) << taken.readAllStandardError().toStdString();
}

TEST_F(Probe, ExecTakesAReservedParameterNameWithAnEmptyValue) {
    QProcess probe;
    RunProbe(probe, {"--seconds", "0", "--boards", "EQN2", "--exec",
                     "NEGDEAL:ACCOUNT=T010001,BUYSELL=B,SECBOARD=EQN2,SECCODE=BRST,CPFIRMID=FIRM02,PRICE=120000,"
                     "VALUE=,QUANTITY=10"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(probe.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(probe.readAllStandardOutput()).startsWith("exec NEGDEAL: code 0: "))
        << err.toStdString();
}

// A packet file is entered line by line as the execution dialog enters it, into a packet of the
// probe's own: the lines picked go, each printed with its status and the server's answer.
TEST_F(Probe, PacketFilesAreEnteredLineByLineAndAFailedLineExitsThree) {
    const QString csv = home.Path() + "/orders.csv";
    WriteFileBytes(csv,
                   "SECCODE;SECBOARD;ACCOUNT;BUYSELL;MKTLIMIT;PRICE;QUANTITY;CLIENTCODE;BROKERREF;ACTIVATIONTIME;"
                   "SPLITFLAG;IMMCANCEL;PRICEYIELDENTERTYPE;MMORDER;MFO;P_ACCNT;P_CODE\r\n"
                   "PLAG;EQBR;T010001;B;L;1.9;1;;;;S;;;;;;\r\n"
                   "PLAG;EQBR;T010001;S;L;1.9;5000;;;;S;;;;;;\r\n"
                   "PLAG;EQBR;T010001;B;L;1.9;2;;;;S;;;;;;\r\n");
    const QString pkt = home.Path() + "/order.pkt";
    WriteFileBytes(pkt, R"({"DialogParams": [{"Name": "ORDER", "ParamSet": [
        {"SECCODE": "PLAG", "SECBOARD": "EQBR", "ACCOUNT": "T010001", "BUYSELL": "B", "MKTLIMIT": "L",
         "PRICE": 19000, "QUANTITY": 3, "SPLITFLAG": "S"}]}]})");
    QProcess probe;
    RunProbe(probe, {"--seconds", "0", "--packet", csv, "--packet-lines", "1-2", "--packet", pkt});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(probe.exitCode(), 3) << err.toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString() << err.toStdString();
    EXPECT_TRUE(lines[1].startsWith("line 1: entered: (205) ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("line 2: failed: (412) ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "line 3: not entered");
    EXPECT_TRUE(lines[5].startsWith("line 1: entered: (205) ")) << lines[5].toStdString();
    // The user's packets are not touched; the probe's keep the statuses and no journal is left.
    const QString folder = home.DataHome() + "/RAVO/RAVO Quillet/Profiles/TRADER1/";
    EXPECT_FALSE(QFile::exists(folder + "packet.json"));
    EXPECT_TRUE(ReadFileBytes(folder + "probe-packet.json").contains("\"TRANSTATUS\": 1"));
    EXPECT_FALSE(QFile::exists(folder + "probe-packet.json.journal"));

    // Lines that all go in exit 0; a list naming no line of the file is refused.
    QProcess again;
    RunProbe(again, {"--seconds", "0", "--packet", pkt});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    QProcess wrong;
    RunProbe(wrong, {"--seconds", "0", "--packet", pkt, "--packet-lines", "2"});
    ASSERT_TRUE(wrong.waitForFinished(60000));
    EXPECT_EQ(wrong.exitCode(), 1) << wrong.readAllStandardError().toStdString();
}
