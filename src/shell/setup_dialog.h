#pragma once

// The options: connection profiles, interface language, confirmations, the main window's
// caption items and the signal switches, edited on a copy that OK writes back.

#include "views/forms/basic_form.h"

#include <functional>
#include <memory>

class QCheckBox;
class TConnectionFields;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class TNetworks;
class TProfile;
class TSetupModel;
class TSetupStrConsts;
class TUserProfile;

// Adds a connection profile (empty identifier) or edits the one of the identifier; on OK the
// identifier of the profile edited or added comes back through it.
using TNetworkEditor = std::function<bool(TNetworks& networks, QString& identifier)>;

class TdlgSetup : public TfrmBasic {
    Q_OBJECT
public:
    // The user profile is null while nobody is logged on.
    TdlgSetup(TProfile& profile, TUserProfile* userProfile, QWidget* parent = nullptr);
    ~TdlgSetup() override;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;
    TSetupModel& Model() { return *model_; }

    // Opens the connection-profile dialog for "Add..." and "Modify...".
    TNetworkEditor EditNetwork;
    // Asks for the signing key file; empty when the user cancels.
    std::function<QString()> ChooseKeyFile;

public slots:
    // Commits and closes only while OK is allowed.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildConnectionPage();
    QWidget* BuildToolsPage();
    QWidget* BuildActionsPage();
    QWidget* BuildSignalsPage();
    void FillOnShow();
    void FillNetworks();
    void ProfileChosen(int index);
    void ShowNetwork();
    void FieldChanged();
    void UpdateOkState();
    void UpdateDeleteState();
    void AppendNetwork();
    void ModifyNetwork();
    void DeleteNetwork();
    void BrowseKeyFile();
    void SwitchChanged(QListWidgetItem* item);
    // The rows of the caption and signal-event lists in the active language.
    void TranslateRows();

    std::unique_ptr<TSetupModel> model_;
    std::unique_ptr<TSetupStrConsts> consts_;
    bool filling_ = false;
    bool shown_ = false;

    QTabWidget* pages_;
    QWidget* connectionPage_;
    QWidget* toolsPage_;
    QWidget* actionsPage_;
    QWidget* signalsPage_;
    QLabel* profileLabel_;
    QComboBox* cbProfile_;
    QPushButton* append_;
    QPushButton* modify_;
    QPushButton* delete_;
    TConnectionFields* fields_;
    QLabel* languageLabel_;
    QComboBox* cbLang_;
    QCheckBox* autoLogon_;
    QCheckBox* confirmQuit_;
    QGroupBox* showInTitle_;
    QListWidget* vtTitleConsts_;
    QCheckBox* confirmTrans_;
    QCheckBox* syncTrans_;
    QCheckBox* checkUsTradeDates_;
    // In the order of the signal switches they stand for.
    std::vector<std::pair<QCheckBox*, int>> signalBoxes_;
    QGroupBox* signalEvents_;
    QListWidget* vtSignalEvents_;
    QDialogButtonBox* buttons_;
};

// What "Add..." and "Modify..." open in the dialogs that ExecuteSetupDlg shows.
void SetNetworkEditor(TNetworkEditor editor);
// Shows the options over the loaded profile and the logged-on user's profile; true on OK.
bool ExecuteSetupDlg();
