#pragma once

// What the transaction dialogs share around their models: their place on the screen, the side
// panel's colour, and a request sent with the dialog disabled meanwhile.

#include <QString>

#include <functional>

class QColor;
class QWidget;
class TfrmBasic;

// Where the main window (the parent) last had the dialog; centred on the screen without one.
void PlaceDialog(TfrmBasic& dialog, QWidget* parent);
// Placed where it was last, shown modally, its place kept: the dialog's result.
int ExecResultAtKeptPlace(TfrmBasic& dialog, QWidget* parent);
// Shows the dialog modally, then keeps its place with the main window; true when it closed with OK.
bool ExecAndKeepPlace(TfrmBasic& dialog, QWidget* parent);
// Both: placed where it was last, shown, its place kept.
bool ExecAtKeptPlace(TfrmBasic& dialog, QWidget* parent);
// Buy (1) pale green, sell (2) pale red, anything else the dialog's own button face.
void PaintSidePanel(QWidget& panel, int side);
// The pale green of a purchase or the pale red of a sale.
QColor SideColour(bool buy);
