#pragma once

// The five packets in kind order (the index is the kind code minus one, and the tab's index),
// with the active one and the publisher they tell of their changes.

#include "core/collection.h"

#include <QString>

class TDPublisher;
class TPacket;
class TPacketModel;

class TPacketList : public TDCollection {
public:
    // The publisher is not owned; null: the packets tell nobody.
    explicit TPacketList(TDPublisher* publisher = nullptr) : publisher_(publisher) {}

    // Creates the five packets in kind order (after removing any there were).
    void CreatePackets();

    TPacket* At(int index) const;
    TPacket* FindByKind(int kind) const;
    // By transaction name, compared exactly.
    TPacket* FindByTableName(const QString& name) const;
    // The packet of the active tab; null when the index is out of range.
    TPacket* Current() const;

    int CurrentIndex = 0;
    TDPublisher* Publisher() const { return publisher_; }
    // The model the list belongs to; null for a list of its own.
    TPacketModel* Model = nullptr;

protected:
    bool IsItemClass(const TDCollectionItem* item) const override;

private:
    TDPublisher* publisher_;
};
