#pragma once

// The "Properties" dialog of a table window: the title and header options, and the list of
// columns with their visibility, order and fixed marks. OK and Apply need a change that leaves
// a column visible.

#include "views/forms/basic_form.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TBrowseSetup;
class TBSFieldsItemModel;
class TTableWindow;

class TdlgBrowseSetup : public TfrmBasic {
    Q_OBJECT
public:
    enum TPage : int { pgAppearance = 0, pgColumns = 1 };

    TdlgBrowseSetup(TBrowseSetup& setup, int page, QWidget* parent = nullptr);
    ~TdlgBrowseSetup() override;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;

private:
    void ShowState();
    int FocusedEntry() const;
    void FitListWidth();

    TBrowseSetup& setup_;
    TBSFieldsItemModel* items_;
    QTabWidget* pages_;
    QGroupBox* grpTitle_;
    QRadioButton* rbTop_;
    QRadioButton* rbLeft_;
    QGroupBox* grpHeaders_;
    QCheckBox* cbHeaderShow_;
    QCheckBox* cbFitWidth_;
    QTableView* lvFields_;
    QPushButton* btnUseAll_;
    QPushButton* btnDelAll_;
    QToolButton* btnMove_[4];
    QPushButton* btnOk_;
    QPushButton* btnApply_;
    QPushButton* btnCancel_;
    bool showing_ = false;
};

// Sets up the window on the page given; true when a change was applied. `applyLook` puts the
// window's title and header options on its widgets.
bool ExecuteBrowseSetup(TTableWindow* window, int page, QWidget* parent,
                        const std::function<void(TTableWindow&)>& applyLook);
