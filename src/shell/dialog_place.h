#pragma once

// Transaction dialogs open where the user last left them: the main window keeps the places.

class QWidget;
class TfrmBasic;

// Runs the dialog modally at the place the main window (the parent) keeps for it, centred on the
// screen without one, and keeps its place again; the dialog's result.
int ExecAtKeptPlace(TfrmBasic& dialog, QWidget* parent);
