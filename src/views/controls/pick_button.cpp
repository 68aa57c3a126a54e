/*
 * Tracks hover, press and enabled state for the pick button and paints the matching face. Only a
 * left press on an enabled button starts a press. While it is held, entering or leaving does not
 * change the face. The release works out the resting state again from where the mouse is.
 */
#include "views/controls/pick_button.h"

#include "views/controls/button_face.h"

#include <QMouseEvent>
#include <QPainter>

TRavoPickButton::TRavoPickButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(sizeHint());
}

QSize TRavoPickButton::sizeHint() const { return QSize(ScaledPixels(*this, 17), ScaledPixels(*this, 17)); }

void TRavoPickButton::SetAlwaysEntered(bool entered) {
    alwaysEntered_ = entered;
    // During a press the pressed face stays, and the new flag shows at the release.
    if (!pressed_) SetState(RestingState());
}

TRavoPickButton::TState TRavoPickButton::RestingState() const {
    if (!isEnabled()) return pbDisabled;
    return hovered_ || alwaysEntered_ ? pbHot : pbNormal;
}

void TRavoPickButton::SetState(TState state) {
    if (state_ == state) return;
    state_ = state;
    update();
}

void TRavoPickButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The array is indexed by TState, so its order must follow the enum: disabled, normal, hot,
    // pressed.
    static constexpr TButtonFace faces[] = {TButtonFace::Disabled, TButtonFace::Normal, TButtonFace::Hot,
                                            TButtonFace::Pressed};
    DrawButtonFace(painter, *this, rect(), faces[state_], TButtonGlyph::Pick);
}

void TRavoPickButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    pressed_ = true;
    SetState(pbPressed);
    emit Pressed();
}

void TRavoPickButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    // Click follows Released only when the left button is let go inside the button.
    hovered_ = rect().contains(event->position().toPoint());
    SetState(RestingState());
    emit Released();
    if (hovered_) emit Click();
}

void TRavoPickButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    if (!pressed_) SetState(RestingState());
}

void TRavoPickButton::leaveEvent(QEvent*) {
    hovered_ = false;
    if (!pressed_) SetState(RestingState());
}

void TRavoPickButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Disabling the button during a press drops that press, so the later release emits neither
        // Released nor Click.
        if (!isEnabled()) pressed_ = false;
        SetState(RestingState());
    }
    QWidget::changeEvent(event);
}
