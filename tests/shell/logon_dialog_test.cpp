// The log-on dialog, the connection-profile dialog and the log-on questions asked with them.

#include "core/log.h"
#include "app/builder.h"
#include "core/app_folders.h"
#include "core/logon_ui.h"
#include "logon_fixture.h"
#include "net/profile.h"
#include "net/select_boards_model.h"
#include "net/user.h"
#include "shell/dialog_logon_ui.h"
#include "shell/logon_dialog.h"
#include "shell/network_dialog.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

// After the widgets it uses.
#include "support/modal_answer.h"

namespace {

// Looks a child up by object name and type, and records a non-fatal failure that names the widget
// when none is found, so a renamed widget shows up by name in the output; the caller still gets
// null back and is not stopped.
template <class W>
W* Child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Uses the first button box found in the dialog, so it relies on the dialog holding exactly the
// box whose OK button matters.
QPushButton* OkButton(QWidget& dialog) { return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }

// The program's folders in a temporary home, where a profile saves.
struct TFolders {
    // The object factory's instance is released into the global AppFolders, so the destructor must
    // free it; the folders are then created on disk so a profile has somewhere to save.
    TFolders() {
        AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
        AppFolders->CreateFolders();
    }
    ~TFolders() { FreeAndNil(AppFolders); }
    // As a member, home is built before the constructor body runs and destroyed after the
    // destructor body, so the temporary home surrounds the whole life of AppFolders.
    TTempHome home;
};

// A profile with two connections, the second one selected.
class TLogonDialogTest : public ::testing::Test {
protected:
    // Office lands at index 0 and Backup at index 1; Backup's second known user holds a hyphen,
    // which the user field refuses, so tests can check that such a name is left out of the list.
    void SetUp() override {
        office = profile.Networks().Add(QString(), QStringLiteral("Office"));
        backup = profile.Networks().Add(QString(), QStringLiteral("Backup"));
        backup->Users << QStringLiteral("TRADER2") << QStringLiteral("bad-name");
        profile.Networks().Select(backup);
    }
    // Declared before profile so the folders exist when TProfile is built, and outlive it because
    // members are destroyed in reverse order.
    TFolders folders;
    TProfile profile;
    // Both point into profile's list, which owns them; tests compare them by identity.
    TNetwork* office = nullptr;
    TNetwork* backup = nullptr;
};

}  // namespace

TEST_F(TLogonDialogTest, UserIdentifierKeepsOnlyWhatAFolderNameCanHoldWhetherTypedOrPasted) {
    // Start and Caret place the text the input goes into; Refused lists the refused characters as
    // the message shows them.
    struct TCase {
        const char* Name;
        const char* Start;
        int Caret;
        bool Paste;  // else typed key by key
        const char* Input;
        const char* Expected;
        const char* Refused;  // shown in the message; empty: no message
    };
    // Worked cases: pasting "x/y" at caret 2 of "abcd" drops the slash and gives "abxycd"; the
    // long paste loses its hyphen and keeps the first twelve of the remaining fifteen letters; a
    // blank or line break is reported as the U+2423 sign, and cutting at twelve shows no message
    // by itself.
    const TCase cases[] = {
        {"allowed typed", "", 0, false, "Trader_1", "Trader_1", ""},
        {"hyphen typed", "", 0, false, "ab-1", "ab1", "-"},
        {"blank and hyphen pasted", "", 0, true, "tr ader-1", "trader1", "\u2423-"},
        {"pasted in the middle", "abcd", 2, true, "x/y", "abxycd", "/"},
        {"Cyrillic pasted", "", 0, true, "\u0418\u0432\u0430\u043d", "", "\u0418\u0432\u0430\u043d"},
        {"line break pasted", "", 0, true, "user\n1", "user1", "\u2423"},
        {"long paste keeps twelve", "", 0, true, "abcdefghij-klmno", "abcdefghijkl", "-"},
        {"typing past twelve", "", 0, false, "ABCDEFGHIJKLMN", "ABCDEFGHIJKL", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh dialog per case, since the message otherwise stays until the field is emptied
        // and would leak into the next case.
        TdlgLogon dialog(profile, QString());
        // Showing is needed because isVisible on the message label is only true inside a shown
        // window.
        dialog.show();
        QLineEdit* edit = Child<QComboBox>(dialog, "cbUser")->lineEdit();
        QLabel* message = Child<QLabel>(dialog, "LoginMessage");
        edit->setText(QString::fromUtf8(c.Start));
        edit->setCursorPosition(c.Caret);
        // Focus sends the key clicks and the paste shortcut through this edit's own input
        // handling.
        edit->setFocus();
        const QString input = QString::fromUtf8(c.Input);
        if (c.Paste) {
            // The clipboard is shared by all cases, so it is filled just before each paste.
            QApplication::clipboard()->setText(input);
            QTest::keySequence(edit, QKeySequence::Paste);
        } else {
            QTest::keyClicks(edit, input);
        }
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.Expected));
        const QString refused = QString::fromUtf8(c.Refused);
        // The message is visible exactly when some character was refused.
        EXPECT_EQ(message->isVisible(), !refused.isEmpty());
        if (!refused.isEmpty()) {
            // Only containment is checked, as the message holds more wording; on failure the whole
            // text is printed.
            EXPECT_TRUE(message->text().contains(refused)) << message->text().toStdString();
        }
    }
}

// TRADER1 is handed in as the starting login; of Backup's users only TRADER2 is offered, and the
// starting text need not be in the list.
TEST_F(TLogonDialogTest, MessageStaysUntilTheFieldIsEmptiedAndKnownUsersWithBadNamesAreLeftOut) {
    TdlgLogon dialog(profile, QStringLiteral("TRADER1"));
    dialog.show();
    auto* user = Child<QComboBox>(dialog, "cbUser");
    QStringList offered;
    for (int i = 0; i < user->count(); ++i) offered << user->itemText(i);
    EXPECT_EQ(offered, QStringList{QStringLiteral("TRADER2")});
    EXPECT_EQ(user->currentText(), QStringLiteral("TRADER1"));
    // The hyphen is refused and shows the message, leaving TRADER1 unchanged.
    QTest::keyClicks(user->lineEdit(), QStringLiteral("-"));
    EXPECT_TRUE(Child<QLabel>(dialog, "LoginMessage")->isVisible());
    // A valid key does not hide the message; TRADER12 shows that the hyphen never got in.
    QTest::keyClicks(user->lineEdit(), QStringLiteral("2"));
    EXPECT_TRUE(Child<QLabel>(dialog, "LoginMessage")->isVisible());
    EXPECT_EQ(user->currentText(), QStringLiteral("TRADER12"));
    // Emptying the field in one keystroke is what hides the message.
    user->lineEdit()->selectAll();
    QTest::keyClick(user->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(Child<QLabel>(dialog, "LoginMessage")->isVisible());
}

TEST_F(TLogonDialogTest, OkGivesTheChosenConnectionLoginPasswordAndStartOptions) {
    TdlgLogon dialog(profile, QStringLiteral("old"));
    dialog.show();
    // With options hidden, only the label names the selected connection, Backup.
    EXPECT_FALSE(dialog.OptionsShown());
    EXPECT_TRUE(Child<QLabel>(dialog, "lbConnectTo")->isVisible());
    EXPECT_EQ(Child<QLabel>(dialog, "lbConnectTo")->text(), QStringLiteral("Backup"));
    // The options reveal the connection list; index 0 picks Office.
    QTest::mouseClick(Child<QPushButton>(dialog, "OptionsButton"), Qt::LeftButton);
    ASSERT_TRUE(dialog.OptionsShown());
    Child<QComboBox>(dialog, "cbProfile")->setCurrentIndex(0);
    QLineEdit* user = Child<QComboBox>(dialog, "cbUser")->lineEdit();
    user->clear();
    // The leading blank is refused and the answer carries TRADER1, in upper case.
    QTest::keyClicks(user, QStringLiteral(" trader1"));
    // The password keeps the hyphen and "!" that the login field refuses.
    QTest::keyClicks(Child<QLineEdit>(dialog, "edPassword"), QStringLiteral("s3cr-et!"));
    // Space toggles each box; NoLayout stays off, which the answers confirm.
    QTest::keyClick(Child<QCheckBox>(dialog, "NoCache"), Qt::Key_Space);
    QTest::keyClick(Child<QCheckBox>(dialog, "TurnOnLogging"), Qt::Key_Space);
    ASSERT_TRUE(OkButton(dialog)->isEnabled());
    // Return in the password field accepts through the default OK button, which was asserted
    // enabled.
    QTest::keyClick(Child<QLineEdit>(dialog, "edPassword"), Qt::Key_Return);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    // Nothing of the password stays in the field once OK took it.
    EXPECT_TRUE(Child<QLineEdit>(dialog, "edPassword")->text().isEmpty());
    // OK also wrote the choices back to the profile: the selected connection, the last user and
    // the three options.
    TLogonAnswers answers;
    dialog.TakeAnswers(answers);
    EXPECT_EQ(answers.Login, QStringLiteral("TRADER1"));
    EXPECT_EQ(answers.Password, QStringLiteral("s3cr-et!"));
    EXPECT_EQ(answers.NetworkId, office->Identifier);
    EXPECT_TRUE(answers.NoCache);
    EXPECT_FALSE(answers.NoLayout);
    EXPECT_TRUE(answers.TurnOnLogging);
    EXPECT_EQ(profile.Networks().Selected(), office);
    EXPECT_EQ(profile.LastUser(), QStringLiteral("TRADER1"));
    EXPECT_TRUE(profile.NoCache);
    EXPECT_FALSE(profile.NoLayout);
    EXPECT_TRUE(profile.TurnOnLogging);
    // The password is handed over once.
    TLogonAnswers again;
    // A second take yields an empty password, so the password is handed over only once.
    dialog.TakeAnswers(again);
    EXPECT_TRUE(again.Password.isEmpty());
}

TEST_F(TLogonDialogTest, OkStaysOffWithoutConnectionLoginOrPassword) {
    struct TCase {
        const char* Name;
        bool Chosen;
        const char* Login;
        const char* Password;
    };
    const TCase cases[] = {
        {"no connection", false, "TRADER1", "pw"},
        {"no login", true, "", "pw"},
        {"no password", true, "TRADER1", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Select with nullptr clears the choice for the case without a connection.
        profile.Networks().Select(c.Chosen ? backup : nullptr);
        TdlgLogon dialog(profile, QString::fromLatin1(c.Login));
        dialog.show();
        // Without a chosen connection the list stays in sight to choose one.
        EXPECT_EQ(Child<QComboBox>(dialog, "cbProfile")->isVisible(), !c.Chosen);
        QTest::keyClicks(Child<QLineEdit>(dialog, "edPassword"), QString::fromLatin1(c.Password));
        EXPECT_FALSE(OkButton(dialog)->isEnabled());
        // With OK off, Cancel is the default, so Return cancels instead of trying OK.
        EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->isDefault());
        // Emitting accepted goes around the disabled button; the dialog must still stay open with
        // a Rejected result.
        emit dialog.findChild<QDialogButtonBox*>()->accepted();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // No refused attempt stored a last user in the profile.
    EXPECT_EQ(profile.LastUser(), QString());
}

TEST_F(TLogonDialogTest, ConnectionChangesOfTheProfileReachTheOpenDialog) {
    TdlgLogon dialog(profile, QString());
    dialog.show();
    auto* list = Child<QComboBox>(dialog, "cbProfile");
    EXPECT_EQ(list->currentIndex(), 1);
    // Selecting in the profile moves the open dialog's list and label with no action in the
    // dialog.
    profile.Networks().Select(office);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(Child<QLabel>(dialog, "lbConnectTo")->text(), QStringLiteral("Office"));
    // The added connection reaches the list after the publisher's notification; the current row
    // stays on Office at 0.
    profile.Networks().Add(QString(), QStringLiteral("Third"));
    profile.Publisher().Notify(2);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), 0);
}

namespace {

// Host1/Port1 and Host2/Port2 go into edServer1/edPort1 and edServer2/edPort2.
struct TNetworkFields {
    const char* Name;
    const char* Host;
    const char* Port;
    const char* Server;
    bool Signing;
    const char* Key;
    const char* Host1;
    const char* Port1;
    const char* Host2;
    const char* Port2;
};

// KeyPath is set before the nine edits are filled with setText.
void Enter(TdlgNetwork& dialog, const TNetworkFields& f) {
    const std::pair<const char*, const char*> edits[] = {
        {"edProfile", f.Name},  {"edHost", f.Host},   {"edPort", f.Port},     {"edServer", f.Server}, {"edKey", f.Key},
        {"edServer1", f.Host1}, {"edPort1", f.Port1}, {"edServer2", f.Host2}, {"edPort2", f.Port2}};
    Child<QCheckBox>(dialog, "KeyPath")->setChecked(f.Signing);
    for (const auto& [name, text] : edits) Child<QLineEdit>(dialog, name)->setText(QString::fromLatin1(text));
}

}  // namespace

// Ports are accepted from 1 to 65535, and empty text is not a number; with signing on, a key file,
// a first host and its port are required, and a second host needs its port; with signing off,
// those fields are not checked, not even a port of 0.
TEST(NetworkDialogTest, OkNeedsANameAddressServerAndPortsInRange) {
    struct TCase {
        const char* Why;
        TNetworkFields Fields;
        bool Ok;
    };
    const TCase cases[] = {
        {"complete", {"Office", "10.0.0.1", "8008", "TradeEngine", false, "", "", "", "", ""}, true},
        {"blank name", {"   ", "10.0.0.1", "8008", "TradeEngine", false, "", "", "", "", ""}, false},
        {"no host", {"Office", "", "8008", "TradeEngine", false, "", "", "", "", ""}, false},
        {"no server", {"Office", "10.0.0.1", "8008", "", false, "", "", "", "", ""}, false},
        {"port 0", {"Office", "10.0.0.1", "0", "TradeEngine", false, "", "", "", "", ""}, false},
        {"port 65535", {"Office", "10.0.0.1", "65535", "TradeEngine", false, "", "", "", "", ""}, true},
        {"port 65536", {"Office", "10.0.0.1", "65536", "TradeEngine", false, "", "", "", "", ""}, false},
        {"port not a number", {"Office", "10.0.0.1", "", "TradeEngine", false, "", "", "", "", ""}, false},
        {"signing without key", {"Office", "10.0.0.1", "8008", "T", true, "", "10.0.0.2", "2024", "", ""}, false},
        {"signing without host", {"Office", "10.0.0.1", "8008", "T", true, "a.key", "", "2024", "", ""}, false},
        {"signing port 0", {"Office", "10.0.0.1", "8008", "T", true, "a.key", "10.0.0.2", "0", "", ""}, false},
        {"signing", {"Office", "10.0.0.1", "8008", "T", true, "a.key", "10.0.0.2", "2024", "", ""}, true},
        {"second without port",
         {"Office", "10.0.0.1", "8008", "T", true, "a.key", "10.0.0.2", "2024", "10.0.0.3", ""},
         false},
        {"signing off ignores its fields", {"Office", "10.0.0.1", "8008", "T", false, "", "", "0", "", ""}, true},
    };
    // One list for all cases; only accepted dialogs add to it, which the count of four checks.
    TNetworks networks;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // With nullptr given, accepting adds a new connection to networks.
        TdlgNetwork dialog(networks, nullptr);
        Enter(dialog, c.Fields);
        EXPECT_EQ(dialog.OkEnabled(), c.Ok);
        EXPECT_EQ(OkButton(dialog)->isEnabled(), c.Ok);
        // Emitting accepted directly lets the dialog's own check decide, whatever the button
        // state.
        emit dialog.findChild<QDialogButtonBox*>()->accepted();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Ok);
    }
    // Only the complete ones were added, each under an identifier of its own.
    ASSERT_EQ(networks.Count(), 4);
    QStringList identifiers;
    for (int i = 0; i < networks.Count(); ++i) identifiers << networks.At(i)->Identifier;
    // After duplicates are removed four remain, so each added connection has an identifier of its
    // own.
    identifiers.removeDuplicates();
    EXPECT_EQ(identifiers.size(), 4);
}

// The second signing host is enabled only when the key switch is on and the first host has text.
TEST(NetworkDialogTest, SigningFieldsFollowTheKeySwitchAndTheFirstSigningHost) {
    TNetworks networks;
    TdlgNetwork dialog(networks, nullptr);
    auto* keyPath = Child<QCheckBox>(dialog, "KeyPath");
    auto* server1 = Child<QLineEdit>(dialog, "edServer1");
    auto* server2 = Child<QLineEdit>(dialog, "edServer2");
    EXPECT_FALSE(server1->isEnabled());
    EXPECT_FALSE(server2->isEnabled());
    keyPath->setChecked(true);
    EXPECT_TRUE(server1->isEnabled());
    EXPECT_TRUE(Child<QWidget>(dialog, "Browse")->isEnabled());
    EXPECT_FALSE(server2->isEnabled());
    server1->setText(QStringLiteral("10.0.0.2"));
    EXPECT_TRUE(server2->isEnabled());
    keyPath->setChecked(false);
    EXPECT_FALSE(server2->isEnabled());
}

TEST(NetworkDialogTest, NewProfileStartsOnThisMachineAndIsAddedTrimmedAndSelected) {
    TFolders folders;
    TProfile profile;
    TNetworks& networks = profile.Networks();
    TNetwork* existing = networks.Add(QString(), QStringLiteral("Office"));
    networks.Select(existing);
    QString identifier;
    // The answer is registered before ExecuteNetworkDlg opens the dialog; it fills the fields and
    // closes it with OK.
    AnswerNextModal([](QWidget* modal) {
        auto& dialog = *qobject_cast<TdlgNetwork*>(modal);
        EXPECT_EQ(Child<QLineEdit>(dialog, "edHost")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(Child<QLineEdit>(dialog, "edPort")->text().isEmpty());
        // The padded texts check trimming on save: "  Backup " is stored as "Backup".
        Enter(dialog,
              {"  Backup ", "127.0.0.1 ", "9009", " TradeEngine", true, "/keys/a.prv", "10.0.0.2", "2024", "", ""});
        // The address filter keeps letters out, also when pasted.
        QLineEdit* host = Child<QLineEdit>(dialog, "edHost");
        host->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("host 10.1.2.3"));
        // Pasting over the selection drops the letters and the blank, leaving 10.1.2.3.
        QTest::keySequence(host, QKeySequence::Paste);
        EXPECT_EQ(host->text(), QStringLiteral("10.1.2.3"));
        // Server names are bounded however long the pasted text.
        QLineEdit* server = Child<QLineEdit>(dialog, "edServer");
        server->selectAll();
        // Forty letters are pasted and the saved server has thirty-two, the field's bound.
        QApplication::clipboard()->setText(QString(40, QLatin1Char('S')));
        QTest::keySequence(server, QKeySequence::Paste);
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    });
    // The identifier goes in empty and comes back as the new connection's.
    ASSERT_TRUE(ExecuteNetworkDlg(networks, identifier));
    ASSERT_EQ(networks.Count(), 2);
    TNetwork* added = networks.FindByIdentifier(identifier);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, existing);
    EXPECT_NE(identifier, existing->Identifier);
    EXPECT_EQ(networks.Selected(), added);
    EXPECT_EQ(added->Name(), QStringLiteral("Backup"));
    EXPECT_EQ(added->Host, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(added->Port, 9009);
    EXPECT_EQ(added->Server, QString(32, QLatin1Char('S')));
    EXPECT_TRUE(added->Signing);
    EXPECT_EQ(added->KeyFile, QStringLiteral("/keys/a.prv"));
    EXPECT_EQ(added->Port1, 2024);
    // The empty second port is saved as 0.
    EXPECT_EQ(added->Port2, 0);
}

TEST(NetworkDialogTest, EditingShowsAndWritesTheProfileUnderItsIdentifier) {
    TNetworks networks;
    TNetwork* office = networks.Add(QString(), QStringLiteral("Office"));
    TNetwork* other = networks.Add(QString(), QStringLiteral("Other"));
    networks.Select(other);
    office->Host = QStringLiteral("10.0.0.1");
    // A port of 0 shows as an empty field; 8008 comes from the connection as added, since the test
    // sets no port.
    office->Port2 = 0;
    QString identifier = office->Identifier;
    AnswerNextModal([](QWidget* modal) {
        auto& dialog = *qobject_cast<TdlgNetwork*>(modal);
        EXPECT_EQ(Child<QLineEdit>(dialog, "edProfile")->text(), QStringLiteral("Office"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "edHost")->text(), QStringLiteral("10.0.0.1"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "edPort")->text(), QStringLiteral("8008"));
        EXPECT_TRUE(Child<QLineEdit>(dialog, "edPort2")->text().isEmpty());
        Child<QLineEdit>(dialog, "edPort")->setText(QStringLiteral("7007"));
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    });
    // The identifier picks the connection to edit; editing leaves both the identifier and the
    // selection (Other) unchanged.
    ASSERT_TRUE(ExecuteNetworkDlg(networks, identifier));
    EXPECT_EQ(identifier, office->Identifier);
    EXPECT_EQ(office->Port, 7007);
    EXPECT_EQ(networks.Count(), 2);
    EXPECT_EQ(networks.Selected(), other);

    // An identifier no profile has opens nothing.
    QString unknown = QStringLiteral("NO-SUCH-PROFILE");
    // An unknown identifier returns false and leaves the string as it was.
    EXPECT_FALSE(ExecuteNetworkDlg(networks, unknown));
    EXPECT_EQ(unknown, QStringLiteral("NO-SUCH-PROFILE"));
}

TEST(DialogLogonUITest, UpdateQuestionFollowsTheBuildAndTheAnswer) {
    struct TCase {
        const char* Version;
        TMessageAnswer Answer;
        ILogonUI::TUpdateAnswer Expected;
        bool Mandatory;
    };
    const TCase cases[] = {
        {"6.0.0.136", TMessageAnswer::Yes, ILogonUI::uaUpdate, true},
        {"6.0.0.136", TMessageAnswer::No, ILogonUI::uaLogOff, true},
        {"6.0.0.135", TMessageAnswer::Yes, ILogonUI::uaUpdate, false},
        {"6.0.0.135", TMessageAnswer::Ignore, ILogonUI::uaContinue, false},
        {"6.0.0.135", TMessageAnswer::Cancel, ILogonUI::uaLogOff, false},
        {"6.0.1", TMessageAnswer::Ignore, ILogonUI::uaContinue, false},
        {"6.0.0.0", TMessageAnswer::Ignore, ILogonUI::uaContinue, false},
        {"6.0.0.x2", TMessageAnswer::Ignore, ILogonUI::uaContinue, false},
    };
    TDialogLogonUI ui;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Version);
        // A new recorder per case, so Messages holds only this case's single question, answered
        // with Answer.
        TMessageRecorder messages;
        messages.Answer = c.Answer;
        EXPECT_EQ(ui.AskUpdate(QString::fromLatin1(c.Version)), c.Expected);
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].IgnoreCaption.isEmpty(), c.Mandatory);
        EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("Download new version of RAVO Quillet?")));
    }
}

TEST(DialogLogonUITest, UpdateSwitchOfTheCommandLine) {
    // "-u", "/U" and "-u=1" skip optional updates, while "-update" and a bare "u" do not; the
    // first argument is the program's name, so "-u" alone is no switch.
    const std::pair<QStringList, bool> cases[] = {
        {{"ravo", "-u"}, true},       {{"ravo", "/U"}, true}, {{"ravo", "-u=1"}, true},
        {{"ravo", "-update"}, false}, {{"ravo", "u"}, false}, {{"-u"}, false},  // the program's own name
    };
    for (const auto& [arguments, skips] : cases)
        EXPECT_EQ(TDialogLogonUI::SkipsOptionalUpdates(arguments), skips) << arguments.join(' ').toStdString();
}

namespace {

// The board selection is answered here until the terminal has its own dialog for it.
class TBoardsAnsweredUI : public TDialogLogonUI {
public:
    // Chooses the EQBR board in the model and returns what Choose reports.
    bool AskBoards(TSelectBoardsModel& model) override { return model.Choose({QStringLiteral("EQBR")}); }
};

class TDialogLogonTest : public TLogonTest {};

}  // namespace

TEST_F(TDialogLogonTest, LogsOnThroughTheDialogAndThePasswordNeverReachesTheLog) {
    TBoardsAnsweredUI dialogs;
    // Through the builder, LogOn asks its questions with these dialogs.
    Builder().LogonUI = &dialogs;
    // The first log file and the level are kept so the log can be read afterwards and the level
    // restored.
    const QString startLog = LogFileName();
    const TLogLevel level = LogLevel();
    // Everything is written, from the first moment of the log-on.
    SetLogLevel(llDebug2);
    const QString password = QStringLiteral("demo1");
    // ASSERT inside the lambda leaves only the lambda, not the test.
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TdlgLogon*>(modal);
        ASSERT_NE(dialog, nullptr);
        QLineEdit* user = Child<QComboBox>(*dialog, "cbUser")->lineEdit();
        user->clear();
        QTest::keyClicks(user, QStringLiteral("trader1"));
        QTest::keyClicks(Child<QLineEdit>(*dialog, "edPassword"), password);
        // ShowOptions opens the options directly, making TurnOnLogging reachable.
        dialog->ShowOptions(true);
        QTest::keyClick(Child<QCheckBox>(*dialog, "TurnOnLogging"), Qt::Key_Space);
        QTest::mouseClick(OkButton(*dialog), Qt::LeftButton);
    });
    // The login typed in lower case arrives as TRADER1 in the user and in the profile.
    ASSERT_TRUE(LogOn());
    EXPECT_EQ(User->Login(), QStringLiteral("TRADER1"));
    EXPECT_EQ(Profile->LastUser(), QStringLiteral("TRADER1"));
    EXPECT_TRUE(Profile->TurnOnLogging);
    // Both the log text and the file named at the start are searched for the login and the
    // password.
    const QString log = LogText() + QString::fromUtf8(ReadFileBytes(startLog));
    EXPECT_TRUE(log.contains(QStringLiteral("TRADER1")));
    EXPECT_FALSE(log.contains(password));
    LogOff();
    // The level is restored after logging off, as it was before the test.
    SetLogLevel(level);
}
