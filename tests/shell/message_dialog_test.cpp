// The program's message box: each kind's buttons, default, Escape and Enter, and its size.

#include "shell/message_dialog.h"

#include "core/dobject.h"
#include "core/translator.h"

#include "support/button_row.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Joins the names of all default buttons, so two defaults read "a,b" and none reads empty; either
// way the one-name comparison fails.
QString DefaultButton(const TdlgDialog& dialog) {
    QStringList names;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isDefault()) names << b->objectName();
    return names.join(QLatin1Char(','));
}

// Each key gets a new dialog, so Escape and Enter never act on one already closed; the key must
// close the dialog, and its result is compared as an int with a TMessageAnswer.
int ResultOfKey(TMessageKind kind, const QString& ignore, Qt::Key key) {
    TdlgDialog dialog;
    dialog.SetKind(kind);
    dialog.SetMessage(QStringLiteral("Proceed?"));
    dialog.SetIgnoreCaption(ignore);
    dialog.show();
    // sendEvent delivers the key to the dialog synchronously, so it has finished handling the key
    // by the time result() is read.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result();
}

}  // namespace

// Per kind: the visible buttons in order, the default, and what Escape and Enter answer; Enter
// always gives the default's answer, while Escape gives Close, No, or Cancel depending on the
// kind.
TEST(MessageDialogTest, EachKindHasItsButtonsDefaultEscapeAndEnter) {
    struct TCase {
        TMessageKind Kind;
        const char* Ignore;
        QStringList Row;
        const char* Default;
        TMessageAnswer Escape;
        TMessageAnswer Enter;
    };
    const QStringList closeOnly{QStringLiteral("btnClose")};
    // With a non-empty ignore caption, Confirmation switches to btnYes2 and btnIgnore, with Ignore
    // the default and Escape giving Cancel.
    const TCase cases[] = {
        {TMessageKind::Error, "", closeOnly, "btnClose", TMessageAnswer::Close, TMessageAnswer::Close},
        {TMessageKind::Information, "", closeOnly, "btnClose", TMessageAnswer::Close, TMessageAnswer::Close},
        {TMessageKind::Warning, "", closeOnly, "btnClose", TMessageAnswer::Close, TMessageAnswer::Close},
        {TMessageKind::Confirmation,
         "",
         {QStringLiteral("btnYes"), QStringLiteral("btnNo")},
         "btnNo",
         TMessageAnswer::No,
         TMessageAnswer::No},
        {TMessageKind::QuestionCancel,
         "",
         {QStringLiteral("btnYes"), QStringLiteral("btnNo"), QStringLiteral("btnClose")},
         "btnNo",
         TMessageAnswer::Cancel,
         TMessageAnswer::No},
        {TMessageKind::Confirmation,
         "Later",
         {QStringLiteral("btnYes2"), QStringLiteral("btnIgnore")},
         "btnIgnore",
         TMessageAnswer::Cancel,
         TMessageAnswer::Ignore},
    };
    for (const TCase& c : cases) {
        const QString ignore = QString::fromLatin1(c.Ignore);
        // Tags each failure with the case it came from, since all cases share one loop.
        SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " ignore '" << c.Ignore << "'");
        TdlgDialog dialog;
        dialog.SetKind(c.Kind);
        dialog.SetIgnoreCaption(ignore);
        dialog.show();
        EXPECT_EQ(ButtonRow(dialog), c.Row);
        EXPECT_EQ(DefaultButton(dialog), QString::fromLatin1(c.Default));
        EXPECT_EQ(ResultOfKey(c.Kind, ignore, Qt::Key_Escape), int(c.Escape));
        EXPECT_EQ(ResultOfKey(c.Kind, ignore, Qt::Key_Return), int(c.Enter));
    }
}

TEST(MessageDialogTest, QuestionWithCancelStandsAtEqualStepsAndTheIgnoreCaptionShows) {
    TdlgDialog dialog;
    dialog.SetKind(TMessageKind::QuestionCancel);
    dialog.show();
    // Left edges of the buttons; equal steps need Yes and No of equal width and equal gaps, e.g.
    // Yes at 100 and No at 190 put Close at 280.
    auto x = [&](const char* name) { return dialog.findChild<QPushButton*>(QString::fromLatin1(name))->x(); };
    EXPECT_EQ(x("btnNo") - x("btnYes"), x("btnClose") - x("btnNo"));

    TdlgDialog ignore;
    ignore.SetKind(TMessageKind::Confirmation);
    ignore.SetIgnoreCaption(QStringLiteral("Remind me at the next log-on"));
    ignore.show();
    auto* wide = ignore.findChild<QPushButton*>(QStringLiteral("btnIgnore"));
    EXPECT_EQ(wide->text(), QStringLiteral("Remind me at the next log-on"));
    // The long ignore caption widens its button instead of being cut off.
    EXPECT_GE(wide->width(), wide->sizeHint().width());  // never clipped
}

// Nothing is cut or overlaps: the text, the check box and the buttons, whatever the text and the
// font (a larger font stands for 144 DPI and the longer Russian and Ukrainian texts).
TEST(MessageDialogTest, TextCheckBoxAndButtonsFitAtEveryLengthAndFontSize) {
    QStringList lines;
    for (int i = 1; i <= 10; ++i) lines << QStringLiteral("Line %1 of the message").arg(i);
    // The path has no spaces, so it is one long word that must still fit the label's width.
    const QString path = QStringLiteral("/home/trader/.local/share/RavoQuillet/") + QString(8, QLatin1Char('x'));
    const struct {
        const char* What;
        QString Text;
        TMessageKind Kind;
        const char* Check;
    } cases[] = {
        {"one line", QStringLiteral("Done."), TMessageKind::Information, ""},
        {"ten lines", lines.join(QLatin1Char('\n')), TMessageKind::Error, ""},
        {"a path", QStringLiteral("Cannot open ") + path, TMessageKind::Error, ""},
        {"a long question with a check box",
         QString::fromUtf8("Відповідь торговельної системи на транзакцію \"ORDER\" втрачено. Транзакцію могло бути "
                           "виконано. Перевірте таблицю заявок, перш ніж надсилати її знову."),
         TMessageKind::QuestionCancel, "Більше не запитувати"},
    };
    const QFont original = QApplication::font();
    // The application font is changed for every dialog made in the loop, and it is restored
    // afterwards so later tests see the original.
    for (const int pointSize : {9, 14}) {
        QFont font = original;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.What << " at " << pointSize << " pt");
            TdlgDialog dialog;
            dialog.SetKind(c.Kind);
            dialog.SetMessage(c.Text);
            dialog.SetCheckText(QString::fromUtf8(c.Check));
            dialog.show();
            const QRect inside = dialog.rect();
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("labMessage"));
            // The label must be at least as tall as its wrapped text needs at its width, so no
            // line is cut off at the bottom.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_TRUE(inside.contains(label->geometry()));
            // Splits on whitespace: any word wider than the label would be cut, e.g. the whole
            // path counts as one word.
            for (const QString& word : c.Text.split(QRegularExpression(QStringLiteral("\\s+"))))
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(word)) << word.toStdString();
            // Starts at the dialog's right edge, so with no visible button the check box only has
            // to stay inside the dialog.
            int left = inside.right();
            for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
                if (!b->isVisible()) continue;
                // Maps the button into dialog coordinates, since it can sit inside a row widget
                // whose geometry is relative to that row.
                const QRect r(b->mapTo(&dialog, QPoint()), b->size());
                EXPECT_TRUE(inside.contains(r)) << b->objectName().toStdString();
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
                // Every button must sit below the message text, not beside or over it.
                EXPECT_GE(r.top(), label->geometry().bottom()) << b->objectName().toStdString();
                left = std::min(left, r.left());
            }
            auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("chbCheck"));
            if (check->isVisible()) {
                EXPECT_GE(check->width(), check->sizeHint().width());
                // The check box must end at or left of the leftmost visible button.
                EXPECT_LE(check->geometry().right(), left);
            }
        }
    }
    QApplication::setFont(original);

    // At 96 DPI a short message keeps the usual width, and more text makes it taller, not wider.
    TdlgDialog one;
    // Leading and trailing spaces and the newline are trimmed away, as Message() shows.
    one.SetMessage(QStringLiteral("  Done.  \n"));
    one.show();
    // The expected width of 419 holds at 96 DPI, so the test stops here on any other DPI.
    ASSERT_EQ(one.logicalDpiY(), 96);
    EXPECT_EQ(one.Message(), QStringLiteral("Done."));
    EXPECT_EQ(one.width(), 419);
    TdlgDialog ten;
    ten.SetMessage(lines.join(QLatin1Char('\n')));
    ten.show();
    EXPECT_EQ(ten.width(), 419);
    // Ten lines need at least ten line spacings of height, and the dialog grows taller while its
    // width stays at 419.
    EXPECT_GE(ten.findChild<QLabel*>(QStringLiteral("labMessage"))->height(), 10 * ten.fontMetrics().lineSpacing());
    EXPECT_GT(ten.height(), one.height());
}

// Sets the global Translator to a new object; it is cleared at the end, before that object is
// destroyed.
TEST(MessageDialogTest, AChangeOfLanguageReachesTheOpenDialog) {
    auto translator = ObjectFactory().CreateObject<TTranslator>();
    Translator = translator.get();
    translator->Languages().SetIndex(TLanguages::IndexOf(QStringLiteral("Ukrainian")));
    TdlgDialog dialog;
    dialog.SetKind(TMessageKind::QuestionCancel);
    dialog.SetMessage(QStringLiteral("?"));
    dialog.show();
    auto captions = [&] {
        QStringList texts;
        for (const char* name : {"btnYes", "btnNo", "btnClose"})
            texts << dialog.findChild<QPushButton*>(QString::fromLatin1(name))->text();
        return texts;
    };
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Так"), QStringLiteral("Ні"), QStringLiteral("Закрити")}));
    translator->Languages().SetIndex(TLanguages::IndexOf(QStringLiteral("Russian")));
    // One LanguageChange event, sent after each change of language, makes the open dialog reread
    // its captions; index 0 gives the English ones.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Закрыть")}));
    translator->Languages().SetIndex(0);
    QApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Close")}));
    Translator = nullptr;
}

// The checked state is set while the text is empty, and it must survive until the text is set and
// the box is shown.
TEST(MessageDialogTest, CheckBoxShowsOnlyWithText) {
    TdlgDialog dialog;
    dialog.SetKind(TMessageKind::Confirmation);
    auto* check = dialog.findChild<QWidget*>(QStringLiteral("chbCheck"));
    dialog.SetCheckText(QString());
    dialog.SetChecked(true);
    // Before show() nothing is visible, so isHidden tests whether the box was hidden explicitly.
    EXPECT_TRUE(check->isHidden());
    dialog.SetCheckText(QStringLiteral("Do not ask again"));
    dialog.show();
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(dialog.Checked());
    // The box and the buttons share the bottom row without overlapping.
    const QRect yes = dialog.findChild<QPushButton*>(QStringLiteral("btnYes"))->geometry();
    // The box must end at or before Yes's left edge, so the two never overlap.
    EXPECT_LE(check->geometry().right(), yes.left());
}
