#pragma once

// The connection settings of one profile as both the options dialog and the profile dialog show
// them: the trading server's address and the signing key with its servers.

#include <QGroupBox>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNetwork;

class TConnectionFields : public QGroupBox {
    Q_OBJECT
public:
    explicit TConnectionFields(QWidget* parent);

    // The captions in the active language.
    void Translate();
    // The profile's values in the fields (Changed is told of each).
    void Show(const TNetwork& network);
    // The fields' values, trimmed, into the profile.
    void Apply(TNetwork& network) const;
    // The address, port and server name that a usable profile needs, and the signing part when
    // signing is ticked (a second signing server needs its port).
    bool Complete() const;
    // The signing fields follow the tick, the second server the first.
    void UpdateKeyPart();
    // Without a profile chosen the address fields are empty and closed.
    void SetAddressEnabled(bool enabled);
    void SetHost(const QString& host);
    void SetKeyFile(const QString& file);
    // The file dialog for a key file; empty when the user cancelled.
    QString AskKeyFile();
    // A port field's number; 0 when it holds no port (1..65535).
    static uint16_t PortOf(const QString& text);

signals:
    // A field was edited or the signing tick changed.
    void Changed();
    void BrowseClicked();

private:
    QLineEdit* edHost_;
    QLineEdit* edPort_;
    QLineEdit* edServer_;
    QCheckBox* keyPath_;
    QLineEdit* edKey_;
    QPushButton* browse_;
    QLineEdit* edServer1_;
    QLineEdit* edPort1_;
    QLineEdit* edServer2_;
    QLineEdit* edPort2_;
    QLabel* hostLabel_;
    QLabel* portLabel_;
    QLabel* serverLabel_;
    QLabel* server1Label_;
    QLabel* port1Label_;
    QLabel* server2Label_;
    QLabel* port2Label_;
};
