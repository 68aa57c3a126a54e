#include "shell/network_dialog.h"

#include "core/translator.h"
#include "net/profile.h"
#include "shell/edit_key_filter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kNameLength = 25;
constexpr int kHostLength = 25;
constexpr int kPortLength = 5;
constexpr int kServerLength = 32;
constexpr int kSigningHostLength = 15;
// A key file's full name.
constexpr int kPathLength = 1024;

QString Value(const QLineEdit* edit, int limit) { return edit->text().trimmed().left(limit); }

QString PortText(uint16_t port) { return port == 0 ? QString() : QString::number(port); }

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLabel* MakeLabel(QWidget* parent, QLineEdit* buddy) {
    auto* label = new QLabel(parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TdlgNetwork::TdlgNetwork(TNetworks& networks, TNetwork* network, QWidget* parent)
    : TfrmBasic(parent), networks_(networks), network_(network), edProfile_(MakeEdit(this, "edProfile")),
      gbNetwork_(new QGroupBox(this)), edHost_(MakeEdit(gbNetwork_, "edHost")), edPort_(MakeEdit(gbNetwork_, "edPort")),
      edServer_(MakeEdit(gbNetwork_, "edServer")), keyPath_(new QCheckBox(gbNetwork_)),
      edKey_(MakeEdit(gbNetwork_, "edKey")), browse_(new QToolButton(gbNetwork_)),
      edServer1_(MakeEdit(gbNetwork_, "edServer1")), edPort1_(MakeEdit(gbNetwork_, "edPort1")),
      edServer2_(MakeEdit(gbNetwork_, "edServer2")), edPort2_(MakeEdit(gbNetwork_, "edPort2")),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgNetwork"));
    profileLabel_ = MakeLabel(this, edProfile_);
    hostLabel_ = MakeLabel(gbNetwork_, edHost_);
    portLabel_ = MakeLabel(gbNetwork_, edPort_);
    serverLabel_ = MakeLabel(gbNetwork_, edServer_);
    server1Label_ = MakeLabel(gbNetwork_, edServer1_);
    port1Label_ = MakeLabel(gbNetwork_, edPort1_);
    server2Label_ = MakeLabel(gbNetwork_, edServer2_);
    port2Label_ = MakeLabel(gbNetwork_, edPort2_);
    gbNetwork_->setObjectName(QStringLiteral("gbNetwork"));
    keyPath_->setObjectName(QStringLiteral("KeyPath"));
    browse_->setObjectName(QStringLiteral("Browse"));
    browse_->setText(QStringLiteral("..."));

    edProfile_->setMaxLength(kNameLength);
    SetKeyFilter(*edHost_, TKeyFilterKind::Address, kHostLength);
    SetKeyFilter(*edPort_, TKeyFilterKind::Port, kPortLength);
    SetKeyFilter(*edServer_, TKeyFilterKind::Identifier, kServerLength);
    SetKeyFilter(*edServer1_, TKeyFilterKind::Address, kSigningHostLength);
    SetKeyFilter(*edPort1_, TKeyFilterKind::Port, kPortLength);
    SetKeyFilter(*edServer2_, TKeyFilterKind::Address, kSigningHostLength);
    SetKeyFilter(*edPort2_, TKeyFilterKind::Port, kPortLength);
    edKey_->setReadOnly(true);
    for (QLineEdit* port : {edPort_, edPort1_, edPort2_}) {
        port->setAlignment(Qt::AlignRight);
        port->setMaximumWidth(Scale(64));
    }
    edProfile_->setMinimumWidth(Scale(260));
    SetUpButtons(*buttons_);

    auto* grid = new QGridLayout(gbNetwork_);
    grid->addWidget(hostLabel_, 0, 0);
    grid->addWidget(edHost_, 0, 1);
    grid->addWidget(portLabel_, 0, 2);
    grid->addWidget(edPort_, 0, 3);
    grid->addWidget(serverLabel_, 1, 0);
    grid->addWidget(edServer_, 1, 1, 1, 3);
    grid->addWidget(keyPath_, 2, 0, 1, 4);
    auto* key = new QHBoxLayout;
    key->addWidget(edKey_, 1);
    key->addWidget(browse_);
    grid->addLayout(key, 3, 0, 1, 4);
    grid->addWidget(server1Label_, 4, 0);
    grid->addWidget(edServer1_, 4, 1);
    grid->addWidget(port1Label_, 4, 2);
    grid->addWidget(edPort1_, 4, 3);
    grid->addWidget(server2Label_, 5, 0);
    grid->addWidget(edServer2_, 5, 1);
    grid->addWidget(port2Label_, 5, 2);
    grid->addWidget(edPort2_, 5, 3);
    grid->setColumnStretch(1, 1);

    auto* name = new QHBoxLayout;
    name->addWidget(profileLabel_);
    name->addWidget(edProfile_, 1);
    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(12);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(name);
    layout->addWidget(gbNetwork_);
    layout->addStretch();
    layout->addWidget(buttons_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QLineEdit* edit :
         {edProfile_, edHost_, edPort_, edServer_, edKey_, edServer1_, edPort1_, edServer2_, edPort2_})
        connect(edit, &QLineEdit::textChanged, this, &TdlgNetwork::UpdateState);
    connect(keyPath_, &QCheckBox::toggled, this, &TdlgNetwork::UpdateState);
    connect(browse_, &QToolButton::clicked, this, &TdlgNetwork::BrowseKey);
    connect(buttons_, &QDialogButtonBox::accepted, this, &TdlgNetwork::OkClicked);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    Initialize();
    Fill();
    CenterOnScreen(*this);
}

void TdlgNetwork::Translate(bool) {
    const QString setup = QStringLiteral("BaseSetup");
    const QString ravo = QStringLiteral("RAVO");
    setWindowTitle(
        GetText(QStringLiteral("Connection"), QStringLiteral("Caption"), QStringLiteral("Connection Profile")));
    profileLabel_->setText(
        GetText(QStringLiteral("Connection"), QStringLiteral("Profile.Caption"), QStringLiteral("Profile &name:")));
    gbNetwork_->setTitle(GetText(setup, QStringLiteral("gbNetwork.Caption"), QStringLiteral(" Connection Settings ")));
    hostLabel_->setText(GetText(setup, QStringLiteral("Host.Caption"), QStringLiteral("Host IP:")));
    portLabel_->setText(GetText(setup, QStringLiteral("Port.Caption"), QStringLiteral("TCP Port:")));
    serverLabel_->setText(GetText(setup, QStringLiteral("Server.Caption"), QStringLiteral("Server Name:")));
    keyPath_->setText(
        QLatin1Char(' ') +
        GetText(ravo, QStringLiteral("KeyPath.Caption"), QStringLiteral("Signature key file:")).trimmed());
    browse_->setToolTip(GetText(ravo, QStringLiteral("Browse.Hint"), QStringLiteral("Choose file")));
    server1Label_->setText(GetText(ravo, QStringLiteral("Server1.Caption"), QStringLiteral("Server 1:")));
    port1Label_->setText(GetText(ravo, QStringLiteral("Port1.Caption"), QStringLiteral("TCP Port:")));
    server2Label_->setText(GetText(ravo, QStringLiteral("Server2.Caption"), QStringLiteral("Server 2:")));
    port2Label_->setText(GetText(ravo, QStringLiteral("Port2.Caption"), QStringLiteral("TCP Port:")));
    browseTitle_ = GetText(ravo, QStringLiteral("OpenDialog.Title"),
                           QStringLiteral("Choose file that holds numeric signature key"));
    browseFilter_ =
        GetText(ravo, QStringLiteral("OpenDialog.Filter"), QStringLiteral("Private key files|*.key;*.prv;*.xml"));
}

void TdlgNetwork::Fill() {
    if (network_) {
        edProfile_->setText(network_->Name());
        edHost_->setText(network_->Host);
        edPort_->setText(PortText(network_->Port));
        edServer_->setText(network_->Server);
        keyPath_->setChecked(network_->Signing);
        edKey_->setText(network_->KeyFile);
        edServer1_->setText(network_->Host1);
        edPort1_->setText(PortText(network_->Port1));
        edServer2_->setText(network_->Host2);
        edPort2_->setText(PortText(network_->Port2));
    } else {
        // A new profile starts on this machine, never on "any address".
        edHost_->setText(QStringLiteral("127.0.0.1"));
    }
    UpdateState();
}

int TdlgNetwork::PortOf(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

bool TdlgNetwork::OkEnabled() const {
    if (Value(edProfile_, kNameLength).isEmpty() || Value(edHost_, kHostLength).isEmpty() ||
        Value(edServer_, kServerLength).isEmpty() || PortOf(edPort_->text()) == 0)
        return false;
    if (!keyPath_->isChecked()) return true;
    if (edKey_->text().trimmed().isEmpty() || Value(edServer1_, kSigningHostLength).isEmpty() ||
        PortOf(edPort1_->text()) == 0)
        return false;
    // A second signing server needs its port.
    return Value(edServer2_, kSigningHostLength).isEmpty() || PortOf(edPort2_->text()) != 0;
}

void TdlgNetwork::UpdateState() {
    const bool signing = keyPath_->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{edKey_, browse_, server1Label_, edServer1_, port1Label_, edPort1_})
        w->setEnabled(signing);
    const bool second = signing && !edServer1_->text().trimmed().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{server2Label_, edServer2_, port2Label_, edPort2_})
        w->setEnabled(second);
    const bool enabled = OkEnabled();
    QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
    ok->setEnabled(enabled);
    ok->setDefault(enabled);
    buttons_->button(QDialogButtonBox::Cancel)->setDefault(!enabled);
}

void TdlgNetwork::BrowseKey() {
    // "Description|*.a;*.b" as the file dialog writes it: "Description (*.a *.b)".
    const qsizetype bar = browseFilter_.indexOf(QLatin1Char('|'));
    const QString filter =
        bar < 0 ? browseFilter_
                : QStringLiteral("%1 (%2)").arg(browseFilter_.left(bar),
                                                browseFilter_.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' ')));
    QFileDialog dialog(this, browseTitle_);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("prv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    edKey_->setText(dialog.selectedFiles().constFirst());
}

void TdlgNetwork::OkClicked() {
    UpdateState();
    if (!OkEnabled()) return;
    TNetwork* network = network_;
    networks_.BeginUpdate();
    if (!network) network = networks_.Add(QString(), Value(edProfile_, kNameLength));
    network->SetName(Value(edProfile_, kNameLength));
    network->Host = Value(edHost_, kHostLength);
    network->Port = static_cast<uint16_t>(PortOf(edPort_->text()));
    network->Server = Value(edServer_, kServerLength);
    network->Signing = keyPath_->isChecked();
    network->KeyFile = edKey_->text().trimmed().left(kPathLength);
    network->Host1 = Value(edServer1_, kSigningHostLength);
    network->Port1 = static_cast<uint16_t>(PortOf(edPort1_->text()));
    network->Host2 = Value(edServer2_, kSigningHostLength);
    network->Port2 = static_cast<uint16_t>(PortOf(edPort2_->text()));
    if (!network_) networks_.Select(network);
    // Saved once, by the profile the networks belong to.
    networks_.EndUpdate();
    identifier_ = network->Identifier;
    accept();
}

bool ExecuteNetworkDlg(TNetworks& networks, QString& identifier, QWidget* parent) {
    TNetwork* network = nullptr;
    if (!identifier.isEmpty()) {
        network = networks.FindByIdentifier(identifier);
        if (!network) return false;
    }
    TdlgNetwork dialog(networks, network, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    identifier = dialog.Identifier();
    return true;
}
