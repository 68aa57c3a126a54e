// The message functions through the shell's service: the platform's box before the translator
// exists, the program's dialog afterwards, and the answers of the question forms.

#include "core/dobject.h"
#include "core/translator.h"
#include "shell/dialog_message_service.h"
#include "shell/message_dialog.h"
#include "support/modal_answer.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// Installs the service for each test, then clears both the service and the global Translator, so
// no later test reaches a translator that has been destroyed.
class MessageServiceTest : public testing::Test {
protected:
    void SetUp() override { SetMessageService(&service); }
    void TearDown() override {
        SetMessageService(nullptr);
        Translator = nullptr;
    }
    void CreateTranslator() {
        translator = ObjectFactory().CreateObject<TTranslator>();
        Translator = translator.get();
    }
    // An ASSERT in a helper returns only from the helper, so a missing button fails the test
    // without clicking anything.
    static void Click(QWidget* dialog, const char* button) {
        auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    static void Escape(QWidget* dialog) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &press);
    }

    // The service lives as long as the fixture, which covers everything between SetUp and
    // TearDown.
    TDialogMessageService service;
    std::unique_ptr<TTranslator> translator;
};

}  // namespace

TEST_F(MessageServiceTest, PlatformBoxUntilTheTranslatorExists) {
    QString shown;
    // The handler is registered before the call that opens the modal, and it answers Yes on a
    // platform box whose default is No.
    AnswerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->windowTitle();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(Confirm(QStringLiteral("Start anyway?")));
    EXPECT_EQ(shown, QStringLiteral("RAVO Quillet"));

    CreateTranslator();
    bool ownDialog = false;
    AnswerNextModal([&](QWidget* modal) {
        ownDialog = qobject_cast<TdlgDialog*>(modal) != nullptr;
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("RAVO Quillet"));
        // Escape on the program's own Confirmation dialog answers No, so Confirm returns false.
        Escape(modal);
    });
    EXPECT_FALSE(Confirm(QStringLiteral("Start anyway?")));
    EXPECT_TRUE(ownDialog);
}

TEST_F(MessageServiceTest, ConfirmWithCheckTakesTheBoxOnlyOnYes) {
    CreateTranslator();
    struct TCase {
        const char* Button;
        bool Tick;
        bool Flag;
        bool Result;
        bool FlagAfter;
    };
    // The flag follows the box only on Yes: for example, with the flag true, the box starts
    // ticked, gets unticked, and Yes is clicked, so the flag ends up false.
    const TCase cases[] = {
        {"btnNo", true, false, false, false},  // ticked but answered No: unchanged
        {"btnNo", false, true, false, true},
        {"btnYes", true, false, true, true},
        {"btnYes", false, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Button << " tick " << c.Tick << " flag " << c.Flag);
        // Starts opposite to the flag, so a handler that never runs fails the check that the box
        // opened with the flag's value.
        bool preset = !c.Flag;
        AnswerNextModal([&](QWidget* modal) {
            auto* check = modal->findChild<QCheckBox*>(QStringLiteral("chbCheck"));
            ASSERT_NE(check, nullptr);
            preset = check->isChecked();
            EXPECT_EQ(check->text(), QStringLiteral("Do not ask again"));
            check->setChecked(c.Tick);
            Click(modal, c.Button);
        });
        bool flag = c.Flag;
        EXPECT_EQ(ConfirmWithCheck(QStringLiteral("Quit?"), QStringLiteral("Do not ask again"), flag), c.Result);
        EXPECT_EQ(preset, c.Flag);
        EXPECT_EQ(flag, c.FlagAfter);
    }
}

TEST_F(MessageServiceTest, QuestionFormsAnswerTheirCodes) {
    CreateTranslator();
    struct TCase {
        const char* Button;  // null: Escape
        bool Ignore;
        int Expected;
    };
    // Yes gives 6 in both forms, No gives 7, Ignore gives 5, and Escape on AskYesIgnore gives 2,
    // the same code as Close on AskYesNoCancel.
    const TCase cases[] = {
        {"btnYes2", true, 6}, {"btnIgnore", true, 5}, {nullptr, true, 2},
        {"btnYes", false, 6}, {"btnNo", false, 7},    {"btnClose", false, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Button ? c.Button : "Escape") << " ignore " << c.Ignore);
        AnswerNextModal([&](QWidget* modal) {
            if (c.Button)
                Click(modal, c.Button);
            else
                Escape(modal);
        });
        const TMessageAnswer answer =
            c.Ignore ? AskYesIgnore(QStringLiteral("A new version is ready. Update now?"), QStringLiteral("Later"))
                     : AskYesNoCancel(QStringLiteral("Save the packet?"));
        EXPECT_EQ(int(answer), c.Expected);
    }
}

TEST_F(MessageServiceTest, ButtonsReadTheActiveLanguage) {
    CreateTranslator();
    // The language is set before the question is asked, so the captions must already be Ukrainian
    // when the modal opens.
    translator->Languages().SetIndex(TLanguages::IndexOf(QStringLiteral("Ukrainian")));
    QStringList captions;
    AnswerNextModal([&](QWidget* modal) {
        for (const char* name : {"btnYes", "btnNo", "btnClose"})
            captions << modal->findChild<QPushButton*>(QString::fromLatin1(name))->text();
        Escape(modal);
    });
    AskYesNoCancel(QStringLiteral("?"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Так"), QStringLiteral("Ні"), QStringLiteral("Закрити")}));
}

TEST_F(MessageServiceTest, WaitCursorIsSetOnceAndResetFully) {
    // A second SetWaitCursor must not stack a second override: one ResetCursor clears it, and a
    // further reset leaves nothing to undo.
    SetWaitCursor();
    SetWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ResetCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ResetCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MessageServiceTest, TheHourglassRunsNothingThatWasQueued) {
    // A queued call and a due timer wait for the event loop; they never run inside whatever set
    // or reset the cursor.
    int ran = 0;
    // A queued call and a zero-delay timer, each adding one to ran, so ran reaching 2 shows both
    // ran once control returned to the event loop.
    QMetaObject::invokeMethod(
        qApp, [&] { ++ran; }, Qt::QueuedConnection);
    QTimer::singleShot(0, qApp, [&] { ++ran; });
    SetWaitCursor();
    EXPECT_EQ(ran, 0);
    ResetCursor();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ran == 2; }));
}
