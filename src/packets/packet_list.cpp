/*
 * Fills a TDCollection with one packet per kind and looks packets up by index, kind or table name.
 * Each lookup returns null when nothing matches.
 */
#include "packets/packet_list.h"

#include "packets/packet.h"
#include "packets/packet_kinds.h"

void TPacketList::CreatePackets() {
    Clear();
    // Clearing first lets repeated calls end with just the five packets. Each packet is handed to
    // the collection as a raw pointer.
    for (int kind = 1; kind <= PacketKindCount; ++kind) Add(NewPacket(kind).release());
}

TPacket* TPacketList::At(int index) const {
    return index >= 0 && index < Count() ? static_cast<TPacket*>(Item(index)) : nullptr;
}

TPacket* TPacketList::FindByKind(int kind) const {
    for (int i = 0; i < Count(); ++i)
        if (At(i)->Kind() == kind) return At(i);
    return nullptr;
}

TPacket* TPacketList::FindByTableName(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (At(i)->TableName() == name) return At(i);
    return nullptr;
}

TPacket* TPacketList::Current() const { return At(CurrentIndex); }

bool TPacketList::IsItemClass(const TDCollectionItem* item) const { return dynamic_cast<const TPacket*>(item); }
