#pragma once

// "Setup Sheets": adds, renames, deletes and reorders sheets and closes windows, all on a copy
// that Apply (or OK) hands back at once.

#include "views/sheets/sheet_list.h"

#include <QStringList>
#include "views/forms/basic_form.h"

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

struct TSheetsSetup {
    struct TWindowEntry {
        QString Id;
        QString Caption;
    };
    std::vector<TSheetDraft> Sheets;
    std::map<QString, std::vector<TWindowEntry>> Windows;  // by sheet id
    QStringList ClosedWindows;                             // window ids
    // The copy of a sheet list.
    static TSheetsSetup Of(const TSheetList& sheets);
};

class TdlgSetupSheets : public TfrmBasic {
    Q_OBJECT
public:
    TdlgSetupSheets(QWidget* parent, TSheetsSetup setup);
    const TSheetsSetup& Setup() const { return setup_; }
    // Runs for Apply and for OK with changes not yet applied.
    std::function<void(const TSheetsSetup&)> OnApply;

    // The dialog's commands, as the buttons run them.
    void AddSheet(const QString& name, int imageIndex);
    void ModifySheet(const QString& name, int imageIndex);
    void DeleteSheet();
    void CloseWindows();
    void Apply();
    void Translate(bool translated) override;

private:
    void Fill(int select);
    void FillWindows();
    void ReadOrder();
    void Changed(bool changed);
    TSheetsSetup setup_;
    QListWidget* sheets_;
    QListWidget* windows_;
    QLabel* windowsCaption_;
    QPushButton* apply_;
    QPushButton* add_;
    QPushButton* modify_;
    QPushButton* delete_;
    QPushButton* close_;
};
