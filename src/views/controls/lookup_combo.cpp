#include "views/controls/lookup_combo.h"

#include "views/controls/button_face.h"
#include "views/controls/pick_button.h"

#include <QKeyEvent>
#include <QStyle>

TRavoCustomLookupCombo::TRavoCustomLookupCombo(QWidget* parent) : QLineEdit(parent) {
    button_ = new TRavoPickButton(this);
    connect(button_, &TRavoPickButton::Click, this, &TRavoCustomLookupCombo::OpenList);
    resize(sizeHint());
    PlaceButton();
}

void TRavoCustomLookupCombo::SetEditorEnabled(bool enabled) {
    editorEnabled_ = enabled;
    setReadOnly(!enabled);
}

void TRavoCustomLookupCombo::OpenList() {
    if (!isEnabled()) return;
    setFocus();
    emit ButtonClick();
}

void TRavoCustomLookupCombo::keyPressEvent(QKeyEvent* event) {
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
    return QSize(ScaledPixels(*this, 145), std::max(base.height(), ScaledPixels(*this, 21)));
}

QSize TRavoCustomLookupCombo::minimumSizeHint() const {
    const QSize base = QLineEdit::minimumSizeHint();
    return QSize(base.width() + button_->sizeHint().width(), base.height());
}

void TRavoCustomLookupCombo::PlaceButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int w = button_->sizeHint().width();
    button_->setGeometry(width() - frame - w, frame, w, std::max(1, height() - 2 * frame));
    setTextMargins(0, 0, w, 0);
}

void TRavoCustomLookupCombo::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TRavoCustomLookupCombo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) button_->setEnabled(isEnabled());
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        PlaceButton();
    }
    QLineEdit::changeEvent(event);
}
