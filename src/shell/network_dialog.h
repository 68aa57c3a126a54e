#pragma once

// One connection profile added or edited: its name, the trading server's address and the
// signing servers.

#include "views/forms/basic_form.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class TConnectionFields;
class TNetwork;
class TNetworks;

class TdlgNetwork : public TfrmBasic {
    Q_OBJECT
public:
    // `network` null: a new profile of `networks`.
    TdlgNetwork(TNetworks& networks, TNetwork* network, QWidget* parent = nullptr);

    void Translate(bool translated) override;
    // The identifier of the network edited or added; set on OK.
    QString Identifier() const { return identifier_; }
    bool OkEnabled() const;

private:
    void Fill();
    void UpdateState();
    void OkClicked();

    TNetworks& networks_;
    TNetwork* network_;
    QString identifier_;
    QLabel* profileLabel_;
    QLineEdit* edProfile_;
    TConnectionFields* fields_;
    QDialogButtonBox* buttons_;
};

// Adds a profile (empty identifier) or edits the one of the identifier; true on OK, with the
// identifier of the profile edited or added. An added profile becomes the selected one.
// False without showing anything when no profile has the identifier.
bool ExecuteNetworkDlg(TNetworks& networks, QString& identifier, QWidget* parent = nullptr);
