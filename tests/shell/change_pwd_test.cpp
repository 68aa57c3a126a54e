// The password changed from its dialog: refused before sending when the two new texts differ or
// have a blank at an end, and working at the next log-on once the exchange took it.

#include "core/translator.h"
#include "net/profile.h"
#include "shell/change_pwd_dialog.h"
#include "support/modal_answer.h"
#include "transaction_dialogs_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the change-password dialog through the ChangePwd action of the transaction-dialogs
// fixture and checks what was sent, shown and logged. SetUp turns off the profile's synchronous
// and confirmed transactions before each test. The test answers the modal dialog inside
// AnswerNextModal's callback and records what it saw in a local struct, and that struct is checked
// only after Trigger returns. Afterwards it logs off and on again to show the change took.
class ChangePassword : public TTransactionDialogsTest {
protected:
    void SetUp() override {
        TTransactionDialogsTest::SetUp();
        Profile->SetSyncTrans(false);
        Profile->SetConfirmTrans(false);
    }
    // All three boxes are cleared first because keyClicks appends to whatever a box already holds.
    static void Fill(TdlgChangePwd& d, const char* current, const char* fresh, const char* repeated) {
        for (QLineEdit* e : {d.CurrentEdit(), d.NewEdit(), d.RepeatEdit()}) e->clear();
        QTest::keyClicks(d.CurrentEdit(), current);
        QTest::keyClicks(d.NewEdit(), fresh);
        QTest::keyClicks(d.RepeatEdit(), repeated);
    }
};

}  // namespace

TEST_F(ChangePassword, RefusalsSendNothingAndTheNewPasswordWorksAtTheNextLogOn) {
    // The exec request count is taken before the dialog opens, so only the difference is checked.
    const int execs = Requests("exec");
    struct TRefusal {
        const char* Fresh;
        const char* Repeated;
        const char* Key;
        const char* English;
    };
    const TRefusal refusals[] = {
        {"secret1", "secret2", "PwdMismatch", "The new password and its confirmation do not match."},
        {"secret ", "secret ", "PwdBlankEnds", "The new password may not begin or end with a blank."},
        {" secret", " secret", "PwdBlankEnds", "The new password may not begin or end with a blank."},
    };
    // OkBeforeRepeat starts true, so a callback that never ran cannot pass its check by accident.
    struct {
        bool Opened = false, OkBeforeRepeat = true, OkFilled = false, ShownAsStars = false, ShownInClear = false;
        int MaxLength = 0;
        QStringList StayedOpen;
        bool Accepted = false, Wiped = false;
    } seen;
    AnswerNextModal(
        [&](QWidget* w) {
            auto& d = *qobject_cast<TdlgChangePwd*>(w);
            seen.Opened = true;
            seen.MaxLength = d.NewEdit()->maxLength();
            QTest::keyClicks(d.CurrentEdit(), "demo1");
            QTest::keyClicks(d.NewEdit(), "newpw1");
            seen.OkBeforeRepeat = d.OkButton()->isEnabled();
            QTest::keyClicks(d.RepeatEdit(), "newpw1");
            seen.OkFilled = d.OkButton()->isEnabled();
            seen.ShownAsStars = d.NewEdit()->echoMode() == QLineEdit::Password;
            d.ShowBox()->click();
            seen.ShownInClear = d.NewEdit()->echoMode() == QLineEdit::Normal;
            for (const TRefusal& r : refusals) {
                Fill(d, "demo1", r.Fresh, r.Repeated);
                d.OkButton()->click();
                // A refusal counts only when the dialog is still visible and enabled after OK.
                if (d.isVisible() && d.isEnabled()) seen.StayedOpen << r.Key;
            }
            Fill(d, "demo1", "newpw1", "newpw1");
            d.OkButton()->click();
            // After acceptance the three boxes must also be empty, which the next statement
            // records.
            seen.Accepted = d.result() == QDialog::Accepted && !d.isVisible();
            seen.Wiped =
                d.CurrentEdit()->text().isEmpty() && d.NewEdit()->text().isEmpty() && d.RepeatEdit()->text().isEmpty();
        },
        "TdlgChangePwd");
    Trigger("ChangePwd");
    ASSERT_TRUE(seen.Opened);
    // The new-password box takes at most 10 characters.
    EXPECT_EQ(seen.MaxLength, 10);
    EXPECT_FALSE(seen.OkBeforeRepeat);
    EXPECT_TRUE(seen.OkFilled);
    EXPECT_TRUE(seen.ShownAsStars);
    EXPECT_TRUE(seen.ShownInClear);
    EXPECT_EQ(seen.StayedOpen, (QStringList{"PwdMismatch", "PwdBlankEnds", "PwdBlankEnds"}));
    EXPECT_TRUE(seen.Accepted);
    EXPECT_TRUE(seen.Wiped);

    // Each refusal was told and logged; only the last try reached the exchange.
    ASSERT_EQ(messages.Messages.size(), 3u) << messages.Texts().join('\n').toStdString();
    for (size_t i = 0; i < 3; ++i) {
        const QString text = GetText("Consts", refusals[i].Key, refusals[i].English);
        EXPECT_EQ(messages.Messages[i].Kind, TMessageKind::Error);
        EXPECT_EQ(messages.Messages[i].Text, text);
        EXPECT_TRUE(LogText().contains("Changing Password: " + text)) << refusals[i].Key;
    }
    // Only the accepted try adds an exec request; the three refusals add none.
    EXPECT_EQ(Requests("exec"), execs + 1);
    const QString log = LogText();
    // Neither the new password nor the refused ones may appear anywhere in the log.
    for (const char* secret : {"newpw1", "secret1", "secret2"}) EXPECT_FALSE(log.contains(secret)) << secret;

    // The next log-on takes the new password only.
    LogOff();
    messages.Messages.clear();
    // The fixture still holds the old password, so this log-on must fail.
    EXPECT_FALSE(LogOn()) << "the old password";
    ui.Password = "newpw1";
    EXPECT_TRUE(LogOn()) << messages.Texts().join('\n').toStdString();
}
