/*
 * A number edit whose scaled int64 value and null flag are the truth, with the text as their view.
 * Text reaches the value in two steps. keyPressEvent filters single characters, mapping ',' and
 * '.' to the locale separator; it handles Enter, Up, Down, paste and cut itself and passes other
 * keys to QLineEdit. The validator checks each resulting text through AcceptsText, and
 * OnTextEdited parses it into SetScaled or SetNull. While it parses, handlingText_ stops those two
 * from rewriting the text being typed; losing the focus rewrites the text in full form.
 */
#include "views/controls/number_edit.h"

#include "views/controls/button_face.h"
#include "views/controls/number_text.h"
#include "views/controls/spin_button.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QValidator>

#include <cmath>

ENullValueError::ENullValueError() : Exception(QStringLiteral("Value is NULL.")) {}

// Every change by the user (typing, paste, drop, undo) passes here; a text that breaks the rules
// is refused, which undoes the change.
class TNumberEditValidator : public QValidator {
public:
    explicit TNumberEditValidator(TRavoCustomNumberEdit* edit) : QValidator(edit), edit_(edit) {}
    // The cursor position is not used; only the whole text decides.
    State validate(QString& input, int&) const override { return edit_->AcceptsText(input) ? Acceptable : Invalid; }

private:
    TRavoCustomNumberEdit* edit_;
};

TRavoCustomNumberEdit::TRavoCustomNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new TNumberEditValidator(this));
    spin_ = new TRavoSpinButton(this);
    connect(spin_, &TRavoSpinButton::UpClick, this, &TRavoCustomNumberEdit::StepUp);
    connect(spin_, &TRavoSpinButton::DownClick, this, &TRavoCustomNumberEdit::StepDown);
    // shownText_ follows every text change, including setText from the program, so the validator
    // always lets the current text stand.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { shownText_ = text; });
    connect(this, &QLineEdit::textEdited, this, &TRavoCustomNumberEdit::OnTextEdited);
    resize(sizeHint());
    PlaceButton();
}

QChar TRavoCustomNumberEdit::DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // Only the first character of the locale's separator is used; an empty one gives '.'.
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

void TRavoCustomNumberEdit::SetDecimals(int decimals) {
    // The same value is ignored, so the text is not rebuilt. A change keeps the scaled value and
    // rewrites the text for the new scale: 1234 reads 12.34 with 2 decimals and 1.234 with 3.
    if (decimals < 0 || decimals > RavoNumberMaxDecimals || decimals == decimals_) return;
    decimals_ = decimals;
    RefreshText();
}

void TRavoCustomNumberEdit::SetMinValue(int64_t value) {
    if (value < RavoNumberLowest) return;
    minValue_ = value;
    // A null value stays null; a value below the new minimum is raised to it.
    if (!null_ && value_ < minValue_) SetScaled(minValue_);
}

void TRavoCustomNumberEdit::SetMaxValue(int64_t value) {
    if (value > RavoNumberHighest) return;
    maxValue_ = value;
    if (!null_ && value_ > maxValue_) SetScaled(maxValue_);
}

void TRavoCustomNumberEdit::SetVarType(int varType) {
    if (varType >= vtInt64 && varType <= vtFixedText) varType_ = varType;
}

void TRavoCustomNumberEdit::SetNull() {
    value_ = 0;
    // While the user's own text is being parsed it is left as typed, for example a lone '-'.
    if (!handlingText_) setText(QString());
    // ChangeValue is sent only when the edit switches into null.
    if (null_) return;
    null_ = true;
    emit ChangeValue();
}

void TRavoCustomNumberEdit::SetScaled(int64_t value) {
    if (value < minValue_ || value > maxValue_) return;
    // The same value, already not null, causes no text rewrite and no signal.
    if (!null_ && value == value_) return;
    value_ = value;
    null_ = false;
    if (!handlingText_) RefreshText();
    emit ChangeValue();
}

int64_t TRavoCustomNumberEdit::AsInt64() const {
    if (null_) throw ENullValueError();
    return value_;
}

double TRavoCustomNumberEdit::AsFloat() const {
    if (null_) throw ENullValueError();
    // A value of 12345 with 2 decimals gives 123.45.
    return double(value_) / double(PowerOfTen(decimals_));
}

QVariant TRavoCustomNumberEdit::GetValue() const {
    if (null_) return QVariant();
    switch (varType_) {
    case vtFloat: return AsFloat();
    // vtIntText ignores Decimals and gives the scaled number as plain digits.
    case vtIntText: return QString::number(value_);
    // Fixed text always uses '.', whatever the locale, unlike the shown text.
    case vtFixedText: return ScaledToText(value_, decimals_, QLatin1Char('.'));
    default: return QVariant::fromValue<qint64>(value_);
    }
}

void TRavoCustomNumberEdit::SetValue(const QVariant& value) {
    // Null, invalid and empty-string values all clear the edit.
    if (value.isNull() || !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
        SetNull();
        return;
    }
    switch (varType_) {
    case vtFloat: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that is not a number, or is infinite, leaves the edit unchanged.
        if (!ok || !std::isfinite(number)) return;
        // The shortest text that reads back as the number, so 1.005 is 1.005 and not 1.00499...
        const QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
        // Dropped digits round half up: 1.005 with 2 decimals becomes scaled 101.
        if (const auto scaled = ScaledFromDecimalText(text, decimals_, QLatin1Char('.'))) SetScaled(*scaled);
        return;
    }
    case vtIntText: {
        bool ok = false;
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        // Text that is not an integer becomes 0, not null.
        SetScaled(ok ? number : 0);
        return;
    }
    case vtFixedText: {
        // The text is read with the locale's separator.
        if (const auto scaled = ScaledFromDecimalText(value.toString(), decimals_, DecimalSeparator())) {
            SetScaled(*scaled);
        }
        return;
    }
    default: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // A variant that does not convert leaves the value unchanged.
        if (ok) SetScaled(number);
        return;
    }
    }
}

void TRavoCustomNumberEdit::StepUp() { Step(true); }
void TRavoCustomNumberEdit::StepDown() { Step(false); }

void TRavoCustomNumberEdit::Step(bool up) {
    if (!isEnabled()) return;
    setFocus();
    // A null edit steps from 0.
    const int64_t from = null_ ? 0 : value_;
    if (up) {
        const int64_t base = std::max(from, minValue_);
        const int64_t target = base + increment_;
        // Stepping up from below the minimum starts at the minimum: with a minimum of 5, value 0
        // and increment 1, the result is 6. If that passes the maximum while the start was below
        // the minimum, the minimum itself is taken; otherwise SetScaled drops an out-of-range
        // target and the value stays.
        SetScaled(target <= maxValue_ || from >= minValue_ ? target : base);
    } else {
        // A step below the minimum is dropped by SetScaled, so the value stays.
        SetScaled(from - increment_);
    }
    // The caret moves to the end without selecting.
    end(false);
}

void TRavoCustomNumberEdit::RefreshText() {
    setText(null_ ? QString() : ScaledToText(value_, decimals_, DecimalSeparator()));
}

bool TRavoCustomNumberEdit::AcceptsText(const QString& text) const {
    // The current text always passes, so text set by the program and the rewrite on focus-out are
    // never refused when validated again.
    if (text == shownText_) return true;
    if (!editorEnabled_ || isReadOnly()) return false;
    // The length limit applies only when the text grows, so an over-long text set by the program
    // can still be shortened.
    if (maxLength_ > 0 && text.size() > maxLength_ && text.size() > shownText_.size()) return false;
    return NumberTextFits(text, {decimals_, minValue_, maxValue_, DecimalSeparator()});
}

void TRavoCustomNumberEdit::OnTextEdited(const QString& text) {
    handlingText_ = true;
    // A lone minus starts a negative number and reads as null until a digit follows.
    if (text.isEmpty() || text == QLatin1String("-")) {
        SetNull();
    } else {
        SetScaled(ScaledFromTypedText(text, decimals_, DecimalSeparator()));
    }
    handlingText_ = false;
}

void TRavoCustomNumberEdit::Refuse() {
    QApplication::beep();
    emit KeyRefused();
}

bool TRavoCustomNumberEdit::KeyAllowed(QChar c) const {
    if (!editorEnabled_) return false;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return true;
    const QString current = text();
    // At most one separator, and none when there are no decimals.
    if (c == DecimalSeparator()) return decimals_ > 0 && !current.contains(c);
    if (c == QLatin1Char('-')) {
        if (minValue_ >= 0) return false;
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        if (caret != 0) return false;
        // A minus is allowed only at the start and only with a negative minimum. It is refused
        // when a minus is already there, unless the whole text is selected and will be replaced.
        return !current.contains(c) || selectedText().size() == current.size();
    }
    return false;
}

void TRavoCustomNumberEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit EnterPressed();
        event->accept();
        return;
    }
    // Up and Down step only when no modifier other than keypad is held; a read-only edit swallows
    // them without stepping.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (!isReadOnly()) Step(key == Qt::Key_Up);
        event->accept();
        return;
    }
    const bool editing = editorEnabled_ && !isReadOnly();
    if (event == QKeySequence::Paste || event == QKeySequence::Cut) {
        const bool paste = event == QKeySequence::Paste;
        if (!editing) {
            Refuse();
        } else if (paste) {
            QString result = text();
            const int from = hasSelectedText() ? selectionStart() : cursorPosition();
            // The pasted text is checked as it would stand after replacing the selection or
            // inserting at the caret, so a paste that does not fit beeps and raises KeyRefused.
            result.replace(from, selectedText().size(), QApplication::clipboard()->text());
            if (AcceptsText(result)) {
                QLineEdit::keyPressEvent(event);
            } else {
                Refuse();
            }
        } else {
            QLineEdit::keyPressEvent(event);
        }
        event->accept();
        return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !editing) {
        Refuse();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Non-printing keys, multi-character text and Ctrl combinations go to QLineEdit unfiltered;
    // the validator still checks any text they change.
    if (typed.size() != 1 || !typed.at(0).isPrint() || (event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar c = typed.at(0);
    // Both ',' and '.' type the locale separator.
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) c = DecimalSeparator();
    if (!KeyAllowed(c)) {
        Refuse();
        event->accept();
        return;
    }
    if (c == typed.at(0)) {
        QLineEdit::keyPressEvent(event);
    } else {
        // The key is sent again carrying the separator, so QLineEdit inserts that instead of the
        // key's own character.
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(c), event->isAutoRepeat());
        QLineEdit::keyPressEvent(&replaced);
    }
    event->accept();
}

void TRavoCustomNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // On leaving, the text is rebuilt from the value: '12.' with 2 decimals becomes '12.00', and a
    // lone '-' becomes empty.
    RefreshText();
}

QSize TRavoCustomNumberEdit::sizeHint() const {
    const QSize base = QLineEdit::sizeHint();
    return QSize(ScaledPixels(*this, 145), std::max(base.height(), ScaledPixels(*this, 21)));
}

QSize TRavoCustomNumberEdit::minimumSizeHint() const {
    const QSize base = QLineEdit::minimumSizeHint();
    return QSize(base.width() + spin_->sizeHint().width(), base.height());
}

void TRavoCustomNumberEdit::PlaceButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int w = spin_->sizeHint().width();
    spin_->setGeometry(width() - frame - w, frame, w, std::max(1, height() - 2 * frame));
    setTextMargins(0, 0, w, 0);
}

void TRavoCustomNumberEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TRavoCustomNumberEdit::changeEvent(QEvent* event) {
    // The spin button follows the enabled state.
    if (event->type() == QEvent::EnabledChange) spin_->setEnabled(isEnabled());
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        PlaceButton();
    }
    QLineEdit::changeEvent(event);
}
