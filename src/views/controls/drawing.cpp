#include "views/controls/drawing.h"

#include <QPainter>
#include <QRect>

QColor ColourOf(uint32_t colorRef) {
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

void DrawText3D(QPainter& painter, const QRect& rect, const QString& text, bool, int flags) {
    painter.drawText(rect, flags, text);
}

void DrawAlignedText(QPainter& painter, const QRect& rect, const QString& text, bool, int alignment, bool enabled) {
    const int h = alignment == taRight ? Qt::AlignRight : alignment == taCentre ? Qt::AlignHCenter : Qt::AlignLeft;
    DrawText3D(painter, rect, text, enabled, h | Qt::AlignVCenter | Qt::TextWordWrap);
}

void DrawRotatedText(QPainter& painter, const QRect& rect, const QString& text, bool enabled, int flags, int) {
    DrawText3D(painter, rect, text, enabled, flags);
}

void FillGradient(QPainter& painter, const QRect& rect, const QColor& first, int, const QColor&) {
    painter.fillRect(rect, first);
}
