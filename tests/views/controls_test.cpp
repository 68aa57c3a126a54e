// The own controls and drawing routines, driven by key and mouse events as a user would.

#include "support/locale_scope.h"
#include "views/controls/drawing.h"
#include "views/controls/lookup_combo.h"
#include "views/controls/number_edit.h"
#include "views/controls/number_text.h"
#include "views/controls/pick_button.h"
#include "views/controls/spin_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

namespace {

// How often a signal was raised.
class SignalCount {
public:
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal) {
        // The lambda takes no arguments, so the one constructor serves signals of any signature.
        // The connection is tied to context_, so Qt drops it when the SignalCount is destroyed,
        // and the lambda never runs against a dead this.
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }
    // Lets a test count only what follows its setup. ClearingMakesNullWithOneChange types "42" and
    // then clears, so that the two digit changes are not counted.
    void clear() { count_ = 0; }

private:
    QObject context_;
    int count_ = 0;
};

// Sends a press and then a release straight to the widget with sendEvent, so the widget gets them
// at once, without a shown window or keyboard focus. The text argument is the character the widget
// would insert; it stays empty for navigation keys such as the arrows.
void Key(QWidget& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&w, &release);
}

// Types the text character by character.
void Type(QWidget& w, const QString& text) {
    for (QChar c : text) {
        // Letters and digits use their upper-case code, which matches the Qt key value. The
        // character itself still travels as the event text, so the widget sees both the key and
        // the text.
        int key = c.toUpper().unicode();
        if (c == QLatin1Char(',')) key = Qt::Key_Comma;
        if (c == QLatin1Char('.')) key = Qt::Key_Period;
        if (c == QLatin1Char('-')) key = Qt::Key_Minus;
        Key(w, key, Qt::NoModifier, QString(c));
    }
}

void LeaveField(QWidget& w) {
    // Only a FocusOut is sent, with no focus-in before it. The tests rely on this alone to make
    // the edit reformat its text in the locale form.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &out);
}

void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // Only a press reports the button as held. A release or a move reports no buttons, as a real
    // release does after the button comes up.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// An edit as a price field: two decimals, the default limits.
class NumberEditTest : public ::testing::Test {
protected:
    // The members are built in declaration order, so edit exists before the two counters connect
    // to it; declaring edit after them would connect to an unbuilt object.
    NumberEditTest() { edit.SetDecimals(2); }
    TRavoNumberEdit edit;
    SignalCount changes{&edit, &TRavoCustomNumberEdit::ChangeValue};
    SignalCount refused{&edit, &TRavoCustomNumberEdit::KeyRefused};
};

TEST_F(NumberEditTest, TypedTextBecomesTheScaledValueAndLeavingShowsTheLocaleForm) {
    struct Case {
        QLocale locale;
        const char* shown;
    };
    for (const Case& c : {Case{QLocale::c(), "12.50"}, Case{QLocale(QLocale::Russian, QLocale::Russia), "12,50"},
                          Case{QLocale(QLocale::Ukrainian, QLocale::Ukraine), "12,50"}}) {
        LocaleScope scope(c.locale);
        TRavoNumberEdit price;
        price.SetDecimals(2);
        // A comma is typed in every locale, including the C locale, and each case expects 1250. So
        // the typed separator is accepted whichever locale is active: 12,5 at two decimals is
        // 12.50, or 1250 scaled.
        Type(price, u"12,5"_qs);
        EXPECT_EQ(price.AsInt64(), 1250) << c.shown;
        LeaveField(price);
        EXPECT_EQ(price.text(), QString::fromLatin1(c.shown));
        // "." is the same key as ",": the separator of the locale goes in.
        TRavoNumberEdit other;
        other.SetDecimals(2);
        Type(other, u"7.25"_qs);
        // 7.25 at two decimals is 725 scaled, the same as the comma form would give.
        EXPECT_EQ(other.AsInt64(), 725);
    }
}

TEST_F(NumberEditTest, DigitsBeyondTheLimitsAreUndone) {
    struct Case {
        const char* typed;
        const char* text;
        int64_t value;
    };
    // MaxValue 999999999 with 2 decimals leaves seven digits before the separator.
    const Case cases[] = {
        {"12345678", "1234567", 123456700},
        {"1234567,899", "1234567,89", 123456789},
        {"1,234", "1,23", 123},
    };
    // Under this locale the separator is a comma, which is why the expected texts use commas. The
    // cases trace as: "12345678" loses its eighth digit, giving 1234567.00, or 123456700;
    // "1234567,899" loses its third decimal, giving 123456789; "1,234" becomes 1,23, or 123.
    LocaleScope scope(QLocale(QLocale::Russian, QLocale::Russia));
    for (const Case& c : cases) {
        TRavoNumberEdit e;
        e.SetDecimals(2);
        Type(e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e.text(), QString::fromLatin1(c.text)) << c.typed;
        EXPECT_EQ(e.AsInt64(), c.value) << c.typed;
    }
}

TEST_F(NumberEditTest, KeyRules) {
    struct Case {
        const char* name;
        int64_t minValue;
        int decimals;
        const char* before;
        int caret;
        QChar key;
        const char* after;  // nullptr: refused, the text unchanged
    };
    const Case cases[] = {
        {"minus without negative values", 0, 2, "5", 0, u'-', nullptr},
        {"minus at the start", -1000, 2, "5", 0, u'-', "-5"},
        {"minus after the start", -1000, 2, "5", 1, u'-', nullptr},
        {"second minus", -1000, 2, "-5", 0, u'-', nullptr},
        {"separator without decimals", 0, 0, "5", 1, u'.', nullptr},
        {"second separator", 0, 2, "5.1", 3, u'.', nullptr},
        {"letter", 0, 2, "5", 1, u'a', nullptr},
        {"space", 0, 2, "5", 1, u' ', nullptr},
        {"digit", 0, 2, "5", 0, u'7', "75"},
    };
    // Under the C locale, "." is the separator the cases type, as in "5.1".
    LocaleScope scope(QLocale::c());
    for (const Case& c : cases) {
        TRavoNumberEdit e;
        e.SetMinValue(c.minValue);
        e.SetDecimals(c.decimals);
        Type(e, QString::fromLatin1(c.before));
        // Only the caret tells "minus at the start" (position 0) from "minus after the start"
        // (position 1).
        e.setCursorPosition(c.caret);
        // Kept so that a refused key can be shown to leave the value as it was, and not only the
        // text.
        const int64_t value = e.AsInt64();
        // A fresh counter, made after the before-text is typed, so it counts only the key under
        // test. A refusal must raise KeyRefused exactly once.
        SignalCount refusals(&e, &TRavoCustomNumberEdit::KeyRefused);
        Type(e, QString(c.key));
        if (c.after) {
            EXPECT_EQ(e.text(), QString::fromLatin1(c.after)) << c.name;
            EXPECT_EQ(refusals.count(), 0) << c.name;
        } else {
            EXPECT_EQ(e.text(), QString::fromLatin1(c.before)) << c.name;
            EXPECT_EQ(e.AsInt64(), value) << c.name;
            EXPECT_EQ(refusals.count(), 1) << c.name;
        }
    }
}

TEST_F(NumberEditTest, WithoutTheEditorNothingIsTypedButStepsStillWork) {
    edit.SetValue(500);
    // With the editor off, both the digit and the backspace are refused, which is why refused ends
    // at 2. The Up key still steps the value, from 500 to 501.
    edit.SetEditorEnabled(false);
    Type(edit, u"1"_qs);
    Key(edit, Qt::Key_Backspace, Qt::NoModifier, u"\b"_qs);
    EXPECT_EQ(edit.AsInt64(), 500);
    EXPECT_EQ(refused.count(), 2);
    Key(edit, Qt::Key_Up);
    EXPECT_EQ(edit.AsInt64(), 501);
}

TEST_F(NumberEditTest, ClearingMakesNullWithOneChange) {
    Type(edit, u"42"_qs);
    changes.clear();
    edit.selectAll();
    // The whole text is selected first, so one backspace empties the field in a single edit. That
    // is what gives exactly one ChangeValue.
    Key(edit, Qt::Key_Backspace, Qt::NoModifier, u"\b"_qs);
    EXPECT_TRUE(edit.IsNull());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(edit.GetValue().isValid());
    EXPECT_THROW(edit.AsInt64(), ENullValueError);
    // EXPECT_THROW cannot look at the message, so AsFloat is checked by hand, and reaching FAIL
    // means no exception was thrown.
    try {
        edit.AsFloat();
        FAIL() << "a null edit gave a number";
    } catch (const ENullValueError& e) {
        EXPECT_EQ(e.Message(), u"Value is NULL."_qs);
    }
    // Null again is no change.
    edit.SetValue(QVariant());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(NumberEditTest, ChangeValueOncePerChange) {
    // The change counter moves as follows: the first 100 counts as one change. Repeating the same
    // value counts nothing, and an out-of-range value is dropped. Pulling the value down to 50 by
    // the maximum makes it 2, and lifting it to 70 by the minimum makes it 3.
    edit.SetScaled(100);
    edit.SetScaled(100);           // the same value
    edit.SetScaled(100000000000);  // above MaxValue: ignored
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(edit.AsInt64(), 100);
    edit.SetMaxValue(50);  // lowering the maximum below the value pulls it down
    EXPECT_EQ(edit.AsInt64(), 50);
    edit.SetMaxValue(1000);
    edit.SetMinValue(70);
    EXPECT_EQ(edit.AsInt64(), 70);
    EXPECT_EQ(changes.count(), 3);
    // A limit beyond RavoNumberHighest is rejected outright, and the earlier maximum of 1000
    // remains.
    edit.SetMaxValue(RavoNumberHighest + 1);  // refused limit
    EXPECT_EQ(edit.MaxValue(), 1000);
}

TEST(NumberEditValue, SetAndGetByVarType) {
    struct Case {
        int varType;
        int decimals;
        QVariant in;
        std::optional<int64_t> scaled;  // none: stays null
        QVariant out;
    };
    // The expected values trace the four var types. Type 0 passes the scaled integer through. Type
    // 1 rounds a double to the decimals: 1.23456 at four decimals gives 12346, and 1.005 at two
    // gives 101 even though the binary double lies just below 1.005. Type 2 reads the scaled
    // integer from text, and text that is not a number reads as 0. Type 3 reads decimal text and
    // rounds it: 12.3456 at three decimals gives 12346.
    const Case cases[] = {
        {0, 2, QVariant(qint64(1250)), 1250, QVariant(qint64(1250))},
        {1, 4, QVariant(1.23456), 12346, QVariant(1.2346)},
        {1, 2, QVariant(1.005), 101, QVariant(1.01)},
        {1, 2, QVariant(-2.5), -250, QVariant(-2.5)},
        {2, 2, QVariant(u"1250"_qs), 1250, QVariant(u"1250"_qs)},
        {2, 2, QVariant(u"abc"_qs), 0, QVariant(u"0"_qs)},
        {3, 3, QVariant(u"12.3456"_qs), 12346, QVariant(u"12.346"_qs)},
        {3, 2, QVariant(u"-0.25"_qs), -25, QVariant(u"-0.25"_qs)},
        {3, 2, QVariant(u"x1"_qs), std::nullopt, QVariant()},
        {0, 2, QVariant(u""_qs), std::nullopt, QVariant()},
        {0, 2, QVariant(), std::nullopt, QVariant()},
    };
    for (const Case& c : cases) {
        TRavoNumberEdit e;
        // The minimum is lowered so that the negative inputs, -2.5 and -0.25, fit inside the
        // limits.
        e.SetMinValue(-1000000);
        e.SetDecimals(c.decimals);
        e.SetVarType(c.varType);
        e.SetValue(c.in);
        const QString name = QStringLiteral("type %1, %2").arg(c.varType).arg(c.in.toString());
        // Null cases stop at IsNull, because asking a null edit for AsInt64 throws
        // ENullValueError.
        if (!c.scaled) {
            EXPECT_TRUE(e.IsNull()) << name.toStdString();
            continue;
        }
        EXPECT_EQ(e.AsInt64(), *c.scaled) << name.toStdString();
        EXPECT_EQ(e.GetValue(), c.out) << name.toStdString();
    }
}

TEST(NumberEditValue, TwelveDecimalsAtTheTopOfTheRangeStayExact) {
    LocaleScope scope(QLocale::c());
    TRavoNumberEdit e;
    e.SetDecimals(12);
    e.SetMaxValue(RavoNumberHighest);
    e.SetMinValue(RavoNumberLowest);
    e.SetMaxLength(0);
    // Sixteen digits, 4 before the separator and 12 after, give 9999999999999999 scaled. This is
    // far below the int64 maximum of about 9.22e18, so it must be held exactly and not through a
    // double.
    Type(e, u"9999.999999999999"_qs);
    EXPECT_EQ(e.AsInt64(), 9999999999999999);
    Type(e, u"9"_qs);  // a thirteenth decimal is undone
    EXPECT_EQ(e.text(), u"9999.999999999999"_qs);

    e.SetVarType(TRavoCustomNumberEdit::vtFixedText);
    e.SetValue(u"-9999.999999999999"_qs);
    EXPECT_EQ(e.AsInt64(), -9999999999999999);
    EXPECT_EQ(e.GetValue().toString(), u"-9999.999999999999"_qs);
    EXPECT_EQ(e.text(), u"-9999.999999999999"_qs);
    // At twelve decimals, 0.0000000000015 is 1.5 units, which rounds to 2.
    e.SetValue(u"0.0000000000015"_qs);  // rounded half away from zero
    EXPECT_EQ(e.AsInt64(), 2);
}

TEST(NumberText, Conversions) {
    // A magnitude below one unit still gets its leading zero and its sign: -25 at two decimals
    // becomes -0,25.
    EXPECT_EQ(ScaledToText(-25, 2, u','), u"-0,25"_qs);
    // The int64 minimum has no positive int64 counterpart, yet its text comes out exact. Its 19
    // digits split into 7 before and 12 after the separator.
    EXPECT_EQ(ScaledToText(std::numeric_limits<int64_t>::min(), 12, u'.'), u"-9223372.036854775808"_qs);
    EXPECT_EQ(ScaledToText(7, 0, u'.'), u"7"_qs);
    EXPECT_EQ(ScaledFromTypedText(u"-0,25"_qs, 2, u','), -25);
    // A missing integer part reads as zero: ",5" at two decimals is 0.50, or 50.
    EXPECT_EQ(ScaledFromTypedText(u",5"_qs, 2, u','), 50);
    EXPECT_EQ(ScaledFromDecimalText(u"1e-3"_qs, 3, u'.'), 1);
    // At zero decimals, -1.5 rounds half away from zero to -2. 1e30 overflows and gives nullopt,
    // and a bare separator carries no digits, so it gives nullopt too.
    EXPECT_EQ(ScaledFromDecimalText(u"-1,5"_qs, 0, u','), -2);
    EXPECT_EQ(ScaledFromDecimalText(u"1e30"_qs, 0, u'.'), std::nullopt);
    EXPECT_EQ(ScaledFromDecimalText(u"."_qs, 2, u'.'), std::nullopt);
}

TEST(NumberEditStep, FromNullBelowTheMinimumAndAtTheLimits) {
    struct Case {
        const char* name;
        int64_t minValue, maxValue;
        int increment;
        std::optional<int64_t> start;
        bool up;
        std::optional<int64_t> result;
    };
    // The cases show the stepping rules. From null, a step starts at zero, or at the minimum when
    // the minimum is above zero: 100 + 5 = 105. If that step would pass the maximum, the value
    // lands on the minimum, 100. At the maximum the value stays put. A step down from 5 by 10
    // would leave the range, so the value stays at 5. From null, a step down from zero to -1 is
    // below a minimum of 0, so the value stays null; with a minimum of -50 it gives -10.
    const Case cases[] = {
        {"up from null", 0, 100, 1, std::nullopt, true, 1},
        {"up from null below the minimum", 100, 1000, 5, std::nullopt, true, 105},
        {"up from null, the step would pass the maximum", 100, 102, 5, std::nullopt, true, 100},
        {"up at the maximum", 0, 100, 1, 100, true, 100},
        {"down from null", -50, 100, 10, std::nullopt, false, -10},
        {"down below the minimum", 0, 100, 10, 5, false, 5},
        {"down from null with no negatives", 0, 100, 1, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        TRavoNumberEdit e;
        e.SetMinValue(c.minValue);
        e.SetMaxValue(c.maxValue);
        e.SetIncrement(c.increment);
        if (c.start) e.SetScaled(*c.start);
        if (c.up) {
            Key(e, Qt::Key_Up);
        } else {
            Key(e, Qt::Key_Down);
        }
        if (c.result) {
            ASSERT_FALSE(e.IsNull()) << c.name;
            EXPECT_EQ(e.AsInt64(), *c.result) << c.name;
            // After a step, the caret sits at the end of the new text.
            EXPECT_EQ(e.cursorPosition(), e.text().size()) << c.name;
        } else {
            EXPECT_TRUE(e.IsNull()) << c.name;
        }
    }
}

TEST_F(NumberEditTest, PasteKeepsTheTypingRules) {
    LocaleScope scope(QLocale::c());
    Type(edit, u"5"_qs);
    // Each clipboard text breaks one typing rule: a letter, a minus, a second separator, or too
    // many digits once pasted next to "5". All four must be refused, hence the count of 4.
    for (const char* bad : {"12a", "-3", "1.2.3", "12345678"}) {
        QApplication::clipboard()->setText(QString::fromLatin1(bad));
        Key(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), u"5"_qs) << bad;
    }
    EXPECT_EQ(refused.count(), 4);
    QApplication::clipboard()->setText(u"1.25"_qs);
    // Selecting all first makes the paste replace "5", so the result is 1.25 and not a longer
    // text.
    edit.selectAll();
    Key(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.AsInt64(), 125);
    // Typing after the paste keeps the text and the value in step.
    Type(edit, u"9"_qs);
    EXPECT_EQ(edit.AsInt64(), 125);
    EXPECT_EQ(edit.text(), u"1.25"_qs);
}

TEST_F(NumberEditTest, EnterIsReportedAndSwallowed) {
    SignalCount enter(&edit, &TRavoCustomNumberEdit::EnterPressed);
    // Only the press is sent. An accepted event is not passed on to the parent, so Return stops at
    // the edit, and "\r" is not inserted into the text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_TRUE(edit.text().isEmpty());
}

TEST(SpinButton, StatesAndSteps) {
    TRavoSpinButton button;
    // The cases treat y 3 as the upper half, y 12 as the lower half, and y 8 as the row between
    // them, where neither half is hot.
    button.resize(15, 17);
    SignalCount up(&button, &TRavoSpinButton::UpClick);
    SignalCount down(&button, &TRavoSpinButton::DownClick);
    EXPECT_EQ(button.State(), TRavoSpinButton::sbNormal);
    Mouse(button, QEvent::MouseMove, {7, 3});
    EXPECT_EQ(button.State(), TRavoSpinButton::sbUpHot);
    Mouse(button, QEvent::MouseMove, {7, 8});  // the row between the halves
    EXPECT_EQ(button.State(), TRavoSpinButton::sbNormal);
    Mouse(button, QEvent::MouseMove, {7, 12});
    EXPECT_EQ(button.State(), TRavoSpinButton::sbDownHot);
    Mouse(button, QEvent::MouseButtonPress, {7, 12});
    EXPECT_EQ(button.State(), TRavoSpinButton::sbDownPressed);
    // A press only changes the state; the click signal comes on release, after which the half
    // shows hot again.
    EXPECT_EQ(down.count(), 0);
    Mouse(button, QEvent::MouseButtonRelease, {7, 12});
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(button.State(), TRavoSpinButton::sbDownHot);
    Mouse(button, QEvent::MouseButtonPress, {7, 2});
    EXPECT_EQ(button.State(), TRavoSpinButton::sbUpPressed);
    Mouse(button, QEvent::MouseButtonRelease, {7, 2});
    EXPECT_EQ(up.count(), 1);
    button.setEnabled(false);
    EXPECT_EQ(button.State(), TRavoSpinButton::sbDisabled);
    // Once disabled, the button keeps sbDisabled, and a press and release raise no click, so up
    // stays at 1.
    Mouse(button, QEvent::MouseButtonPress, {7, 2});
    Mouse(button, QEvent::MouseButtonRelease, {7, 2});
    EXPECT_EQ(up.count(), 1);
}

TEST(SpinButton, StepsTheEditItBelongsTo) {
    TRavoNumberEdit edit;
    edit.SetIncrement(10);
    TRavoSpinButton& spin = *edit.SpinButton();
    // A press and release in the top row of the edit's own spin button step the edit up by its
    // increment, from null to 10.
    const QPoint upHalf(spin.width() / 2, 1);
    Mouse(spin, QEvent::MouseButtonPress, upHalf);
    Mouse(spin, QEvent::MouseButtonRelease, upHalf);
    EXPECT_EQ(edit.AsInt64(), 10);
    edit.setEnabled(false);
    EXPECT_EQ(spin.State(), TRavoSpinButton::sbDisabled);
}

TEST(LookupCombo, AltDownAndTheButtonAskForTheList) {
    TRavoLookupCombo combo;
    SignalCount asked(&combo, &TRavoCustomLookupCombo::ButtonClick);
    SignalCount enter(&combo, &TRavoCustomLookupCombo::EnterPressed);
    // Alt+Down asks for the list through the same ButtonClick signal as the pick button, which is
    // why asked reaches 2 after the later click.
    Key(combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(asked.count(), 1);
    Key(combo, Qt::Key_Enter, Qt::KeypadModifier, u"\r"_qs);
    EXPECT_EQ(enter.count(), 1);

    TRavoPickButton& button = *combo.PickButton();
    SignalCount pressed(&button, &TRavoPickButton::Pressed);
    SignalCount released(&button, &TRavoPickButton::Released);
    const QPoint inside(button.width() / 2, button.height() / 2);
    // A click is a press and a release both inside the button. Together they raise Pressed,
    // Released and the combo's ButtonClick.
    Mouse(button, QEvent::MouseButtonPress, inside);
    EXPECT_EQ(button.State(), TRavoPickButton::pbPressed);
    Mouse(button, QEvent::MouseButtonRelease, inside);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(asked.count(), 2);
    // A press dragged off the button and released there is no click.
    Mouse(button, QEvent::MouseButtonPress, inside);
    Mouse(button, QEvent::MouseButtonRelease, {-20, -20});
    EXPECT_EQ(asked.count(), 2);
    // A release without a press is no click either.
    Mouse(button, QEvent::MouseButtonRelease, inside);
    EXPECT_EQ(asked.count(), 2);

    combo.SetEditorEnabled(false);
    Type(combo, u"ab"_qs);
    EXPECT_TRUE(combo.text().isEmpty());
    combo.setEnabled(false);
    EXPECT_EQ(button.State(), TRavoPickButton::pbDisabled);
}

TEST(Controls, HeightFollowsTheFont) {
    TRavoNumberEdit edit;
    QFont big = edit.font();
    big.setPointSize(big.pointSize() * 3);
    // Taken before the font is tripled, so the hint can be shown to grow with the font and to be
    // at least the new font's height.
    const int small = edit.sizeHint().height();
    edit.setFont(big);
    EXPECT_GT(edit.sizeHint().height(), small);
    EXPECT_GE(edit.sizeHint().height(), QFontMetrics(big).height());
}

// The bounding box of pixels that differ from the background.
QRect Ink(const QImage& image, QRgb background) {
    // Starts empty and grows by each differing pixel; an image with no ink returns an empty rect.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(Drawing, AlignedTextRectArithmetic) {
    struct Case {
        const char* name;
        QSize text;
        int alignment;
        bool ellipsis;
        QRect expected;
    };
    // The expected rects follow two rules. Horizontally, centred text moves right by half the free
    // width: 10 + (100 − 31) / 2 = 44. Left and right alignment, and wide text, keep x at 10; an
    // ellipsis cuts the width to 100, and without one the width stays 130. Vertically, the top is
    // 20 + max(0, (40 − h) / 2) − 1, so a height of 16 gives 31, and a height of 60 gives 19.
    const QRect r(10, 20, 100, 40);
    const Case cases[] = {
        {"centred moves by half the free width", {31, 15}, taCentre, false, QRect(44, 31, 31, 15)},
        {"left keeps the full width", {30, 16}, taLeft, false, QRect(10, 31, 100, 16)},
        {"right keeps the full width", {30, 16}, taRight, true, QRect(10, 31, 100, 16)},
        {"wide centred text is not moved", {130, 16}, taCentre, false, QRect(10, 31, 130, 16)},
        {"wide centred text with ellipsis is cut", {130, 16}, taCentre, true, QRect(10, 31, 100, 16)},
        {"tall text moves up by one", {50, 60}, taLeft, false, QRect(10, 19, 100, 60)},
    };
    for (const Case& c : cases) EXPECT_EQ(AlignedTextRect(r, c.text, c.alignment, c.ellipsis), c.expected) << c.name;
}

TEST(Drawing, AlignedTextLandsWhereAligned) {
    struct Case {
        int alignment;
        int minLeft, maxRight;
    };
    // The 200-pixel image is split into three bands, and the ink of "Ab" must fall inside the band
    // of its alignment. It must also sit within five pixels of the middle row.
    for (const Case& c : {Case{taLeft, 0, 60}, Case{taCentre, 60, 140}, Case{taRight, 140, 200}}) {
        QImage image(200, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        DrawAlignedText(painter, image.rect(), u"Ab"_qs, false, c.alignment, true);
        painter.end();
        const QRect ink = Ink(image, qRgb(255, 255, 255));
        ASSERT_FALSE(ink.isEmpty()) << c.alignment;
        EXPECT_GE(ink.left(), c.minLeft) << c.alignment;
        EXPECT_LE(ink.right(), c.maxRight) << c.alignment;
        EXPECT_NEAR(ink.center().y(), 19, 5) << c.alignment;
    }
}

TEST(Drawing, EllipsisKeepsTextInsideAndDisabledTextIsEmbossed) {
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    const QRect box(10, 5, 60, 20);
    // The text is far too long for the 60-pixel box, so the ink must stay inside the box
    // horizontally.
    DrawAlignedText(painter, box, u"A caption much too long to fit in the box"_qs, true, taCentre, false);
    painter.end();
    const QRect ink = Ink(image, qRgb(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), box.left());
    EXPECT_LE(ink.right(), box.right() + 1);  // the highlight copy sits one pixel off
    const QPalette palette = QGuiApplication::palette();
    bool light = false;
    bool dark = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            light = light || image.pixel(x, y) == palette.color(QPalette::Light).rgb();
            dark = dark || image.pixel(x, y) == palette.color(QPalette::Dark).rgb();
        }
    }
    EXPECT_TRUE(dark);
    // A Light colour equal to white cannot be told apart from the white fill, so the light pixels
    // are only required when Light differs from white.
    if (palette.color(QPalette::Light) != Qt::white) {
        EXPECT_TRUE(light);
    }
}

}  // namespace
