/*
 * A frameless, modal about window built in code: the splash picture on top, then a grid with the
 * version texts, the user line and the Support and Close buttons. Translate fills the captions
 * from the "About" text group, with English defaults, and fills the version texts for the stored
 * language index, which changeEvent keeps current. The window has no title bar, so a left press on
 * the picture, the labels or the background starts a system move.
 */
#include "shell/about_dialog.h"

#include "core/translator.h"
#include "net/user.h"
#include "shell/help_provider.h"
#include "shell/splash_picture.h"
#include "shell/version_data.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

// The login appears as given in registeredUser_; an empty login hides both user labels.
TdlgAbout::TdlgAbout(int languageIndex, const QString& login, QWidget* parent)
    : TfrmBasic(parent), languageIndex_(languageIndex), appName_(new QLabel(this)), userId_(new QLabel(this)),
      registeredUser_(new QLabel(login, this)), support_(new QPushButton(this)), close_(new QPushButton(this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    // White background and black text, painted through autoFillBackground whatever the application
    // palette is.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    appName_->setObjectName(QStringLiteral("AppName"));
    userId_->setObjectName(QStringLiteral("UserId"));
    registeredUser_->setObjectName(QStringLiteral("RegisteredUser"));
    support_->setObjectName(QStringLiteral("Support"));
    close_->setObjectName(QStringLiteral("Close"));

    appName_->setTextInteractionFlags(Qt::NoTextInteraction);
    userId_->setVisible(!login.isEmpty());
    registeredUser_->setVisible(!login.isEmpty());
    // Support is shown and enabled only when THelpProvider reports support as available.
    support_->setEnabled(THelpProvider::SupportAvailable());
    support_->setVisible(THelpProvider::SupportAvailable());
    // Default button, so Enter closes the window through accept.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* picture = new TSplashPicture(false, this);
    const QSize pictureSize = SplashPictureSize();
    // Only the height is fixed, scaled from the picture's size; the width follows the layout.
    picture->setFixedHeight(Scale(pictureSize.height()));

    auto* info = new QGridLayout;
    const int margin = Scale(12);
    // The top margin is half the others: if Scale(12) gives 12, the margins are 12, 6, 12 and 12.
    info->setContentsMargins(margin, margin / 2, margin, margin);
    info->setHorizontalSpacing(Scale(8));
    info->addWidget(appName_, 0, 0, 1, 2);
    info->addWidget(userId_, 1, 0);
    info->addWidget(registeredUser_, 1, 1);
    // Column 1, holding the login, takes any spare width.
    info->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(support_);
    buttons->addStretch();
    buttons->addWidget(close_);
    info->addLayout(buttons, 2, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture);
    layout->addLayout(info);

    // A press anywhere moves the window, as it has no title bar.
    for (QWidget* w : {static_cast<QWidget*>(picture), static_cast<QWidget*>(appName_), static_cast<QWidget*>(userId_),
                       static_cast<QWidget*>(registeredUser_)})
        w->installEventFilter(this);
    Initialize();
    const QSize hint = sizeHint();
    // At least Scale(430) by Scale(386), or larger when the size hint needs more.
    resize(std::max(Scale(430), hint.width()), std::max(Scale(386), hint.height()));
    CenterOnScreen(*this);
}

void TdlgAbout::Translate(bool) {
    const QString group = QStringLiteral("About");
    setWindowTitle(GetText(group, QStringLiteral("Caption"), QStringLiteral("About")));
    support_->setText(GetText(group, QStringLiteral("Support.Caption"), QStringLiteral("&Support")));
    close_->setText(GetText(group, QStringLiteral("Close.Caption"), QStringLiteral("Close")));
    userId_->setText(GetText(group, QStringLiteral("UserId.Caption"), QStringLiteral("User ID:")));
    // Four version fields joined by newlines, one per line; an empty field gives an empty line.
    const TEXEVersionData version = ReadVersionData(languageIndex_);
    appName_->setText(
        QStringList{version.FileDescription, version.FileVersion, version.CompanyName, version.LegalCopyright}.join(
            QLatin1Char('\n')));
}

void TdlgAbout::changeEvent(QEvent* event) {
    // The version texts follow a change of language made while the window is open.
    if (event->type() == QEvent::LanguageChange && Translator) languageIndex_ = Translator->Languages().Index();
    TfrmBasic::changeEvent(event);
}

bool TdlgAbout::eventFilter(QObject* watched, QEvent* event) {
    // The buttons are not watched, so their clicks still work; a left press on a watched widget
    // starts the move and is consumed.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        StartMove();
        return true;
    }
    return TfrmBasic::eventFilter(watched, event);
}

void TdlgAbout::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        StartMove();
    else
        TfrmBasic::mousePressEvent(event);
}

void TdlgAbout::StartMove() {
    // windowHandle is null until the native window exists, and then the press does nothing.
    if (QWindow* window = windowHandle()) window->startSystemMove();
}

void ShowAbout() {
    // Uses language 0 when there is no translator. When no user is logged on, the login is empty,
    // which hides the user line. The parent is the active window.
    const int language = Translator ? Translator->Languages().Index() : 0;
    const QString login = User && User->IsLogged() ? User->Login() : QString();
    TdlgAbout dialog(language, login, QApplication::activeWindow());
    dialog.exec();
}
