#pragma once

// One connection profile added or edited: its name, the trading server's address and the
// signing servers.

#include "views/forms/basic_form.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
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
    // A port field's value; 0 when it is not a port (1..65535).
    static int PortOf(const QString& text);

private:
    void Fill();
    void UpdateState();
    void BrowseKey();
    void OkClicked();

    TNetworks& networks_;
    TNetwork* network_;
    QString identifier_;
    QString browseTitle_;
    QString browseFilter_;

    QLabel* profileLabel_;
    QLineEdit* edProfile_;
    QGroupBox* gbNetwork_;
    QLabel* hostLabel_;
    QLineEdit* edHost_;
    QLabel* portLabel_;
    QLineEdit* edPort_;
    QLabel* serverLabel_;
    QLineEdit* edServer_;
    QCheckBox* keyPath_;
    QLineEdit* edKey_;
    QToolButton* browse_;
    QLabel* server1Label_;
    QLineEdit* edServer1_;
    QLabel* port1Label_;
    QLineEdit* edPort1_;
    QLabel* server2Label_;
    QLineEdit* edServer2_;
    QLabel* port2Label_;
    QLineEdit* edPort2_;
    QDialogButtonBox* buttons_;
};

// Adds a profile (empty identifier) or edits the one of the identifier; true on OK, with the
// identifier of the profile edited or added. An added profile becomes the selected one.
// False without showing anything when no profile has the identifier.
bool ExecuteNetworkDlg(TNetworks& networks, QString& identifier, QWidget* parent = nullptr);
