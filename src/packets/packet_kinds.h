#pragma once

// The five kinds of packet. What each kind is (its code, parameter set, dialog, grid and file
// columns) is its entry in a table; two kinds add behaviour of their own.

#include "packets/packet.h"

// One kind of packet.
struct TPacketKind {
    int Code;
    TParamSetKind ParamSet;
    TTranDialog Dialog;
    const char* Right;
    // "NAME width" pairs separated by commas: the grid's columns.
    const char* Grid;
    const char* CsvColumns;
    QString (*Caption)();
};

class TOrdersPacket final : public TPacket {
public:
    TOrdersPacket();
};

class TNegdealsPacket final : public TPacket {
public:
    TNegdealsPacket();
    // The deal's direction is chosen again in the dialog.
    bool EditRecord(int dialogMode, TBaseParamSet& set) override;
};

class TQuotesPacket final : public TPacket {
public:
    TQuotesPacket();
};

class TRepoQuotesPacket final : public TPacket {
public:
    TRepoQuotesPacket();

protected:
    // REPOVALUE is shown under the caption of the order's repo value.
    void CreateTable() override;
};

class TWithdrawalPacket final : public TPacket {
public:
    TWithdrawalPacket();
};

constexpr int PacketKindCount = 5;
// A packet of a kind code (1 to 5); null for any other code.
std::unique_ptr<TPacket> NewPacket(int kind);
