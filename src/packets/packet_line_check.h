#pragma once

// The checks a line of a packet passes before it goes out, as its dialog would have made them:
// the user's role allows the transaction, its board takes it by its order methods, and the board
// is among those selected for the session.

#include <QString>

class TBaseParamSet;

// Empty when the line may go out; otherwise why not, for the user.
QString PacketLineRefusal(int kind, const TBaseParamSet& line);
