// The program's message box: each kind's buttons, default, Escape and Enter, and its size.

#include "shell/message_dialog.h"

#include "button_row.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

QString DefaultButton(const TdlgDialog& dialog) {
    QStringList names;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isDefault()) names << b->objectName();
    return names.join(QLatin1Char(','));
}

int ResultOfKey(TMessageKind kind, const QString& ignore, Qt::Key key) {
    TdlgDialog dialog;
    dialog.SetKind(kind);
    dialog.SetMessage(QStringLiteral("Proceed?"));
    dialog.SetIgnoreCaption(ignore);
    dialog.show();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result();
}

}  // namespace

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
    auto x = [&](const char* name) { return dialog.findChild<QPushButton*>(QString::fromLatin1(name))->x(); };
    EXPECT_EQ(x("btnNo") - x("btnYes"), x("btnClose") - x("btnNo"));

    TdlgDialog ignore;
    ignore.SetKind(TMessageKind::Confirmation);
    ignore.SetIgnoreCaption(QStringLiteral("Remind me at the next log-on"));
    ignore.show();
    auto* wide = ignore.findChild<QPushButton*>(QStringLiteral("btnIgnore"));
    EXPECT_EQ(wide->text(), QStringLiteral("Remind me at the next log-on"));
    EXPECT_GE(wide->width(), wide->sizeHint().width());  // never clipped
}

TEST(MessageDialogTest, OneLineGivesTheLowestHeightAndTenLinesGrow) {
    TdlgDialog one;
    one.SetKind(TMessageKind::Information);
    one.SetMessage(QStringLiteral("  Done.  \n"));
    one.show();
    ASSERT_EQ(one.logicalDpiY(), 96);
    EXPECT_EQ(one.Message(), QStringLiteral("Done."));
    EXPECT_EQ(one.width(), 419);
    EXPECT_EQ(one.height(), 104);

    QStringList lines;
    for (int i = 1; i <= 10; ++i) lines << QStringLiteral("Line %1 of the message").arg(i);
    TdlgDialog ten;
    ten.SetKind(TMessageKind::Error);
    ten.SetMessage(lines.join(QLatin1Char('\n')));
    ten.show();
    const int labelHeight = ten.findChild<QLabel*>(QStringLiteral("labMessage"))->height();
    EXPECT_GE(labelHeight, 10 * ten.fontMetrics().lineSpacing());
    EXPECT_EQ(ten.height(), labelHeight + 76);

    // A path the label can not wrap widens the dialog instead of being cut.
    const QString path = QStringLiteral("/home/trader/.local/share/RavoQuillet/cache/") + QString(16, QLatin1Char('x'));
    TdlgDialog wide;
    wide.SetMessage(QStringLiteral("Cannot open ") + path);
    wide.show();
    auto* label = wide.findChild<QLabel*>(QStringLiteral("labMessage"));
    EXPECT_GT(wide.width(), 419);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(path));
}

TEST(MessageDialogTest, CheckBoxShowsOnlyWithText) {
    TdlgDialog dialog;
    dialog.SetKind(TMessageKind::Confirmation);
    auto* check = dialog.findChild<QWidget*>(QStringLiteral("chbCheck"));
    dialog.SetCheckText(QString());
    dialog.SetChecked(true);
    EXPECT_TRUE(check->isHidden());
    dialog.SetCheckText(QStringLiteral("Do not ask again"));
    dialog.show();
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(dialog.Checked());
    // The box and the buttons share the bottom row without overlapping.
    const QRect yes = dialog.findChild<QPushButton*>(QStringLiteral("btnYes"))->geometry();
    EXPECT_LE(check->geometry().right(), yes.left());
}
