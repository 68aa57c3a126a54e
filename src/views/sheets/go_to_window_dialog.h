#pragma once

// "Go To Window": the table windows of every sheet or of one, narrowed by a piece of their name.

#include "views/forms/basic_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TSheetList;
class TTableWindow;

class TdlgGoToWindow : public TfrmBasic {
    Q_OBJECT
public:
    TdlgGoToWindow(QWidget* parent, const TSheetList& sheets);
    // The window chosen when the dialog was accepted.
    TTableWindow* Chosen() const;
    void SetFilter(const QString& text);
    void SelectSheet(int comboIndex);
    int VisibleCount() const;
    void Translate(bool translated) override;

private:
    void Fill();
    const TSheetList& sheets_;
    QComboBox* sheet_;
    QLineEdit* filter_;
    QListWidget* list_;
    QLabel* sheetLabel_;
    QLabel* filterLabel_;
};
