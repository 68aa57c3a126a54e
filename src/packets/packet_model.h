#pragma once

// The five packets of the user, kept in "packet.json" in the user's roaming folder: loaded by
// Init, saved by Save and when the model goes. Records keep their GUIDs and statuses across a
// save and a load. A file that can not be read is moved aside (the time in its name) and the
// user told, so that nothing read from it is ever written over it. A packet whose transaction
// the server does not describe keeps its records in the file untouched.

#include "core/json_fwd.h"
#include "core/persisted.h"

#include <memory>

class TDPublisher;
class TPacket;
class TPacketList;

class TPacketModel : public TPersistedObject {
public:
    TPacketModel();
    ~TPacketModel() override;

    void InitFileNames() override;
    // Creates the five packets, loads the file and publishes 500.
    bool Init() override;
    // False when the file was there and could not be read (the packets then start empty).
    bool Load() override;
    // Atomically; false after logging and telling the user.
    bool Save() override;

    TPacketList& Packets() const { return *packets_; }
    TDPublisher& Publisher() const { return *publisher_; }
    TPacket* PacketOfKind(int kind) const;

private:
    // The file could be neither read nor moved aside: it is left as it is.
    bool keepFile_ = false;
    // The file's elements of packets that can not hold records (the metadata lacks their
    // transaction): written back as they were read, not emptied.
    std::unique_ptr<TJson> unread_;
    std::unique_ptr<TDPublisher> publisher_;
    std::unique_ptr<TPacketList> packets_;
};
