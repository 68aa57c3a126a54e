/*
 * Shows a modal dialog with a connection's server path in bold, its host, and the time elapsed
 * since a logon moment. A timer owned by the dialog refreshes that time once a second. The
 * constructor builds the labels and lays them out as a column of caption rows, then fills the time
 * at once. Translate only sets the captions, the window title and the button text. ShowServerInfo
 * collects the server and host from the selected network of the loaded profile and the moment from
 * the logged-on user, leaving each empty when it is absent.
 */
#include "shell/server_info_dialog.h"

#include "core/translator.h"
#include "net/profile.h"
#include "net/user.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A caption with its value 23 pixels to the right of the caption's end.
QHBoxLayout* CaptionRow(QLabel* caption, QLabel* value, int spacing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addWidget(caption);
    // The value gets stretch factor 1, so any extra width goes to it while the caption keeps its
    // natural width.
    row->addWidget(value, 1);
    return row;
}

}  // namespace

TdlgServerInfo::TdlgServerInfo(const QString& serverPath, const QString& host, const QDateTime& logonMoment,
                               QWidget* parent)
    : TfrmBasic(parent), logonMoment_(logonMoment), serverIpCaption_(new QLabel(this)),
      connectionTimeCaption_(new QLabel(this)), connectionTime_(new QLabel(this)), close_(new QPushButton(this)) {
    auto* server = new QLabel(serverPath, this);
    server->setObjectName(QStringLiteral("labServer"));
    QFont bold = server->font();
    bold.setBold(true);
    server->setFont(bold);
    auto* serverIp = new QLabel(host, this);
    serverIp->setObjectName(QStringLiteral("labServerIp"));
    serverIpCaption_->setObjectName(QStringLiteral("labServerIpCaption"));
    connectionTimeCaption_->setObjectName(QStringLiteral("labConnectionTimeCaption"));
    connectionTime_->setObjectName(QStringLiteral("labConnectionTime"));
    // Only the values can be selected with the mouse, so the user can copy an address or a time;
    // captions stay plain.
    for (QLabel* value : {server, serverIp, connectionTime_}) value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    close_->setObjectName(QStringLiteral("Close"));
    // As the default button, Close is what Enter presses.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(12);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(server);
    layout->addLayout(CaptionRow(serverIpCaption_, serverIp, Scale(23)));
    layout->addLayout(CaptionRow(connectionTimeCaption_, connectionTime_, Scale(23)));
    // The stretch keeps the Close row at the bottom when the dialog is taller than its content.
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    auto* timer = new QTimer(this);
    // One second matches the resolution of ElapsedText, so each tick can change the text.
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &TdlgServerInfo::UpdateTime);
    timer->start();
    // Filled once now; otherwise the label would stay empty until the first tick a second later.
    UpdateTime();
    Initialize();
    const QSize hint = sizeHint();
    // The size is taken after Initialize has run, so the window is at least Scale(505) by
    // Scale(120) and grows only when the size hint asks for more.
    resize(std::max(Scale(505), hint.width()), std::max(Scale(120), hint.height()));
    CenterOnScreen(*this);
}

void TdlgServerInfo::Translate(bool) {
    const QString group = QStringLiteral("ServerInfo");
    // The caption's translation may carry a prefix before "|".
    const QString caption = GetText(group, QStringLiteral("Caption"), QStringLiteral("Connection Information"));
    const qsizetype bar = caption.indexOf(QLatin1Char('|'));
    // For example, "Srv|Connection Information" gives the title "Connection Information"; text
    // with no bar is used whole.
    setWindowTitle(bar >= 0 ? caption.mid(bar + 1) : caption);
    close_->setText(GetText(group, QStringLiteral("Close.Caption"), QStringLiteral("Close")));
    connectionTimeCaption_->setText(
        GetText(group, QStringLiteral("ConnectionTime.Caption"), QStringLiteral("Connection time:")));
    serverIpCaption_->setText(GetText(group, QStringLiteral("ServerIp.Caption"), QStringLiteral("Server address:")));
}

QString TdlgServerInfo::ElapsedText(const QDateTime& since, const QDateTime& now) {
    // An invalid moment, such as the default one ShowServerInfo passes when no user exists, gives
    // an empty label instead of a time.
    if (!since.isValid() || !now.isValid()) return QString();
    // A negative span, such as a logon moment ahead of the clock, counts as 0. For example, 93784
    // seconds gives 26 hours, 3 minutes and 4 seconds, shown as "26:03:04"; hours are not padded.
    const qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TdlgServerInfo::UpdateTime() { connectionTime_->setText(ElapsedText(logonMoment_, QDateTime::currentDateTime())); }

void ShowServerInfo() {
    QString server, host;
    if (Profile) {
        // With no profile or no selected network, server and host stay empty.
        if (const TNetwork* network = Profile->Networks().Selected()) {
            server = network->Server;
            host = network->Host;
        }
    }
    const QDateTime moment = User ? User->LogonMoment() : QDateTime();
    TdlgServerInfo dialog(server, host, moment, QApplication::activeWindow());
    // exec blocks until the dialog closes; the dialog lives on the stack and is destroyed on
    // return.
    dialog.exec();
}
