/*
 * Paints the small arrow buttons of the edit controls from the widget's palette. The face state
 * picks the background and border, and a filled triangle is drawn for the glyph. ScaledPixels
 * converts 96-DPI sizes to the widget's DPI.
 */
#include "views/controls/button_face.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

int ScaledPixels(const QWidget& widget, int pixelsAt96) {
    // A DPI below 96 counts as 96, so sizes never shrink; at 144 DPI, 8 pixels become 12.
    return int(std::lround(pixelsAt96 * std::max(96, widget.logicalDpiX()) / 96.0));
}

void DrawButtonFace(QPainter& painter, const QWidget& widget, const QRect& rect, TButtonFace face, TButtonGlyph glyph) {
    const QPalette& palette = widget.palette();
    QColor background = palette.color(QPalette::Button);
    QColor ink = palette.color(QPalette::Active, QPalette::ButtonText);
    switch (face) {
    case TButtonFace::Disabled: ink = palette.color(QPalette::Disabled, QPalette::ButtonText); break;
    case TButtonFace::Normal: break;
    // lighter(112) gives a colour about 12% lighter.
    case TButtonFace::Hot: background = background.lighter(112); break;
    case TButtonFace::Pressed:
        background = palette.color(QPalette::Mid);
        ink = palette.color(QPalette::Active, QPalette::ButtonText);
        break;
    }
    // save and restore keep the caller's pen, brush and antialiasing untouched.
    painter.save();
    painter.fillRect(rect, background);
    if (face == TButtonFace::Hot || face == TButtonFace::Pressed) {
        // Hot draws the Mid colour unchanged (darker(100)); pressed darkens it to 130.
        painter.setPen(palette.color(QPalette::Mid).darker(face == TButtonFace::Pressed ? 130 : 100));
        // The rectangle shrinks by one so the outline falls inside rect.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // An arrow head about half the smaller side wide; pressed faces sink by one pixel.
    const QPointF centre = QRectF(rect).center() + (face == TButtonFace::Pressed ? QPointF(0.5, 0.5) : QPointF());
    // Example: a 16x20 rectangle gives min(16, 40)/4.5 ≈ 3.56 for half and ≈ 2.13 for rise; tiny
    // rectangles keep half at 2.
    const double half = std::max(2.0, std::min(rect.width(), rect.height() * 2) / 4.5);
    const double rise = half * 0.6;
    QPainterPath path;
    switch (glyph) {
    case TButtonGlyph::Up:
        path.moveTo(centre.x() - half, centre.y() + rise / 2);
        path.lineTo(centre.x() + half, centre.y() + rise / 2);
        path.lineTo(centre.x(), centre.y() - rise / 2);
        break;
    case TButtonGlyph::Down:
    // Pick shares the downward triangle.
    case TButtonGlyph::Pick:
        path.moveTo(centre.x() - half, centre.y() - rise / 2);
        path.lineTo(centre.x() + half, centre.y() - rise / 2);
        path.lineTo(centre.x(), centre.y() + rise / 2);
        break;
    }
    path.closeSubpath();
    painter.drawPath(path);
    painter.restore();
}
