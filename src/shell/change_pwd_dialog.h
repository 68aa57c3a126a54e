#pragma once

// Changing the log-on password: the current one, the new one and the new one again. What was
// typed is wiped when the dialog closes.

#include "views/forms/basic_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBaseParamSet;

class TdlgChangePwd : public TfrmBasic {
    Q_OBJECT
public:
    explicit TdlgChangePwd(QWidget* parent = nullptr);
    ~TdlgChangePwd() override;

    void Translate(bool translated) override;
    // Ok: checks and sends; closes only when the server changed the password.
    void ChangePassword();
    void done(int result) override;

    // The controls, for tests and screenshots.
    QLineEdit* CurrentEdit() const { return current_; }
    QLineEdit* NewEdit() const { return fresh_; }
    QLineEdit* RepeatEdit() const { return repeated_; }
    QCheckBox* ShowBox() const { return show_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void UpdateButtons();
    void Wipe();

    QLabel *currentLabel_, *freshLabel_, *repeatedLabel_;
    QLineEdit *current_, *fresh_, *repeated_;
    QCheckBox* show_;
    QPushButton *ok_, *cancel_;
    bool executing_ = false;
};

// The opener the action table uses; true when the password was changed.
bool ExecuteChangePwdDialog(QWidget* parent, TBaseParamSet* set, int dialogMode);
