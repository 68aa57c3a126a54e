#pragma once

// The board selection after each log-on.

class QWidget;
class TSelectBoardsModel;

// True when the user confirmed a selection the server took; false when the user cancels.
bool ExecuteSelectBoardsDlg(TSelectBoardsModel& model, QWidget* parent = nullptr);
