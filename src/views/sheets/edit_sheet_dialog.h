#pragma once

// "Edit Sheet": a sheet's name (not empty, at most 64 characters, not another sheet's) and icon.

#include <QStringList>
#include "views/forms/basic_form.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

class TdlgEditSheet : public TfrmBasic {
    Q_OBJECT
public:
    // otherNames: the names of the other sheets.
    TdlgEditSheet(QWidget* parent, const QStringList& otherNames, const QString& name, int imageIndex);
    QString SheetName() const;
    int ImageIndex() const;
    void Translate(bool translated) override;

private:
    void Check();
    QStringList others_;
    QLineEdit* name_;
    QLabel* hint_;
    QListWidget* icons_;
    QLabel* nameLabel_;
    QLabel* iconLabel_;
    QDialogButtonBox* buttons_;
};

// True when the user confirmed; name and image then hold the choice.
bool ExecuteEditSheet(QWidget* parent, const QStringList& otherNames, QString& name, int& imageIndex);
