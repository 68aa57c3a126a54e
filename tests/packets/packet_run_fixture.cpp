/*
 * Opens a packet model for each run test and gives the tests order lines, a slow "exec" on the
 * simulator and a wait for a run to end. The model is opened in SetUp and dropped in TearDown. The
 * orders pointer points into whichever model OpenModel built last.
 */
#include "packet_run_fixture.h"

#include "ravosim/server.h"
#include "trading/confirmation_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void TPacketRunTest::SetUp() {
    TPacketsTest::SetUp();
    OpenModel();
}

void TPacketRunTest::TearDown() {
    // The confirmation hook is cleared first, because a hook set by a test may capture that test.
    SetConfirmUI(nullptr);
    model.reset();
    TPacketsTest::TearDown();
}

void TPacketRunTest::OpenModel() {
    // Resetting before make_unique destroys the old model before the new one reads its files;
    // plain assignment would build the new one first.
    model.reset();
    model = std::make_unique<TPacketModel>();
    model->Init();
    orders = model->PacketOfKind(1);
}

void TPacketRunTest::AddOrder(TPacket& packet, int lots, char side, const char* board, int price) {
    AddRecord(packet, {{"SECBOARD", board},
                       {"SECCODE", "PLAG"},
                       {"ACCOUNT", "T010001"},
                       {"BUYSELL", QString(QChar::fromLatin1(side))},
                       {"MKTLIMIT", "L"},
                       {"SPLITFLAG", "S"},
                       {"IMMCANCEL", " "},
                       {"PRICE", price},
                       {"QUANTITY", lots},
                       {"TRANSTATUS", 0}});
}

void TPacketRunTest::DelayExec(int ms, int count) {
    ravo::sim::Fault slow;
    slow.kind = ravo::sim::FaultKind::Delay;
    slow.resource = "exec";
    slow.delay = std::chrono::milliseconds(ms);
    slow.count = count;
    server->addFault(slow);
}

QString TPacketRunTest::Statuses(const TPacket& packet) {
    QStringList statuses;
    for (int row = 0; row < packet.RecordCount(); ++row) statuses << QString::number(packet.Status(row));
    return statuses.join(',');
}

bool TPacketRunTest::RunToEnd(TPacketRun& run, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (run.Running() && timer.elapsed() < limitMs) {
        // The limit is checked only between passes, so the wait can run past limitMs by up to one
        // pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return !run.Running();
}

QStringList TPacketRunTest::Shown(TMessageKind kind) const {
    QStringList texts;
    for (const auto& m : messages.Messages)
        if (m.Kind == kind) texts << m.Text;
    return texts;
}
