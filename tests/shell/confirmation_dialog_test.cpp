// The confirmation dialog: its buttons and answers by mouse and keyboard, view mode, button
// places, and a layout where nothing is cut.

#include "shell/confirmation_dialog.h"

#include "core/dobject.h"
#include "core/translator.h"
#include "meta/metadata.h"
#include "support/temp_home.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "trading/confirmation_model.h"
#include "views/forms/dialog_positions.h"

#include "support/button_row.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Checks the confirmation dialog built from a TConfirmationModel over a parameter set. It covers
// which buttons show and the answer each key or button gives, the dialog following a language
// change, its subject and rows fitting uncut at two font sizes, and reopening where it was.
// TTestSet is a small ORDER set whose confirmed fields come from its constructor. Answer builds a
// set, a model and a shown dialog, lets the action from Key or Click act on it, and returns the
// dialog's result for comparison with the cr answers. The TTablesTest cases fill real field
// values.
class TTestSet : public TBaseParamSet {
public:
    // Field names are joined with CRLF into the text ConfirmFields returns. Init runs in the
    // constructor body, after confirm_ is already set.
    explicit TTestSet(QStringList confirm = {}) : confirm_(confirm.join(QStringLiteral("\r\n"))) { Init(); }
    QString TranName() const override { return QStringLiteral("ORDER"); }
    QString ConfirmFields() const override { return confirm_; }

private:
    QString confirm_;
};

int ButtonLeft(const QDialog& dialog, const char* name) {
    // Maps the button's top-left into the dialog's coordinates, so buttons inside nested layouts
    // compare by their place in the dialog.
    return dialog.findChild<QPushButton*>(name)->mapTo(&dialog, QPoint()).x();
}

// The dialog's answer to a key press on the shown dialog, or to a click on a button.
int Answer(int kind, int mode, const std::function<void(TdlgConfirmation&)>& act) {
    TTestSet set;
    set.MessageKind = kind;
    set.DialogMode = mode;
    TConfirmationModel model(set);
    TdlgConfirmation dialog(model);
    dialog.show();
    // Events are processed before acting, so the dialog is laid out and focused when the key or
    // click arrives.
    QApplication::processEvents();
    act(dialog);
    // Every way of answering must also close the dialog.
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result();
}

std::function<void(TdlgConfirmation&)> Key(Qt::Key key) {
    return [key](TdlgConfirmation& dialog) {
        // The key goes to the focused widget, as a real key press would, and to the dialog when
        // nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
}

std::function<void(TdlgConfirmation&)> Click(const char* button) {
    return [button](TdlgConfirmation& dialog) { dialog.findChild<QPushButton*>(button)->click(); };
}

}  // namespace

TEST(ConfirmationDialogTest, EnterSaysYesEscapeSaysNoAndButtonsAnswer) {
    struct TCase {
        const char* What;
        int Kind, Mode;
        std::function<void(TdlgConfirmation&)> Act;
        int Result;
    };
    // Enter and Escape answer Yes and No wherever those buttons exist, with or without Abort. In
    // the cases labelled as view, both keys answer Close.
    const TCase cases[] = {
        {"Enter", 2, 0, Key(Qt::Key_Return), crYes},
        {"Escape", 2, 0, Key(Qt::Key_Escape), crNo},
        {"Yes", 2, 0, Click("btnYes"), crYes},
        {"No", 2, 4, Click("btnNo"), crNo},
        {"Abort", 2, 4, Click("btnAbort"), crAbort},
        {"Enter in a packet", 2, 4, Key(Qt::Key_Enter), crYes},
        {"Escape in a packet", 2, 4, Key(Qt::Key_Escape), crNo},
        {"Close", 0, 4, Click("btnClose"), crClose},
        {"Escape in view", 1, 0, Key(Qt::Key_Escape), crClose},
        {"Enter in view", 1, 0, Key(Qt::Key_Return), crClose},
    };
    for (const TCase& c : cases) EXPECT_EQ(Answer(c.Kind, c.Mode, c.Act), c.Result) << c.What;
}

TEST(ConfirmationDialogTest, ViewShowsCloseAloneAndYesMovesIntoNosPlaceWithoutAbort) {
    TTestSet set;
    set.MessageKind = 0;
    {
        TConfirmationModel model(set);
        TdlgConfirmation dialog(model);
        // With message kind 0 only Close is shown, and the caption is taken from the model.
        EXPECT_EQ(ButtonRow(dialog), QStringList{"btnClose"});
        EXPECT_EQ(dialog.windowTitle(), model.Caption());
    }
    set.MessageKind = 2;
    set.DialogMode = 4;
    TConfirmationModel packetModel(set);
    TdlgConfirmation packet(packetModel);
    EXPECT_EQ(ButtonRow(packet), QStringList({"btnYes", "btnNo", "btnAbort"}));
    set.DialogMode = 0;
    TConfirmationModel plainModel(set);
    TdlgConfirmation plain(plainModel);
    EXPECT_EQ(ButtonRow(plain), QStringList({"btnYes", "btnNo"}));
    // Equal widths allow a direct comparison of left edges. Without Abort, Yes takes No's place
    // and No takes Abort's, so the row keeps its right end.
    ASSERT_EQ(plain.width(), packet.width());
    EXPECT_EQ(ButtonLeft(plain, "btnYes"), ButtonLeft(packet, "btnNo"));
    EXPECT_EQ(ButtonLeft(plain, "btnNo"), ButtonLeft(packet, "btnAbort"));
    EXPECT_TRUE(plain.findChild<QPushButton*>("btnYes")->isDefault());
    EXPECT_FALSE(plain.findChild<QPushButton*>("btnNo")->isDefault());
    plain.show();
    plain.activateWindow();
    // Focus arrives only after the window is activated, so it is polled rather than checked at
    // once.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == plain.findChild<QPushButton*>("btnYes"); }));
}

TEST(ConfirmationDialogTest, AChangeOfLanguageReachesTheOpenDialog) {
    auto translator = ObjectFactory().CreateObject<TTranslator>();
    // The global Translator points at this test's instance. It is reset to null at the end, before
    // the instance goes out of scope.
    Translator = translator.get();
    TTestSet set;
    TConfirmationModel model(set);
    TdlgConfirmation dialog(model);
    dialog.show();
    auto texts = [&] {
        auto* list = dialog.findChild<QTreeWidget*>("lvParams");
        return QStringList{dialog.windowTitle(), dialog.findChild<QLabel*>("memSubject")->text(),
                           dialog.findChild<QPushButton*>("btnYes")->text(),
                           dialog.findChild<QPushButton*>("btnNo")->text(), list->headerItem()->text(0)};
    };
    const QStringList english = texts();
    EXPECT_EQ(english[2], "Yes");
    for (const char* language : {"Ukrainian", "Russian"}) {
        // The dialog retranslates on the LanguageChange event that is sent after the language
        // index changes.
        translator->Languages().SetIndex(TLanguages::IndexOf(QString::fromLatin1(language)));
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&dialog, &change);
        const QStringList now = texts();
        // Each of the five texts must differ from its English form: the title, the subject, both
        // buttons and the list header. The subject still equals the model's Subject(), which
        // follows the language too.
        for (int i = 0; i < now.size(); ++i) EXPECT_NE(now[i], english[i]) << language << " " << i;
        EXPECT_EQ(now[2], GetText("TransConfirmation", "Ok.Caption", "Yes")) << language;
        EXPECT_EQ(now[1], model.Subject()) << language;
    }
    Translator = nullptr;
}

class ConfirmationDialogLogon : public TTablesTest {};

TEST_F(ConfirmationDialogLogon, SubjectAndEveryRowFitUncut) {
    // Eleven fields with wide values. IMMCANCEL is listed but never given a value.
    TTestSet set({"BUYSELL", "SECBOARD", "SECCODE", "PRICE", "QUANTITY", "ACCOUNT", "CLIENTCODE", "BROKERREF",
                  "MKTLIMIT", "IMMCANCEL", "SPLITFLAG"});
    const auto put = [&](const char* f, const QVariant& v) { set.FieldByName(f)->SetAsVariant(v); };
    put("BUYSELL", "S");
    put("SECBOARD", "EQBR");
    put("SECCODE", "BRST");
    // Stored as 987654321012, the price shows below as 98 765 432.1012, so it carries four
    // decimals.
    put("PRICE", qint64(987654321012));
    put("QUANTITY", qint64(123456789));
    put("ACCOUNT", "T010001");
    put("CLIENTCODE", "C0001");
    put("BROKERREF", "REF-2024-000000000001");
    put("MKTLIMIT", "L");
    put("SPLITFLAG", "O");
    set.DialogMode = 4;
    TConfirmationModel model(set);
    // Eleven fields give twelve rows because the model adds the order value right after QUANTITY,
    // at index 5.
    ASSERT_EQ(model.Rows().size(), 12u) << "the value follows the lots";

    const QFont original = QApplication::font();
    // The layout must fit at both a small and a large font. The application font is restored after
    // the loop.
    for (const int pointSize : {9, 14}) {
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        TdlgConfirmation dialog(model);
        dialog.show();
        QApplication::processEvents();

        auto* subject = dialog.findChild<QLabel*>("memSubject");
        EXPECT_GE(subject->height(), subject->heightForWidth(subject->width())) << pointSize;
        // ClientHeight counts at 96 dpi and is scaled to the dialog's dpi; the -1 allows for
        // integer rounding. For example, a ClientHeight of 300 at 144 dpi needs a height of at
        // least 449.
        EXPECT_GE(dialog.height(), dialog.logicalDpiY() * model.ClientHeight() / 96 - 1);

        auto* list = dialog.findChild<QTreeWidget*>("lvParams");
        const QRect viewport = list->viewport()->rect();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            EXPECT_TRUE(viewport.contains(list->visualItemRect(item))) << "row " << i << " at " << pointSize;
            for (int column = 0; column < 2; ++column) {
                const int text = list->fontMetrics().horizontalAdvance(item->text(column));
                // Each cell's text must leave at least 6 pixels of its column free, so nothing is
                // elided.
                EXPECT_LE(text, list->columnWidth(column) - 6) << item->text(column).toStdString();
            }
        }
        // The two columns together may overrun the viewport by at most one pixel.
        EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), viewport.width() + 1);
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (!b->isVisible()) continue;
            // Every visible button must be at least as wide as its size hint, at either font.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        }
        // The price keeps its decimals, grouped by thousands as everywhere, right-aligned.
        QTreeWidgetItem* price = list->topLevelItem(3);
        EXPECT_EQ(price->text(1), "98 765 432.1012");
        EXPECT_TRUE(price->textAlignment(1) & Qt::AlignRight);
        // The value follows the lots: price times lots and lot size, in hundredths, exactly.
        QTreeWidgetItem* value = list->topLevelItem(5);
        EXPECT_EQ(value->text(0), GetText("TransConfirmation", "OrderValue", "Value"));
        // Whitespace is stripped, so only the digits and the two decimals are compared, whatever
        // grouping separator is used.
        EXPECT_EQ(value->text(1).remove(QRegularExpression("\\s")), "12193263111411675.05");
    }
    QApplication::setFont(original);
}

TEST_F(ConfirmationDialogLogon, InstalledDialogRemembersItsPlace) {
    TTestSet set({"SECCODE"});
    set.FieldByName("SECCODE")->SetAsVariant("BRST");
    // A null parent is passed when installing. The single-shot timer fires once AskConfirmation's
    // modal loop runs and clicks Yes on the active modal widget.
    InstallConfirmationDialog(nullptr);
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        modal->findChild<QPushButton*>("btnYes")->click();
    });
    EXPECT_EQ(AskConfirmation(set), crYes);
    SetConfirmUI(nullptr);
    // With the confirm UI cleared, AskConfirmation answers crNo.
    EXPECT_EQ(AskConfirmation(set), crNo);

    // The place a dialog had is where it opens again.
    TDialogs store;
    TConfirmationModel model(set);
    {
        TdlgConfirmation first(model);
        first.move(140, 120);
        // The timer ends the dialog from inside Ask's modal loop. The store then holds the
        // dialog's place, which the next lines read back.
        QTimer::singleShot(0, &first, [&] { first.done(crNo); });
        first.Ask(&store);
    }
    // The place is kept under the dialog's class name.
    ASSERT_TRUE(store.Find("TdlgConfirmation").has_value());
    const QPoint saved = store.Find("TdlgConfirmation")->topLeft();
    TdlgConfirmation second(model);
    QTimer::singleShot(0, &second, [&] { second.done(crNo); });
    second.Ask(&store);
    // The second dialog must open at the saved top-left corner.
    EXPECT_EQ(second.pos(), saved);
}
