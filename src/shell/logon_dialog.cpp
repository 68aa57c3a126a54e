/*
 * Builds and runs the log-on dialog: the connection chooser, the user identifier, the password and
 * three start options. OK is enabled only when a connection is chosen, the identifier is valid and
 * a password is typed. The dialog listens to two events of the profile's publisher to keep the
 * connection list and its selection in step, and choosing a connection refills that connection's
 * known users. Keystrokes the identifier filter refuses are collected by its callback and reported
 * under the field at the next text change. On OK, the choice and the last user are saved to the
 * profile in one update, and TakeAnswers then hands everything to the caller.
 */
#include "shell/logon_dialog.h"

#include "core/app_folders.h"
#include "core/format.h"
#include "core/logon_ui.h"
#include "core/translator.h"
#include "net/profile.h"
#include "shell/edit_key_filter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The most characters the identifier field takes, given to its key filter; kPasswordLength is the
// password editor's maximum length.
constexpr int kLoginLength = 12;
constexpr int kPasswordLength = 10;

// The profile saves once for everything done inside, also when an error interrupts.
class TProfileUpdate {
public:
    // BeginUpdate in the constructor and EndUpdate in the destructor pair up even when the block
    // is left by an exception, so the profile does not stay in an open update.
    explicit TProfileUpdate(TProfile& profile) : profile_(profile) { profile_.BeginUpdate(); }
    ~TProfileUpdate() { profile_.EndUpdate(); }
    // Copying is deleted so two guards cannot end the same update twice.
    TProfileUpdate(const TProfileUpdate&) = delete;
    TProfileUpdate& operator=(const TProfileUpdate&) = delete;

private:
    TProfile& profile_;
};

// The refused characters as the message names them: each once, blanks and control characters
// as a visible sign.
QString Shown(const QString& refused) {
    QString shown;
    for (QChar c : refused) {
        // Every blank or non-printing character becomes the same visible sign, and repeats are
        // dropped. For example, refused "--  " (two dashes, two spaces) gives "-" followed by one
        // sign: the second dash and the second space are already contained.
        if (c.isSpace() || !c.isPrint()) c = QChar(0x2423);
        if (!shown.contains(c)) shown += c;
    }
    return shown;
}

}  // namespace

TdlgLogon::TdlgLogon(TProfile& profile, const QString& login, QWidget* parent)
    : TfrmBasic(parent), profile_(profile), connectTo_(new QLabel(this)), cbProfile_(new QComboBox(this)),
      lbConnectTo_(new QLabel(this)), setupConn_(new QToolButton(this)), userId_(new QLabel(this)),
      cbUser_(new QComboBox(this)), loginMessage_(new QLabel(this)), passwordLabel_(new QLabel(this)),
      edPassword_(new QLineEdit(this)), deleteUser_(new QToolButton(this)), optionsButton_(new QPushButton(this)),
      noCache_(new QCheckBox(this)), noLayout_(new QCheckBox(this)), turnOnLogging_(new QCheckBox(this)),
      footnote_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    // The dialog is kept above other windows, without the context-help button.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("dlgLogon"));
    connectTo_->setObjectName(QStringLiteral("ConnectTo"));
    cbProfile_->setObjectName(QStringLiteral("cbProfile"));
    lbConnectTo_->setObjectName(QStringLiteral("lbConnectTo"));
    setupConn_->setObjectName(QStringLiteral("SetupConn"));
    userId_->setObjectName(QStringLiteral("UserId"));
    cbUser_->setObjectName(QStringLiteral("cbUser"));
    loginMessage_->setObjectName(QStringLiteral("LoginMessage"));
    passwordLabel_->setObjectName(QStringLiteral("Password"));
    edPassword_->setObjectName(QStringLiteral("edPassword"));
    deleteUser_->setObjectName(QStringLiteral("DeleteUser"));
    optionsButton_->setObjectName(QStringLiteral("OptionsButton"));
    noCache_->setObjectName(QStringLiteral("NoCache"));
    noLayout_->setObjectName(QStringLiteral("NoLayout"));
    turnOnLogging_->setObjectName(QStringLiteral("TurnOnLogging"));
    footnote_->setObjectName(QStringLiteral("FootnoteText"));

    // The bold label shows the chosen connection's name in the chooser's place when the chooser is
    // hidden.
    QFont bold = lbConnectTo_->font();
    bold.setBold(true);
    lbConnectTo_->setFont(bold);
    // With these buddies, the labels' mnemonics set in Translate (&Connect, &User, &Password) move
    // focus to the matching editor.
    connectTo_->setBuddy(cbProfile_);
    userId_->setBuddy(cbUser_);
    passwordLabel_->setBuddy(edPassword_);
    setupConn_->setAutoRaise(true);
    setupConn_->setText(QStringLiteral("..."));
    deleteUser_->setAutoRaise(true);
    deleteUser_->setText(QStringLiteral("\u2715"));
    // Deleting a user's profile is not offered.
    deleteUser_->setEnabled(false);
    // The set-up button stays disabled until SetSetupHandler gives it a non-empty handler.
    setupConn_->setEnabled(false);

    cbUser_->setEditable(true);
    // Typed identifiers are not added to the list, and without a completer the known users do not
    // complete the text as it is typed.
    cbUser_->setInsertPolicy(QComboBox::NoInsert);
    cbUser_->setCompleter(nullptr);
    // What the filter refuses is handed to OnRefused and collected in pendingRefused_.
    // LoginChanged reports it at the next editTextChanged.
    TKeyFilterValidator* filter = SetKeyFilter(*cbUser_->lineEdit(), TKeyFilterKind::Identifier, kLoginLength);
    filter->OnRefused = [this](const QString& refused) { pendingRefused_ += refused; };
    loginMessage_->setWordWrap(true);
    QPalette warning = loginMessage_->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x1C, 0x1C));
    loginMessage_->setPalette(warning);
    // The message stays hidden until a refusal is reported.
    loginMessage_->hide();

    edPassword_->setEchoMode(QLineEdit::Password);
    edPassword_->setMaxLength(kPasswordLength);
    footnote_->setEnabled(false);
    cbProfile_->setMinimumWidth(Scale(190));
    edPassword_->setMinimumWidth(Scale(190));

    auto* grid = new QGridLayout;
    grid->addWidget(connectTo_, 0, 0);
    grid->addWidget(cbProfile_, 0, 1);
    // The chooser and the bold label share cell (0, 1); ShowOptions makes exactly one of them
    // visible.
    grid->addWidget(lbConnectTo_, 0, 1);
    grid->addWidget(setupConn_, 0, 2);
    grid->addWidget(userId_, 1, 0);
    grid->addWidget(cbUser_, 1, 1);
    grid->addWidget(deleteUser_, 1, 2);
    // The message spans the field and button columns under the identifier.
    grid->addWidget(loginMessage_, 2, 1, 1, 2);
    grid->addWidget(passwordLabel_, 3, 0);
    grid->addWidget(edPassword_, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* options = new QVBoxLayout;
    options->addWidget(noCache_);
    options->addWidget(noLayout_);
    options->addWidget(turnOnLogging_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(footnote_);
    bottom->addStretch();
    bottom->addWidget(optionsButton_);
    bottom->addWidget(buttons_);

    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(12);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(grid);
    layout->addLayout(options);
    layout->addStretch();
    layout->addLayout(bottom);
    // With a fixed size constraint the dialog follows its contents, growing and shrinking as the
    // options and the message are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cbProfile_, &QComboBox::currentIndexChanged, this, &TdlgLogon::ProfileChosen);
    connect(cbUser_, &QComboBox::editTextChanged, this, &TdlgLogon::LoginChanged);
    connect(edPassword_, &QLineEdit::textChanged, this, &TdlgLogon::UpdateOkState);
    connect(optionsButton_, &QPushButton::clicked, this, [this] { ShowOptions(!optionsShown_); });
    connect(setupConn_, &QToolButton::clicked, this, [this] {
        if (onSetup_) onSetup_();
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &TdlgLogon::OkClicked);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Events 1 and 2 arrive in OnNotify; the destructor unsubscribes both.
    Subscribe(&profile_.Publisher(), 1);
    Subscribe(&profile_.Publisher(), 2);
    // The start options are reset to off for each log-on; OkClicked writes the checked values
    // back.
    profile_.NoCache = false;
    profile_.NoLayout = false;
    profile_.TurnOnLogging = false;

    Initialize();
    // FillProfiles runs ProfileChosen, which fills the known users. The offered login is set
    // afterwards, and its text change runs LoginChanged and UpdateOkState. ShowOptions(false) then
    // hides the options and, when a login is given, puts the focus on the password.
    FillProfiles();
    cbUser_->setEditText(login.trimmed());
    ShowOptions(false);
    CenterOnScreen(*this);
}

TdlgLogon::~TdlgLogon() {
    Unsubscribe(&profile_.Publisher(), 1);
    Unsubscribe(&profile_.Publisher(), 2);
    // The kept password is overwritten with zero characters before the string is released.
    password_.fill(QLatin1Char('\0'));
}

void TdlgLogon::Translate(bool) {
    const QString logon = QStringLiteral("TELogon");
    const QString base = QStringLiteral("BaseLogon");
    const QString more = QStringLiteral("BaseMoreOptions");
    setWindowTitle(GetText(logon, QStringLiteral("Caption"), QStringLiteral("Login")));
    userId_->setText(GetText(logon, QStringLiteral("UserId.Caption"), QStringLiteral("&User ID:")));
    passwordLabel_->setText(GetText(logon, QStringLiteral("Password.Caption"), QStringLiteral("&Password:")));
    turnOnLogging_->setText(
        GetText(logon, QStringLiteral("TurnOnLogging.Caption"), QStringLiteral(" Turn on lo&gging")));
    deleteUser_->setToolTip(GetText(logon, QStringLiteral("DeleteUser.Hint"), QStringLiteral("Delete user profile")));
    footnote_->setText(GetText(base, QStringLiteral("FootnoteText.Caption"), QStringLiteral("Technical Support")));
    setupConn_->setToolTip(GetText(base, QStringLiteral("SetupConn.Hint"), QStringLiteral("Setup connection options")));
    connectTo_->setText(GetText(base, QStringLiteral("ConnectTo.Caption"), QStringLiteral("&Connect to:")));
    noCache_->setText(GetText(base, QStringLiteral("NoCache.Caption"), QStringLiteral(" Do not &load cached tables")));
    noLayout_->setText(GetText(base, QStringLiteral("NoLayout.Caption"),
                               QStringLiteral(" Do not restore last used &desktop settings")));
    showOptionsText_ = GetText(more, QStringLiteral("ShowOptionsPrompt"), QStringLiteral("Show Options"));
    hideOptionsText_ = GetText(more, QStringLiteral("OptionsButton.Caption"), QStringLiteral("Hide Options"));
    optionsButton_->setText(optionsShown_ ? hideOptionsText_ : showOptionsText_);
    // A refusal message that is shown is rebuilt in the new language from refused_.
    if (!refused_.isEmpty()) ShowRefused();
}

void TdlgLogon::OnNotify(int32_t eventId, intptr_t) {
    if (eventId == 1) {
        TNetworks& networks = profile_.Networks();
        // Event 1 moves the chooser to the networks' selected entry, or to none. An actual index
        // change runs ProfileChosen through the connected signal.
        cbProfile_->setCurrentIndex(networks.Selected() ? networks.IndexOf(networks.Selected()) : -1);
        UpdateOkState();
    } else if (eventId == 2) {
        // Event 2 refills the whole connection list.
        FillProfiles();
    }
}

void TdlgLogon::SetSetupHandler(std::function<void()> handler) {
    onSetup_ = std::move(handler);
    // The set-up button is enabled exactly when a handler is set; an empty function disables it.
    setupConn_->setEnabled(static_cast<bool>(onSetup_));
}

void TdlgLogon::FillProfiles() {
    QStringList names;
    TNetworks& networks = profile_.Networks();
    networks.FillNames(names);
    // The typed identifier is read before the refill and put back at the end, because the refill
    // runs ProfileChosen, which rebuilds cbUser_.
    const QString login = cbUser_->currentText();
    {
        // Signals are blocked so that the clear and the temporary index -1 do not run
        // ProfileChosen at each step.
        const QSignalBlocker block(cbProfile_);
        cbProfile_->clear();
        cbProfile_->addItems(names);
        cbProfile_->setCurrentIndex(-1);
    }
    cbProfile_->setCurrentIndex(networks.Selected() ? networks.IndexOf(networks.Selected()) : -1);
    // currentIndexChanged fires only on a change, so going from -1 to no selection stays silent.
    // ProfileChosen is then called directly to empty the label and the users.
    if (cbProfile_->currentIndex() < 0) ProfileChosen(-1);
    cbUser_->setEditText(login);
    // Shown again because whether the chooser is visible depends on there being a current
    // connection.
    ShowOptions(optionsShown_);
}

void TdlgLogon::ProfileChosen(int index) {
    TNetworks& networks = profile_.Networks();
    // An index out of range, including -1 from a cleared chooser, means no connection: the label
    // is empty and no users are offered.
    const TNetwork* network = index >= 0 && index < networks.Count() ? networks.At(index) : nullptr;
    lbConnectTo_->setText(network ? network->Name() : QString());
    // The known users of the connection; the typed identifier stays.
    const QString login = cbUser_->currentText();
    {
        const QSignalBlocker block(cbUser_);
        cbUser_->clear();
        if (network) {
            for (const QString& user : network->Users)
                if (TAppFolders::IsValidLogin(user)) cbUser_->addItem(user);
        }
        // clear() also empties the edit text, so the typed identifier is put back. Signals are
        // still blocked, so LoginChanged does not run, and UpdateOkState is called after the
        // block.
        cbUser_->setEditText(login);
    }
    UpdateOkState();
}

// For example, " abc " becomes "ABC"; the same form is checked for validity and handed over in the
// answers.
QString TdlgLogon::Login() const { return cbUser_->currentText().trimmed().toUpper(); }

void TdlgLogon::LoginChanged() {
    // The filter has already taken out what a user identifier can not hold; what it left out
    // stays in sight while the user goes on typing.
    if (!pendingRefused_.isEmpty()) {
        LoginRefused(pendingRefused_);
        pendingRefused_.clear();
    } else if (cbUser_->currentText().isEmpty()) {
        refused_.clear();
        loginMessage_->hide();
    }
    UpdateOkState();
}

void TdlgLogon::LoginRefused(const QString& refused) {
    // refused_ keeps the shown form so that Translate can rebuild the message.
    refused_ = Shown(refused);
    ShowRefused();
    loginMessage_->show();
}

void TdlgLogon::ShowRefused() {
    // Format puts the refused characters in place of the %s in the translated text.
    loginMessage_->setText(Format(GetText(QStringLiteral("TELogon"), QStringLiteral("LoginRefused"),
                                          QStringLiteral("Left out: %s. A user ID holds only the letters A-Z, "
                                                         "the digits 0-9 and \"_\".")),
                                  {refused_}));
}

void TdlgLogon::UpdateOkState() {
    // For example, with a connection chosen, login "ab1" and an empty password, OK is disabled and
    // Cancel becomes the default button, so Enter cancels.
    const bool enabled =
        cbProfile_->currentIndex() >= 0 && TAppFolders::IsValidLogin(Login()) && !edPassword_->text().isEmpty();
    QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons_->button(QDialogButtonBox::Cancel);
    ok->setEnabled(enabled);
    ok->setDefault(enabled);
    cancel->setDefault(!enabled);
}

void TdlgLogon::ShowOptions(bool shown) {
    optionsShown_ = shown;
    noCache_->setVisible(shown);
    noLayout_->setVisible(shown);
    turnOnLogging_->setVisible(shown);
    // The chooser is shown with the options, or whenever no connection is chosen so the user can
    // pick one; otherwise only the bold label with the connection's name is shown.
    const bool chooser = shown || cbProfile_->currentIndex() < 0;
    cbProfile_->setVisible(chooser);
    setupConn_->setVisible(chooser);
    deleteUser_->setVisible(chooser);
    lbConnectTo_->setVisible(!chooser);
    optionsButton_->setText(shown ? hideOptionsText_ : showOptionsText_);
    // With an identifier already there, its selection is dropped, the cursor goes to its end and
    // the focus moves on to the password.
    if (!cbUser_->currentText().isEmpty()) {
        cbUser_->lineEdit()->deselect();
        cbUser_->lineEdit()->end(false);
        edPassword_->setFocus();
    }
}

void TdlgLogon::OkClicked() {
    // The state is checked again at the click, and nothing happens unless OK is enabled, so the
    // index used below is zero or more.
    UpdateOkState();
    if (!buttons_->button(QDialogButtonBox::Ok)->isEnabled()) return;
    TNetworks& networks = profile_.Networks();
    TNetwork* network = networks.At(cbProfile_->currentIndex());
    {
        // Selecting the network and storing the last user are saved as one update of the profile.
        const TProfileUpdate update(profile_);
        networks.Select(network);
        profile_.SetLastUser(Login());
    }
    profile_.NoCache = noCache_->isChecked();
    profile_.NoLayout = noLayout_->isChecked();
    profile_.TurnOnLogging = turnOnLogging_->isChecked();
    networkId_ = network->Identifier;
    // The password moves from the editor into password_, and the editor is cleared before the
    // dialog closes.
    password_ = edPassword_->text();
    edPassword_->clear();
    accept();
}

void TdlgLogon::TakeAnswers(TLogonAnswers& answers) {
    answers.Login = Login();
    // std::exchange leaves password_ empty, so a second call hands over an empty password.
    answers.Password = std::exchange(password_, QString());
    answers.NetworkId = networkId_;
    answers.NoCache = noCache_->isChecked();
    answers.NoLayout = noLayout_->isChecked();
    answers.TurnOnLogging = turnOnLogging_->isChecked();
}

bool ExecuteLogonDlg(TProfile& profile, TLogonAnswers& answers, std::function<void()> onSetup, QWidget* parent) {
    // The answers' login is the identifier offered at the start.
    TdlgLogon dialog(profile, answers.Login, parent);
    dialog.SetSetupHandler(std::move(onSetup));
    // On Cancel the answers are left untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.TakeAnswers(answers);
    return true;
}
