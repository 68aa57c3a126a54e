#pragma once

// The file dialog of packet files: a ".pkt" packet file or a ".csv" semicolon-separated one.

#include <QString>

class QWidget;

// The file chosen to load (save false) or to save under; empty when the user cancelled. A name
// typed without an extension gets ".pkt".
QString ChoosePacketFile(QWidget* parent, bool save);
