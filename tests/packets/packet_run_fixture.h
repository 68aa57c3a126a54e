#pragma once

// Packet runs against the simulator: the user's packets opened as the packet dialog opens them,
// order lines the simulator enters or refuses, and a run waited for.

#include "packet_fixture.h"

#include "packets/packet_model.h"
#include "packets/packet_run.h"

#include <QString>

#include <memory>

class TPacketRunTest : public TPacketsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the user's packets (again): a journal left by a cut-off run is replayed.
    void OpenModel();
    // A limit order of TRADER1's account T010001 for PLAG at 2.0000 (or the price given, in units
    // of 0.0001). A sale beyond the account's 20 000 securities is refused by the server ("(412) ...").
    static void AddOrder(TPacket& packet, int lots, char side = 'B', const char* board = "EQBR", int price = 20000);
    // The statuses of the rows, "1,2,1".
    static QString Statuses(const TPacket& packet);
    // The simulator answers "exec" that much later: every request, or the next `count` ones.
    void DelayExec(int ms, int count = -1);
    // Runs the event loop until the run ends; false when it did not within the limit.
    static bool RunToEnd(TPacketRun& run, int limitMs = 30000);
    // The messages of a kind shown so far.
    QStringList Shown(TMessageKind kind) const;

    std::unique_ptr<TPacketModel> model;
    TPacket* orders = nullptr;
};
