#pragma once

// The list of last results: a small window beside the main window that lists the server's
// answers to the newest transactions (time, transaction, what it was about, outcome, the
// server's text), refusals in red and lost answers in amber. It never takes the place of a box:
// it is opened by the user and follows the log while it is open.

#include "views/forms/basic_form.h"

class QTreeView;
class TLastResultsModel;

class TfrmLastResults : public TfrmBasic {
    Q_OBJECT
public:
    explicit TfrmLastResults(QWidget* parent = nullptr);

    void Translate(bool translated) override;
    TLastResultsModel& Model() const { return *model_; }
    QTreeView* List() const { return list_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Retranslate();
    void FitColumns();

    TLastResultsModel* model_;
    QTreeView* list_;
};

// Opens the list over the main window (made on first use, then shown again at its place).
TfrmLastResults* ShowLastResults(QWidget* mainWindow);
