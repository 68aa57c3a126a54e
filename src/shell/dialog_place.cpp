#include "shell/dialog_place.h"

#include "shell/main_window.h"
#include "views/forms/basic_form.h"

// Places the dialog from the main window's kept positions, or centres it, runs it, then saves its
// place there.
int ExecAtKeptPlace(TfrmBasic& dialog, QWidget* parent) {
    auto* main = dynamic_cast<TfrmMain*>(parent);
    if (main)
        dialog.RestorePosition(main->Dialogs());
    else
        CenterOnScreen(dialog);
    const int result = dialog.exec();
    if (main) dialog.SavePosition(main->Dialogs());
    return result;
}
