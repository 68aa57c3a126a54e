/*
 * Helpers for transaction dialogs: keeping their places and colouring the side panel. PlaceDialog
 * restores the main window's kept position or centres the dialog. The Exec helpers run it modally
 * and save the position back only when the parent is the main window. ExecAndKeepPlace does no
 * placing, so the caller places first.
 */
#include "shell/dialog_runs.h"

#include "core/guard.h"
#include "shell/main_window.h"
#include "views/controls/drawing.h"
#include "views/forms/basic_form.h"
#include "views/forms/dialog_positions.h"

namespace {

constexpr uint32_t kBuyColour = 13890003;   // pale green
constexpr uint32_t kSellColour = 13421817;  // pale red

}  // namespace

void PlaceDialog(TfrmBasic& dialog, QWidget* parent) {
    if (auto* main = dynamic_cast<TfrmMain*>(parent))
        dialog.RestorePosition(main->Dialogs());
    else
        CenterOnScreen(dialog);
}

int ExecResultAtKeptPlace(TfrmBasic& dialog, QWidget* parent) {
    PlaceDialog(dialog, parent);
    const int result = dialog.exec();
    if (auto* main = dynamic_cast<TfrmMain*>(parent)) dialog.SavePosition(main->Dialogs());
    return result;
}

bool ExecAndKeepPlace(TfrmBasic& dialog, QWidget* parent) {
    // The position is saved whether the dialog was accepted or rejected.
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (auto* main = dynamic_cast<TfrmMain*>(parent)) dialog.SavePosition(main->Dialogs());
    return ok;
}

void PaintSidePanel(QWidget& panel, int side) {
    QPalette p = panel.palette();
    // Side 1 is buy, 2 is sell; any other value takes the window's button colour.
    if (side == 1 || side == 2)
        p.setColor(QPalette::Window, SideColour(side == 1));
    else
        p.setColor(QPalette::Window, panel.window()->palette().color(QPalette::Button));
    panel.setPalette(p);
}

QColor SideColour(bool buy) { return ColourOf(buy ? kBuyColour : kSellColour); }

// True only when the dialog was accepted.
bool ExecAtKeptPlace(TfrmBasic& dialog, QWidget* parent) {
    PlaceDialog(dialog, parent);
    return ExecAndKeepPlace(dialog, parent);
}
