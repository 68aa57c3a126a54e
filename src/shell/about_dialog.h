#pragma once

// The about window: the picture, the version texts of the interface language and the user.

#include "views/forms/basic_form.h"

class QLabel;
class QPushButton;

class TdlgAbout : public TfrmBasic {
    Q_OBJECT
public:
    // `languageIndex` picks the version texts; an empty login hides the user line.
    TdlgAbout(int languageIndex, const QString& login, QWidget* parent = nullptr);

    void Translate(bool translated) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void StartMove();

    int languageIndex_;
    QLabel* appName_;
    QLabel* userId_;
    QLabel* registeredUser_;
    QPushButton* support_;
    QPushButton* close_;
};

// The about window, modal, for the current language and user.
void ShowAbout();
