/*
 * Splits the button into an up half and a down half and emits UpClick or DownClick for them. A
 * left press on a half starts a single-shot first timer. When that timer fires, the repeat timer
 * steps for whichever half the cursor is over at each tick. The release stops both timers and
 * steps once more for the half that was pressed, wherever the mouse is then. Mouse tracking lets
 * the hot half follow the cursor while no press is held.
 */
#include "views/controls/spin_button.h"

#include "views/controls/button_face.h"

#include <QMouseEvent>
#include <QPainter>

TRavoSpinButton::TRavoSpinButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    firstTimer_.setSingleShot(true);
    firstTimer_.setInterval(FirstRepeatMs);
    repeatTimer_.setInterval(RepeatMs);
    connect(&firstTimer_, &QTimer::timeout, this, &TRavoSpinButton::StartRepeat);
    connect(&repeatTimer_, &QTimer::timeout, this, &TRavoSpinButton::Repeat);
    resize(sizeHint());
}

QSize TRavoSpinButton::sizeHint() const { return QSize(ScaledPixels(*this, 15), ScaledPixels(*this, 17)); }

// The halves of the 17-pixel drawing: rows 0..7 up, 9..16 down, the row between belongs to neither.
TRavoSpinButton::THalf TRavoSpinButton::HalfAt(const QPoint& pos) const {
    if (!rect().contains(pos)) return THalf::None;
    const int h = std::max(1, height());
    // The halves are compared as products, so no division is needed. At a height of 34, rows 0..15
    // are up (y*17 < 272), rows 16 and 17 belong to neither, and rows 18..33 are down (y*17 >=
    // 306).
    if (pos.y() * 17 < h * 8) return THalf::Up;
    if (pos.y() * 17 >= h * 9) return THalf::Down;
    return THalf::None;
}

TRavoSpinButton::TState TRavoSpinButton::HotState(THalf half) const {
    if (!isEnabled()) return sbDisabled;
    return half == THalf::Up ? sbUpHot : half == THalf::Down ? sbDownHot : sbNormal;
}

void TRavoSpinButton::SetState(TState state) {
    if (state_ == state) return;
    state_ = state;
    update();
}

void TRavoSpinButton::Step(bool up) {
    if (!isEnabled()) return;
    if (up) {
        emit UpClick();
    } else {
        emit DownClick();
    }
}

void TRavoSpinButton::StartRepeat() {
    // The press may have ended before the first delay ran out, and then no repetition starts.
    if (pressed_) repeatTimer_.start();
}

void TRavoSpinButton::Repeat() {
    if (!pressed_) {
        repeatTimer_.stop();
        return;
    }
    // This uses the half under the cursor now, not the pressed one. A drag from up to down repeats
    // downward, and between or outside the halves the repetition pauses without stopping.
    const THalf half = HalfAt(mapFromGlobal(QCursor::pos()));
    if (half != THalf::None) Step(half == THalf::Up);
}

void TRavoSpinButton::StopTimers() {
    firstTimer_.stop();
    repeatTimer_.stop();
}

void TRavoSpinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int h = height();
    // These bounds match HalfAt: upBottom rounds h*8/17 down and downTop rounds h*9/17 up. At a
    // height of 17 the up half covers rows 0..7 and the down half starts at row 9; at 34 they are
    // 0..15 and 18.
    const int upBottom = h * 8 / 17;
    const int downTop = (h * 9 + 16) / 17;
    const QRect up(0, 0, width(), upBottom);
    const QRect down(0, downTop, width(), h - downTop);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // Only the half named by the state changes its face, the other half stays normal, and a
    // disabled button greys both.
    auto face = [&](bool isUp) {
        switch (state_) {
        case sbDisabled: return TButtonFace::Disabled;
        case sbUpHot: return isUp ? TButtonFace::Hot : TButtonFace::Normal;
        case sbDownHot: return isUp ? TButtonFace::Normal : TButtonFace::Hot;
        case sbUpPressed: return isUp ? TButtonFace::Pressed : TButtonFace::Normal;
        case sbDownPressed: return isUp ? TButtonFace::Normal : TButtonFace::Pressed;
        default: return TButtonFace::Normal;
        }
    };
    DrawButtonFace(painter, *this, up, face(true), TButtonGlyph::Up);
    DrawButtonFace(painter, *this, down, face(false), TButtonGlyph::Down);
}

void TRavoSpinButton::mouseMoveEvent(QMouseEvent* event) {
    // The hot half changes only while no press is held, so the pressed face stays during a drag.
    if (!pressed_) SetState(HotState(HalfAt(event->position().toPoint())));
}

void TRavoSpinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    const THalf half = HalfAt(event->position().toPoint());
    if (half == THalf::None) return;
    pressed_ = true;
    pressedUp_ = half == THalf::Up;
    SetState(pressedUp_ ? sbUpPressed : sbDownPressed);
    // Nothing steps at the press itself; steps come from the timers and from the release.
    firstTimer_.start();
}

void TRavoSpinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    StopTimers();
    SetState(HotState(HalfAt(event->position().toPoint())));
    // The final step goes to the half that was pressed, even when the release lands elsewhere or
    // outside the button.
    Step(pressedUp_);
}

void TRavoSpinButton::leaveEvent(QEvent*) {
    // Leaving clears the hot half, but a held press keeps its face until the release.
    if (!pressed_) SetState(isEnabled() ? sbNormal : sbDisabled);
}

void TRavoSpinButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // Disabling the button during a hold ends the hold, so the later release finds no
            // press and makes no final step.
            pressed_ = false;
            StopTimers();
        }
        SetState(isEnabled() ? sbNormal : sbDisabled);
    }
    QWidget::changeEvent(event);
}
