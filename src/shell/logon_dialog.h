#pragma once

// The log-on dialog: the connection profile, the user identifier and password, and the start
// options of this run. The log-on itself is the caller's.

#include "views/forms/basic_form.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TProfile;
struct TLogonAnswers;

class TdlgLogon : public TfrmBasic {
    Q_OBJECT
public:
    // `login`: the user identifier to offer (the profile's last user).
    TdlgLogon(TProfile& profile, const QString& login, QWidget* parent = nullptr);
    ~TdlgLogon() override;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;

    // After OK: the chosen connection, the login (trimmed, upper case), the password and the
    // start options. The password is handed over once; the dialog keeps no copy.
    void TakeAnswers(TLogonAnswers& answers);

    bool OptionsShown() const { return optionsShown_; }
    void ShowOptions(bool shown);

    // Opens the options dialog; the set-up button is disabled without it.
    void SetSetupHandler(std::function<void()> handler);

private:
    void FillProfiles();
    void ProfileChosen(int index);
    void LoginChanged();
    void LoginRefused(const QString& refused);
    void ShowRefused();
    void UpdateOkState();
    void OkClicked();
    QString Login() const;

    TProfile& profile_;
    std::function<void()> onSetup_;
    bool optionsShown_ = false;
    bool filling_ = false;
    QString pendingRefused_;
    // The characters the message names as left out, while it is shown.
    QString refused_;
    QString password_;
    QString networkId_;
    QString showOptionsText_;
    QString hideOptionsText_;

    QLabel* connectTo_;
    QComboBox* cbProfile_;
    QLabel* lbConnectTo_;
    QToolButton* setupConn_;
    QLabel* userId_;
    QComboBox* cbUser_;
    QLabel* loginMessage_;
    QLabel* passwordLabel_;
    QLineEdit* edPassword_;
    QToolButton* deleteUser_;
    QPushButton* optionsButton_;
    QCheckBox* noCache_;
    QCheckBox* noLayout_;
    QCheckBox* turnOnLogging_;
    QLabel* footnote_;
    QDialogButtonBox* buttons_;
};

// Shows the log-on dialog modally; true on OK, with the answers filled.
bool ExecuteLogonDlg(TProfile& profile, TLogonAnswers& answers, std::function<void()> onSetup = {},
                     QWidget* parent = nullptr);
