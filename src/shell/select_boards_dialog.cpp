#include "shell/select_boards_dialog.h"

bool ExecuteSelectBoardsDlg(TSelectBoardsModel&, QWidget*) { return false; }
