#pragma once

// The written forms of a packet.

#include "core/json_fwd.h"

#include <QByteArray>

class TPacket;

// {"Name": the transaction, "ParamSet": the records}; raises "no name of ParamSet" for a packet
// without a transaction name.
TJson PacketElement(const TPacket& packet);
// A ".pkt" file: {"DialogParams": [the packet's element]}, indented.
QByteArray PacketFileText(const TPacket& packet);
// A ".csv" file: the kind's column names, then a line a record; CR LF after each line; prices
// in the security's decimals and numbers with the locale's decimal separator.
QByteArray PacketCsvText(const TPacket& packet);
