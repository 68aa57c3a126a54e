#pragma once

// Rows of the orders, negotiated-deals and quotes tables saved as packet lines: into the user's
// packet (then shown in the packet dialog) or into a packet file. Each line is completed as the
// row's edit action completes its set (an order is read from the server as it stands now);
// those reads run off the main thread, and nothing is written before all of them came back.

class QWidget;
class TTableWindow;

// The focused row (all false) or every row of the window's table. A row on a repo board never
// goes: the focused one is refused with a message, the others are passed over. Raises what went
// wrong ("table window not found" and the like).
void SaveRowsToPacket(TTableWindow* window, bool all, QWidget* parent);
