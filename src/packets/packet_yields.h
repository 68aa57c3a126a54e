#pragma once

// The entries of an order, deal or quote packet as the yield calculation takes them.

#include "net/calc_yield_client.h"

class TPacket;

// One item a record, in record order: its index, security, board, side, price (rounded to a whole
// number of price units) and settlement code ("T0" for orders, which carry none).
TYieldList PacketYieldItems(const TPacket& packet);
