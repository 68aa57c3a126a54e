#pragma once

#include <QString>

// The caption of the program's message boxes and the name on its splash.
inline QString ProductTitle() { return QStringLiteral("RAVO Quillet"); }
