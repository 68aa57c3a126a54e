/*
 * Two line edits with a pick button child. The base class keeps the button at the right edge
 * inside the frame, reserves its width as a text margin and mirrors the enabled state to it; it
 * turns Alt+Down or a button click into ButtonClick and Enter into EnterPressed. The lookup combo
 * connects ButtonClick to ShowList and routes typing to a TLookup: keyPressEvent copies the caret
 * and selection into the lookup's key column, passes the key on as a code, then shows the lookup's
 * text and caret again. TellChange compares KeyValue with lastKey_, so LookupChanged fires only
 * when the key moves.
 */
#include "views/controls/lookup_combo.h"

#include "views/controls/button_face.h"
#include "views/controls/pick_button.h"
#include "views/lookups/lookup_dialog.h"

#include "data/lookup.h"

#include <QKeyEvent>
#include <QStyle>

TRavoCustomLookupCombo::TRavoCustomLookupCombo(QWidget* parent) : QLineEdit(parent) {
    button_ = new TRavoPickButton(this);
    connect(button_, &TRavoPickButton::Click, this, &TRavoCustomLookupCombo::OpenList);
    // The edit is resized before PlaceButton, so the button is placed from the hinted size.
    resize(sizeHint());
    PlaceButton();
}

void TRavoCustomLookupCombo::SetEditorEnabled(bool enabled) {
    editorEnabled_ = enabled;
    // Read-only blocks typing, cutting and pasting in QLineEdit; the flag also keeps the choice
    // for the subclass's checks.
    setReadOnly(!enabled);
}

void TRavoCustomLookupCombo::OpenList() {
    // A disabled combo neither takes the focus nor asks for the list.
    if (!isEnabled()) return;
    setFocus();
    emit ButtonClick();
}

void TRavoCustomLookupCombo::keyPressEvent(QKeyEvent* event) {
    // Only Alt+Down opens the list; a plain Down goes to QLineEdit.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        OpenList();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit EnterPressed();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QSize TRavoCustomLookupCombo::sizeHint() const {
    const QSize base = QLineEdit::sizeHint();
    // The width is a fixed 145 scaled pixels; the height is at least 21 scaled pixels, or more if
    // the style needs it.
    return QSize(ScaledPixels(*this, 145), std::max(base.height(), ScaledPixels(*this, 21)));
}

QSize TRavoCustomLookupCombo::minimumSizeHint() const {
    const QSize base = QLineEdit::minimumSizeHint();
    // The minimum width leaves room for the button beside the line edit's own minimum.
    return QSize(base.width() + button_->sizeHint().width(), base.height());
}

void TRavoCustomLookupCombo::PlaceButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int w = button_->sizeHint().width();
    // The button takes the inner height, kept at least 1 so a collapsed edit never gives it a
    // negative size.
    button_->setGeometry(width() - frame - w, frame, w, std::max(1, height() - 2 * frame));
    // The right text margin equals the button width, so text never runs under the button.
    setTextMargins(0, 0, w, 0);
}

void TRavoCustomLookupCombo::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TRavoCustomLookupCombo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) button_->setEnabled(isEnabled());
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The size hint depends on the font and the style, so the layout is told and the button is
        // placed again.
        updateGeometry();
        PlaceButton();
    }
    QLineEdit::changeEvent(event);
}

// The lookup combo.

namespace {
constexpr int kTypedKey = 0x100;
}

TRavoLookupCombo::TRavoLookupCombo(QWidget* parent) : TRavoCustomLookupCombo(parent) {
    connect(this, &TRavoCustomLookupCombo::ButtonClick, this, [this] { ShowList(); });
    // Changes that come by no key of ours: pasting, cutting, dropping, undoing.
    connect(this, &QLineEdit::textEdited, this, &TRavoLookupCombo::TextEdited);
}

void TRavoLookupCombo::SetLookup(TLookup* lookup) {
    lookup_ = lookup;
    // lastKey_ starts at the lookup's current key, so attaching a lookup does not count as a
    // change.
    lastKey_ = lookup_ ? lookup_->KeyValue() : QString();
    if (lookup_)
        ShowLookupText();
    else
        clear();
}

void TRavoLookupCombo::SetKeyValue(const QString& key) {
    if (!lookup_) return;
    // Already there (the value the user is typing came back from the model): what was typed and
    // the completion shown stay, so the next key goes on from them.
    if (!key.isEmpty() && lookup_->KeyValue() == key) {
        lastKey_ = key;
        return;
    }
    const int row = lookup_->FindKey(key);
    if (row >= 0) {
        lookup_->Choose(row + 1);
    } else {
        lookup_->LocateText(QString());
        // When no row has the key, a strict lookup gets an empty selection text and a non-strict
        // one gets the key itself.
        lookup_->UpdateSelection(lookup_->Strict ? QString() : key);
    }
    // lastKey_ follows the lookup here, so a key set by the program never raises LookupChanged
    // later through TellChange.
    lastKey_ = lookup_->KeyValue();
    ShowLookupText();
    // The selection length is cleared after showing, so the next key starts from a plain caret.
    if (lookup_->Key()) lookup_->Key()->SelLength = 0;
}

bool TRavoLookupCombo::ShowList() {
    if (!lookup_ || !isEnabled()) return false;
    // The list starts from what has been typed so far.
    const bool chosen = ExecuteLookupDialog(*lookup_, this, lookup_->TypedText());
    if (chosen) {
        ShowLookupText();
        TellChange();
    }
    // Focus returns to the combo whether or not anything was chosen.
    setFocus();
    return chosen;
}

void TRavoLookupCombo::ShowLookupText() {
    if (!lookup_) return;
    // An empty caption falls back to the typed text.
    const QString shown = lookup_->CaptionValue().isEmpty() ? lookup_->TypedText() : lookup_->CaptionValue();
    showing_ = true;
    setText(shown);
    if (const TColumnItem* key = lookup_->Key()) {
        // SelStart is clamped to the length of the shown text, which may be shorter than the
        // position the key column holds.
        const int start = std::clamp(key->SelStart, 0, static_cast<int>(shown.size()));
        if (key->SelLength > 0)
            setSelection(start + key->SelLength, -key->SelLength);  // the caret stays where typing goes on
        else
            setCursorPosition(start);
    }
    showing_ = false;
}

void TRavoLookupCombo::TellChange() {
    if (!lookup_ || lookup_->KeyValue() == lastKey_) return;
    lastKey_ = lookup_->KeyValue();
    emit LookupChanged();
}

void TRavoLookupCombo::TextEdited(const QString& text) {
    // showing_ skips edits that arrive while the combo is setting its own text.
    if (!lookup_ || showing_) return;
    if (text.isEmpty()) {
        lookup_->LocateText(QString());
        lookup_->UpdateSelection(QString());
    } else {
        // A paste, drop or undo goes to KeyPress with code 0 and the whole new text; the caret is
        // then read as it stands after the change.
        lookup_->KeyPress(0, text);
        if (lookup_->Key()) {
            lookup_->Key()->SelStart = cursorPosition();
            lookup_->Key()->SelLength = 0;
        }
    }
    TellChange();
}

void TRavoLookupCombo::keyPressEvent(QKeyEvent* event) {
    // F4 opens the list unless Alt or Ctrl is held.
    if (event->key() == Qt::Key_F4 && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        OpenList();
        event->accept();
        return;
    }
    if (!lookup_ || !EditorEnabled() || isReadOnly()) {
        TRavoCustomLookupCombo::keyPressEvent(event);
        return;
    }
    TColumnItem* key = lookup_->Key();
    if (key) {
        // Where the caret and the selection are now, as the rules read them.
        key->SelStart = hasSelectedText() ? selectionStart() : cursorPosition();
        key->SelLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    }
    // Shift and keypad are ignored, so Shift with a letter still counts as plain typing.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    int code = -1;
    QChar character;
    switch (event->key()) {
    case Qt::Key_Backspace: code = 8; break;
    case Qt::Key_Delete: code = 46; break;
    case Qt::Key_Left: code = 37; break;
    case Qt::Key_Right: code = 39; break;
    default:
        if (mods == Qt::NoModifier && event->text().size() == 1 && event->text().at(0).unicode() > 31 &&
            event->text().at(0).unicode() != 127) {
            // Any code above the named keys: the character says what is typed.
            character = event->text().at(0);
            code = kTypedKey;
        }
    }
    // Unmapped keys, and mapped keys other than Left and Right when a modifier such as Ctrl is
    // held, go to the line edit unchanged; Ctrl+Left still reaches the lookup.
    if (code < 0 || (mods != Qt::NoModifier && code != 37 && code != 39)) {
        TRavoCustomLookupCombo::keyPressEvent(event);
        return;
    }
    const bool handled = lookup_->KeyPress(code, text(), character);
    // A key the lookup declines is handled by QLineEdit as usual, and any text it changes then
    // arrives through textEdited.
    if (!handled) {
        TRavoCustomLookupCombo::keyPressEvent(event);
        return;
    }
    ShowLookupText();
    event->accept();
    // TellChange runs after the text is shown, so LookupChanged listeners already see the new
    // text.
    TellChange();
}
