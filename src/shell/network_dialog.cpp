/*
 * Adds or edits one connection profile in a TNetworks list. The profile name and the
 * TConnectionFields entries are both watched, and UpdateState enables OK only when the trimmed
 * name is non-blank and the fields report themselves complete. OkClicked writes everything inside
 * one BeginUpdate/EndUpdate pair: it creates the profile if there is none, names it, applies the
 * fields, selects a new one and keeps its identifier. ExecuteNetworkDlg resolves the identifier to
 * a profile first and returns that identifier to the caller on OK.
 */
#include "shell/network_dialog.h"

#include "core/translator.h"
#include "net/profile.h"
#include "shell/connection_fields.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kNameLength = 25;

}  // namespace

TdlgNetwork::TdlgNetwork(TNetworks& networks, TNetwork* network, QWidget* parent)
    : TfrmBasic(parent), networks_(networks), network_(network), profileLabel_(new QLabel(this)),
      edProfile_(new QLineEdit(this)), fields_(new TConnectionFields(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgNetwork"));
    edProfile_->setObjectName(QStringLiteral("edProfile"));
    // The profile name is cut at kNameLength (25) characters as it is typed.
    edProfile_->setMaxLength(kNameLength);
    edProfile_->setMinimumWidth(Scale(260));
    profileLabel_->setBuddy(edProfile_);

    auto* name = new QHBoxLayout;
    name->addWidget(profileLabel_);
    name->addWidget(edProfile_, 1);
    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(12);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(name);
    layout->addWidget(fields_);
    layout->addStretch();
    layout->addWidget(buttons_);
    // The dialog keeps the size its contents need and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(edProfile_, &QLineEdit::textChanged, this, &TdlgNetwork::UpdateState);
    connect(fields_, &TConnectionFields::Changed, this, &TdlgNetwork::UpdateState);
    connect(fields_, &TConnectionFields::BrowseClicked, this, [this] {
        const QString file = fields_->AskKeyFile();
        // A cancelled file choice returns an empty name, which leaves the current key file
        // unchanged.
        if (!file.isEmpty()) fields_->SetKeyFile(file);
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &TdlgNetwork::OkClicked);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Fill runs after Initialize and ends with UpdateState, so the OK button's state matches the
    // loaded profile before the dialog appears.
    Initialize();
    Fill();
    CenterOnScreen(*this);
}

void TdlgNetwork::Translate(bool) {
    setWindowTitle(
        GetText(QStringLiteral("Connection"), QStringLiteral("Caption"), QStringLiteral("Connection Profile")));
    profileLabel_->setText(
        GetText(QStringLiteral("Connection"), QStringLiteral("Profile.Caption"), QStringLiteral("Profile &name:")));
    fields_->Translate();
}

void TdlgNetwork::Fill() {
    if (network_) {
        edProfile_->setText(network_->Name());
        fields_->Show(*network_);
    } else {
        // A new profile starts on this machine, never on "any address".
        fields_->SetHost(QStringLiteral("127.0.0.1"));
    }
    UpdateState();
}

// A name made only of spaces counts as empty, so it keeps OK disabled.
bool TdlgNetwork::OkEnabled() const { return !edProfile_->text().trimmed().isEmpty() && fields_->Complete(); }

void TdlgNetwork::UpdateState() {
    const bool enabled = OkEnabled();
    QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
    ok->setEnabled(enabled);
    ok->setDefault(enabled);
    // While OK is disabled, Cancel becomes the default button, so Enter closes the dialog instead
    // of hitting a dead button.
    buttons_->button(QDialogButtonBox::Cancel)->setDefault(!enabled);
}

void TdlgNetwork::OkClicked() {
    // The state is checked again here because accepted can fire without a prior UpdateState having
    // run.
    UpdateState();
    if (!OkEnabled()) return;
    TNetwork* network = network_;
    const QString name = edProfile_->text().trimmed();
    networks_.BeginUpdate();
    // Only a new profile is added to the list; an edited one is changed in place.
    if (!network) network = networks_.Add(QString(), name);
    network->SetName(name);
    fields_->Apply(*network);
    // Only an added profile takes over the selection; editing leaves the current selection alone.
    if (!network_) networks_.Select(network);
    // Saved once, by the profile the networks belong to.
    networks_.EndUpdate();
    // Read from the profile after the update, so a newly added profile's identifier comes back
    // too.
    identifier_ = network->Identifier;
    accept();
}

bool ExecuteNetworkDlg(TNetworks& networks, QString& identifier, QWidget* parent) {
    TNetwork* network = nullptr;
    if (!identifier.isEmpty()) {
        network = networks.FindByIdentifier(identifier);
        // An identifier that matches no profile returns false before any dialog is built.
        if (!network) return false;
    }
    TdlgNetwork dialog(networks, network, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    identifier = dialog.Identifier();
    return true;
}
