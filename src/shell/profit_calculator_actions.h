#pragma once

// The main window's profit calculator: empty, or on the securities row at hand; after OK it
// opens the order or the negotiated-deal dialog the calculator chose.

class TfrmMain;

void RunProfitCalculator(TfrmMain& main, bool fromRow);
