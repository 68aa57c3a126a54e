#pragma once

// The confirmation asked before a transaction goes out: the subject on the side's colour, the
// parameters in two columns and Yes / No (and Abort in a packet), or Close when only shown.
// Enter says Yes, Escape says No.

#include "views/forms/basic_form.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TConfirmationModel;
class TDialogs;

class TdlgConfirmation : public TfrmBasic {
    Q_OBJECT
public:
    // The model outlives the dialog.
    explicit TdlgConfirmation(TConfirmationModel& model, QWidget* parent = nullptr);

    void Translate(bool translated) override;
    // Escape answers No (Close in view mode).
    void reject() override;
    // Shows the dialog modally at its remembered place (when a store is given), remembers the
    // place again and returns a TConfirmResult.
    int Ask(TDialogs* positions);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Every text of the dialog in the active language, the rows included, and the size they need.
    void Retranslate();
    void FillRows();
    void FitToContents();
    QPushButton* DefaultButton() const;

    TConfirmationModel& model_;
    QWidget* band_;
    QLabel* icon_;
    QLabel* subject_;
    QTreeWidget* list_;
    QPushButton* btnYes_;
    QPushButton* btnNo_;
    QPushButton* btnAbort_;
    QPushButton* btnClose_;
};

// Makes the confirmation of transactions use this dialog, centred on or remembered over
// `parent` (the main window keeps the places of its dialogs).
void InstallConfirmationDialog(QWidget* parent);
