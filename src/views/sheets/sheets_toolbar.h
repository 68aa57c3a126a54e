#pragma once

// The sheets toolbar: one checkable button per sheet (Alt+1 ... Alt+9 for the first nine), then
// "Setup Sheets" and "Return to Previous Sheet".

#include <QToolBar>

class QAction;
class QActionGroup;
class TSheetItem;

class TSheetsToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit TSheetsToolbar(QWidget* parent = nullptr);
    // A sheet's button, placed at the sheet's index, hidden until the sheets are shown.
    QAction* AddSheetButton(TSheetItem& sheet, int index);
    void UpdateButton(TSheetItem& sheet, int index);
    void RemoveButton(TSheetItem& sheet);
    void ShowButtons(bool visible);
    QAction* SetupAction() const { return setup_; }
    QAction* BackAction() const { return back_; }

signals:
    void SheetClicked(TSheetItem* sheet);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The bar's own texts in the active language (a sheet's button shows the sheet's name).
    void Translate();

    QActionGroup* group_;
    QAction* separator_;
    QAction* setup_;
    QAction* back_;
};
