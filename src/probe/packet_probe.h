#pragma once

// ravo-probe --packet: packet files (".pkt" or ".csv") read as the packet dialog reads them into a
// packet of the probe's own and entered as the execution dialog enters them, one printed line per
// packet line.

#include <QStringList>

// Runs each file in turn; the n-th line list ("1,3-5") picks the lines of the n-th file, a file
// without one runs whole. Prints "line N: status: the server's code and text". 0 when every line
// run was entered, 3 when one failed or its outcome is unknown, 1 when a file or a list could not
// be used.
int RunPacketFiles(const QStringList& files, const QStringList& lineLists);

// The 1-based line numbers of a list such as "1,3-5"; empty (with the reason) when it is not one.
QList<int> PacketLineNumbers(const QString& list, QString& error);
