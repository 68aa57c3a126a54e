/*
 * A group box of edits for one profile's network settings. It holds the host, port and server
 * name, then an optional signing part: a key file and one or two signing servers with ports. Show
 * copies a TNetwork into the fields, and Apply copies them back trimmed, with ports parsed by
 * PortOf. Complete tells whether the needed fields are filled. Every edit and the signing tick
 * rerun UpdateKeyPart and emit Changed, so the enabled signing fields follow the tick and the
 * first signing server as the user types. The browse button only emits BrowseClicked; AskKeyFile
 * and SetKeyFile are separate calls for whoever handles it.
 */
#include "shell/connection_fields.h"

#include "core/translator.h"
#include "net/profile.h"
#include "shell/edit_key_filter.h"
#include "views/forms/form_support.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>

namespace {

// The largest number of characters for each field, passed to SetKeyFilter together with the filter
// kind.
constexpr int kHostLength = 25;
constexpr int kPortLength = 5;
constexpr int kServerLength = 32;
constexpr int kSigningHostLength = 15;
// A key file's full name.
constexpr int kPathLength = 1024;

// Builds a named edit whose keys and length are limited by SetKeyFilter.
QLineEdit* Edit(QWidget* parent, const char* name, TKeyFilterKind filter, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    SetKeyFilter(*edit, filter, maxLength);
    return edit;
}

QLabel* Label(QWidget* parent, const char* name, QWidget* buddy) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

// Every text field is read trimmed, both when applied and when checked for completeness.
QString Trimmed(const QLineEdit* edit) { return edit->text().trimmed(); }

// Ports of 0 show as empty fields.
QString PortText(uint16_t port) { return port == 0 ? QString() : QString::number(port); }

// "Description|*.a;*.b" as the file dialog's "Description (*.a *.b)".
QString FileFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    // A filter with no bar is used as it stands.
    if (bar < 0) return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Example: "Private key files|*.key;*.prv;*.xml" becomes "Private key files (*.key *.prv
    // *.xml)".
    return filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

}  // namespace

TConnectionFields::TConnectionFields(QWidget* parent)
    : QGroupBox(parent), edHost_(Edit(this, "edHost", TKeyFilterKind::Address, kHostLength)),
      edPort_(Edit(this, "edPort", TKeyFilterKind::Port, kPortLength)),
      edServer_(Edit(this, "edServer", TKeyFilterKind::Identifier, kServerLength)), keyPath_(new QCheckBox(this)),
      edKey_(new QLineEdit(this)), browse_(new QPushButton(QStringLiteral("..."), this)),
      edServer1_(Edit(this, "edServer1", TKeyFilterKind::Address, kSigningHostLength)),
      edPort1_(Edit(this, "edPort1", TKeyFilterKind::Port, kPortLength)),
      edServer2_(Edit(this, "edServer2", TKeyFilterKind::Address, kSigningHostLength)),
      edPort2_(Edit(this, "edPort2", TKeyFilterKind::Port, kPortLength)), hostLabel_(Label(this, "Host", edHost_)),
      portLabel_(Label(this, "Port", edPort_)), serverLabel_(Label(this, "Server", edServer_)),
      server1Label_(Label(this, "Server1", edServer1_)), port1Label_(Label(this, "Port1", edPort1_)),
      server2Label_(Label(this, "Server2", edServer2_)), port2Label_(Label(this, "Port2", edPort2_)) {
    setObjectName(QStringLiteral("gbNetwork"));
    keyPath_->setObjectName(QStringLiteral("KeyPath"));
    edKey_->setObjectName(QStringLiteral("edKey"));
    edKey_->setMaxLength(kPathLength);
    // The key path cannot be typed; it is filled only through Show or SetKeyFile.
    edKey_->setReadOnly(true);
    browse_->setObjectName(QStringLiteral("Browse"));
    browse_->setAutoDefault(false);
    // All three port edits share one fixed width: the advance of six zeros plus 12 scaled pixels.
    const int portWidth = edPort_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + ScalePixels(*this, 12);
    for (QLineEdit* port : {edPort_, edPort1_, edPort2_}) {
        port->setAlignment(Qt::AlignRight);
        port->setFixedWidth(portWidth);
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(hostLabel_, 0, 0);
    grid->addWidget(edHost_, 0, 1);
    grid->addWidget(portLabel_, 0, 2);
    grid->addWidget(edPort_, 0, 3);
    grid->addWidget(serverLabel_, 1, 0);
    grid->addWidget(edServer_, 1, 1, 1, 3);
    // The tick and the key row span all four columns; the signing servers below reuse the host and
    // port columns.
    grid->addWidget(keyPath_, 2, 0, 1, 4);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(edKey_, 1);
    keyRow->addWidget(browse_);
    grid->addLayout(keyRow, 3, 0, 1, 4);
    grid->addWidget(server1Label_, 4, 0);
    grid->addWidget(edServer1_, 4, 1);
    grid->addWidget(port1Label_, 4, 2);
    grid->addWidget(edPort1_, 4, 3);
    grid->addWidget(server2Label_, 5, 0);
    grid->addWidget(edServer2_, 5, 1);
    grid->addWidget(port2Label_, 5, 2);
    grid->addWidget(edPort2_, 5, 3);
    // Only the text column grows when the box widens.
    grid->setColumnStretch(1, 1);

    for (QLineEdit* edit : {edHost_, edPort_, edServer_, edKey_, edServer1_, edPort1_, edServer2_, edPort2_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // UpdateKeyPart runs on every text change because typing into the first signing server
            // enables or disables the second.
            UpdateKeyPart();
            emit Changed();
        });
    connect(keyPath_, &QCheckBox::toggled, this, [this] {
        UpdateKeyPart();
        emit Changed();
    });
    connect(browse_, &QPushButton::clicked, this, &TConnectionFields::BrowseClicked);
    Translate();
    UpdateKeyPart();
}

void TConnectionFields::Translate() {
    const QString setup = QStringLiteral("BaseSetup"), ravo = QStringLiteral("RAVO");
    // The host, port and server captions come from the BaseSetup section; the signing captions
    // come from RAVO.
    setTitle(GetText(setup, QStringLiteral("gbNetwork.Caption"), QStringLiteral(" Connection Settings ")));
    hostLabel_->setText(GetText(setup, QStringLiteral("Host.Caption"), QStringLiteral("Host IP:")));
    portLabel_->setText(GetText(setup, QStringLiteral("Port.Caption"), QStringLiteral("TCP Port:")));
    serverLabel_->setText(GetText(setup, QStringLiteral("Server.Caption"), QStringLiteral("Server Name:")));
    // The tick's caption is trimmed and given one leading space.
    keyPath_->setText(
        QLatin1Char(' ') +
        GetText(ravo, QStringLiteral("KeyPath.Caption"), QStringLiteral("Signature key file:")).trimmed());
    browse_->setToolTip(GetText(ravo, QStringLiteral("Browse.Hint"), QStringLiteral("Choose file")));
    server1Label_->setText(GetText(ravo, QStringLiteral("Server1.Caption"), QStringLiteral("Server 1:")));
    port1Label_->setText(GetText(ravo, QStringLiteral("Port1.Caption"), QStringLiteral("TCP Port:")));
    server2Label_->setText(GetText(ravo, QStringLiteral("Server2.Caption"), QStringLiteral("Server 2:")));
    port2Label_->setText(GetText(ravo, QStringLiteral("Port2.Caption"), QStringLiteral("TCP Port:")));
}

void TConnectionFields::Show(const TNetwork& network) {
    edHost_->setText(network.Host);
    edPort_->setText(PortText(network.Port));
    edServer_->setText(network.Server);
    keyPath_->setChecked(network.Signing);
    edKey_->setText(network.KeyFile);
    edServer1_->setText(network.Host1);
    edPort1_->setText(PortText(network.Port1));
    edServer2_->setText(network.Host2);
    edPort2_->setText(PortText(network.Port2));
    // setChecked emits toggled only when the state changes, so UpdateKeyPart is called again here
    // whatever the tick was.
    UpdateKeyPart();
}

void TConnectionFields::Apply(TNetwork& network) const {
    network.Host = Trimmed(edHost_);
    // A port that does not parse, or falls outside 1..65535, is stored as 0.
    network.Port = PortOf(edPort_->text());
    network.Server = Trimmed(edServer_);
    network.Signing = keyPath_->isChecked();
    network.KeyFile = Trimmed(edKey_);
    network.Host1 = Trimmed(edServer1_);
    network.Port1 = PortOf(edPort1_->text());
    network.Host2 = Trimmed(edServer2_);
    network.Port2 = PortOf(edPort2_->text());
}

bool TConnectionFields::Complete() const {
    if (Trimmed(edHost_).isEmpty() || Trimmed(edServer_).isEmpty() || PortOf(edPort_->text()) == 0) return false;
    // Without signing, the key file and the signing servers are not checked.
    if (!keyPath_->isChecked()) return true;
    if (Trimmed(edKey_).isEmpty() || Trimmed(edServer1_).isEmpty() || PortOf(edPort1_->text()) == 0) return false;
    // The second signing server is optional: an empty one passes, and a filled one passes only
    // with a valid port.
    return Trimmed(edServer2_).isEmpty() || PortOf(edPort2_->text()) != 0;
}

void TConnectionFields::UpdateKeyPart() {
    const bool key = keyPath_->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{edKey_, browse_, edServer1_, edPort1_, server1Label_, port1Label_})
        w->setEnabled(key);
    // The second server is enabled only while signing is ticked and the first server holds more
    // than spaces.
    const bool second = key && !Trimmed(edServer1_).isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{edServer2_, edPort2_, server2Label_, port2Label_})
        w->setEnabled(second);
}

void TConnectionFields::SetAddressEnabled(bool enabled) {
    for (QLineEdit* edit : {edHost_, edPort_, edServer_}) {
        edit->setEnabled(enabled);
        // Disabling also clears the host, port and server; enabling leaves them empty.
        if (!enabled) edit->clear();
    }
}

void TConnectionFields::SetHost(const QString& host) { edHost_->setText(host); }

void TConnectionFields::SetKeyFile(const QString& file) { edKey_->setText(file); }

QString TConnectionFields::AskKeyFile() {
    const QString ravo = QStringLiteral("RAVO");
    QFileDialog dialog(this, GetText(ravo, QStringLiteral("OpenDialog.Title"),
                                     QStringLiteral("Choose file that holds numeric signature key")));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileFilter(
        GetText(ravo, QStringLiteral("OpenDialog.Filter"), QStringLiteral("Private key files|*.key;*.prv;*.xml"))));
    // A chosen name without a suffix gets .prv.
    dialog.setDefaultSuffix(QStringLiteral("prv"));
    // Cancelling, or accepting with no file selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

uint16_t TConnectionFields::PortOf(const QString& text) {
    bool ok = false;
    // Surrounding spaces are ignored: "8080" gives 8080, while "70000", "-1", "abc" and "" all
    // give 0.
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}
