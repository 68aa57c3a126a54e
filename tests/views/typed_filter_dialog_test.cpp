// The typed filter dialog: the editors of the column's kind, two of them for "between", none for
// "is null"; OK writes the condition, Clear turns it off and Cancel leaves it.

#include "views/lookups/typed_filter_dialog.h"
#include "support/modal_answer.h"
#include "tables/trd_field.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <functional>

namespace {

// These helpers find the dialog's widgets by object name, so renaming a widget in the dialog
// breaks the tests. Choose selects by item data (the operator) rather than by position, so the
// order of the combo's items does not matter. If the operator is absent, findData gives -1 and the
// selection is cleared.
QComboBox* Condition(QWidget* d) { return d->findChild<QComboBox*>(QStringLiteral("cbCondition")); }
QPushButton* Button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(QString::fromLatin1(name)); }
void Choose(QWidget* d, int op) { Condition(d)->setCurrentIndex(Condition(d)->findData(op)); }

}  // namespace

// For each kind the dialog opens on "equal" with one editor. Switching to opBW shows the second
// editor and keeps OK enabled. OK returns one condition string whose two values both come from the
// cell; for example, "1 234.5" is written back as "1234.5".
TEST(TypedFilterDialog, TheKindsEditorsBetweenShowsTwoAndOkWritesTheCondition) {
    struct TCase {
        int Kind;
        const char* TypeName;
        const char* Cell;
        const char* Editor;  // the first value's editor; the second has the number 2
        const char* Written;
    };
    const TCase cases[] = {
        {fkDate, "DATE", "14.12.2026", "edDate", "10|14.12.2026|14.12.2026"},
        {fkTime, "TIME", "10:15:00", "edTime", "10|10:15:00|10:15:00"},
        {fkNumber, "PRICE", "1 234.5", "edNumber", "10|1234.5|1234.5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TypeName);
        // The editor names are the base plus '1' or '2', for example "edDate1" and "edDate2".
        const QString first = QString::fromLatin1(c.Editor) + QLatin1Char('1');
        const QString second = QString::fromLatin1(c.Editor) + QLatin1Char('2');
        bool shown = false;
        // The answer runs while the dialog is modal, so its checks use EXPECT, since an ASSERT
        // would only leave the lambda. `shown` carries the "between" result out of the lambda so
        // it can be checked after the call returns.
        AnswerNextModal([&](QWidget* d) {
            auto* one = d->findChild<QWidget*>(first);
            auto* two = d->findChild<QWidget*>(second);
            EXPECT_TRUE(one->isVisible());
            EXPECT_FALSE(two->isVisible()) << "one value for \"equal\"";
            Choose(d, opBW);
            shown = one->isVisible() && two->isVisible() && Button(d, "btnOk")->isEnabled();
            Button(d, "btnOk")->click();
        });
        QStringList values;
        // A true return means OK was pressed. The list starts empty, so after the call it must
        // hold exactly the one written condition.
        ASSERT_TRUE(EditTypedFilter(QString::fromLatin1(c.TypeName), 2, c.Kind, QString::fromUtf8(c.Cell), values));
        EXPECT_TRUE(shown) << "between: two editors with the cell's value, and OK";
        EXPECT_EQ(values, QStringList{QString::fromLatin1(c.Written)});
    }
}

// All four cases run on a string column: "is null", "contains", Clear and Cancel, the last two
// over an existing condition.
TEST(TypedFilterDialog, IsNullHidesTheEditorsTextHasNoBetweenAndClearAndCancelDoWhatTheySay) {
    struct TCase {
        const char* What;
        QStringList Before;
        std::function<void(QWidget*)> Answer;
        bool Confirmed;
        QStringList Values;
    };
    // This is the condition present before Clear and Cancel. Cancel must leave it as it was. Clear
    // empties the list but still counts as confirmed.
    const QStringList old{QStringLiteral("0|OLD")};
    const TCase cases[] = {
        {"is null",
         {},
         [](QWidget* d) {
             // A text column offers no "between" but does offer "contains".
             EXPECT_EQ(Condition(d)->findData(opBW), -1);
             EXPECT_NE(Condition(d)->findData(opCS), -1);
             // "is null" hides the text editor but still allows OK. The written condition then
             // carries the cell's text, "PLAG".
             Choose(d, opEN);
             EXPECT_FALSE(d->findChild<QLineEdit*>(QStringLiteral("edText"))->isVisible());
             EXPECT_TRUE(Button(d, "btnOk")->isEnabled());
             Button(d, "btnOk")->click();
         },
         true,
         QStringList{QStringLiteral("7|PLAG")}},
        {"contains",
         {},
         [](QWidget* d) {
             Choose(d, opCS);
             d->findChild<QLineEdit*>(QStringLiteral("edText"))->setText(QStringLiteral("LA"));
             Button(d, "btnOk")->click();
         },
         true,
         QStringList{QStringLiteral("6|LA")}},
        {"clear", old, [](QWidget* d) { Button(d, "btnClear")->click(); }, true, QStringList{}},
        {"cancel", old, [](QWidget* d) { Button(d, "btnCancel")->click(); }, false, old},
    };
    // Each case's Answer runs inside the dialog. Confirmed is compared with EditTypedFilter's
    // return value, and Values with what is left in the list afterwards.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        AnswerNextModal(c.Answer);
        QStringList values = c.Before;
        EXPECT_EQ(EditTypedFilter(QStringLiteral("STRING"), 0, fkString, QStringLiteral("PLAG"), values), c.Confirmed);
        EXPECT_EQ(values, c.Values);
    }
}
