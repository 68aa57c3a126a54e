/*
 * Draws and labels one caption button of a pager window. The tooltip follows both the button's
 * kind and its restore flag, and is rebuilt on a language change. Painting has two layers: a hover
 * or press box, then a glyph whose inset and pen width are scaled from a 13-pixel base, so the
 * same drawing serves any button size.
 */
#include "views/pager/mdi_window_button.h"

#include "core/translator.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

TRavoMdiWindowButton::TRavoMdiWindowButton(TMdiButtonKind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    // A click on a caption button does not pull the focus away from the window's content.
    setFocusPolicy(Qt::NoFocus);
    // Hover tracking, together with the enter and leave handlers, makes the button repaint so the
    // hot box appears and disappears.
    setAttribute(Qt::WA_Hover);
    Retranslate();
}

void TRavoMdiWindowButton::SetRestore(bool restore) {
    // Nothing changes, so there is no new tip and no repaint.
    if (restore_ == restore) return;
    restore_ = restore;
    Retranslate();
    update();
}

void TRavoMdiWindowButton::Retranslate() {
    const auto text = [](const char* key) {
        return GetText(QStringLiteral("Pager"), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    // Close keeps its tip whatever the restore flag is; only the other two kinds switch to
    // Restore.
    if (kind_ == TMdiButtonKind::Close)
        setToolTip(text("Close"));
    else if (restore_)
        setToolTip(text("Restore"));
    else
        setToolTip(text(kind_ == TMdiButtonKind::Maximize ? "Maximize" : "Minimize"));
}

void TRavoMdiWindowButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) Retranslate();
}

QSize TRavoMdiWindowButton::sizeHint() const { return QSize(13, 13); }

void TRavoMdiWindowButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void TRavoMdiWindowButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void TRavoMdiWindowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool pressed = isDown();
    const bool hot = underMouse() && isEnabled();
    // Flat: nothing but the glyph on the caption; a light box under the mouse, a darker one pressed.
    if (pressed || hot) {
        p.setPen(QColor(0, 0, 0, 110));
        p.setBrush(pressed ? QColor(0, 0, 0, 45) : QColor(255, 255, 255, 140));
        p.drawRect(r);
    }
    // One unit per 13 pixels of width, at least 1. For example, a 26-pixel button gives a unit of
    // 2, a 6-pixel inset on each side and a pen 2.8 wide.
    const qreal unit = std::max(1.0, width() / 13.0);
    QPen pen(isEnabled() ? QColor(0, 0, 0) : QColor(0, 0, 0, 90));
    pen.setWidthF(std::max(1.0, unit * 1.4));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Only the diagonal cross is antialiased; the axis-aligned strokes stay crisp.
    p.setRenderHint(QPainter::Antialiasing, kind_ == TMdiButtonKind::Close);
    const QRectF g =
        QRectF(rect()).adjusted(3 * unit, 3 * unit, -3 * unit, -3 * unit).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    if (kind_ == TMdiButtonKind::Close) {
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.topRight(), g.bottomLeft());
    } else if (restore_) {
        // Two overlapping boxes.
        const qreal s = g.width() * 0.7;
        // The back box is drawn by its top and right edges only, so it never shows through the
        // front box.
        const QRectF back(g.right() - s, g.top(), s, s);
        const QRectF front(g.left(), g.bottom() - s, s, s);
        p.drawLine(back.topLeft(), back.topRight());
        p.drawLine(back.topRight(), back.bottomRight());
        p.drawRect(front);
    } else if (kind_ == TMdiButtonKind::Maximize) {
        p.drawRect(g);
        // A second line one unit below the top thickens the box's title edge.
        p.drawLine(QPointF(g.left(), g.top() + unit), QPointF(g.right(), g.top() + unit));
    } else {
        p.drawLine(QPointF(g.left(), g.bottom()), QPointF(g.right(), g.bottom()));
    }
}
