/*
 * Converts colours, maps alignments and draws text. DrawAlignedText measures the word-wrapped text
 * with the painter's font and places it with AlignedTextRect. It then either draws the text whole
 * through DrawText3D or, when ellipsis is on and the text overflows, hands the visible part to
 * DrawElidedWrapped, which splits it into lines and draws each one through DrawText3D. DrawText3D
 * saves and restores the painter, so its pen and brush changes never reach the caller.
 */
#include "views/controls/drawing.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>

QColor ColourOf(uint32_t colorRef) {
    // Red is the low byte, green the next and blue the third; the top byte is dropped. For
    // 0x00336699, red is 0x99, green 0x66 and blue 0x33.
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

namespace {

int HorizontalFlag(int alignment) {
    switch (alignment) {
    case taRight: return Qt::AlignRight;
    case taCentre: return Qt::AlignHCenter;
    // taLeft and any unknown alignment fall back to left.
    default: return Qt::AlignLeft;
    }
}

// Word-wrapped lines that fit the rectangle's height (at least one); the last one shown ends in
// "..." when text is left over or it is wider than the rectangle.
void DrawElidedWrapped(QPainter& painter, const QRect& rect, const QString& text, bool enabled, int hFlag) {
    const QFontMetrics metrics(painter.font());
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int lineHeight = metrics.height();
    const int maxLines = std::max(1, rect.height() / std::max(1, lineHeight));
    layout.beginLayout();
    QList<QString> lines;
    int end = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(rect.width());
        // Lines are cut from the source text by offset, so each one is later drawn again as a
        // single line rather than through the layout.
        lines.append(text.mid(line.textStart(), line.textLength()));
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (lines.isEmpty()) return;
    if (end < text.size()) lines.last() = lines.last() + text.mid(end);
    lines.last() = metrics.elidedText(lines.last().trimmed(), Qt::ElideRight, rect.width());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines stack from the rectangle's top at the font's line height.
        const QRect lineRect(rect.left(), rect.top() + int(i) * lineHeight, rect.width(), lineHeight);
        DrawText3D(painter, lineRect, lines[i].trimmed(), enabled, hFlag | Qt::AlignTop | Qt::TextSingleLine);
    }
}

}  // namespace

void DrawText3D(QPainter& painter, const QRect& rect, const QString& text, bool enabled, int flags) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (enabled) {
        painter.drawText(rect, flags, text);
    } else {
        const QPalette palette = QGuiApplication::palette();
        painter.setPen(palette.color(QPalette::Light));
        painter.drawText(rect.translated(1, 1), flags, text);
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawText(rect, flags, text);
    }
    painter.restore();
}

QRect AlignedTextRect(const QRect& rect, const QSize& textSize, int alignment, bool ellipsis) {
    QRect r(rect.topLeft(), textSize);
    if (alignment == taCentre) {
        const int free = rect.width() - textSize.width();
        if (free > 0) {
            r.translate(free / 2, 0);
        } else if (ellipsis) {
            // Centred text that is too wide keeps its left edge, and its right edge is pulled in
            // to the rectangle's right so the elision fits the visible width.
            r.setRight(rect.right());
        }
    } else {
        r.setLeft(rect.left());
        r.setRight(rect.right());
    }
    const int freeHeight = rect.height() - textSize.height();
    // The one-pixel lift applies to tall text too. A rectangle 30 high with text 16 high moves the
    // top down by 14 / 2 - 1 = 6.
    r.translate(0, freeHeight > 0 ? freeHeight / 2 - 1 : -1);
    return r;
}

void DrawAlignedText(QPainter& painter, const QRect& rect, const QString& text, bool ellipsis, int alignment,
                     bool enabled) {
    const int hFlag = HorizontalFlag(alignment);
    const QFontMetrics metrics(painter.font());
    // The text is measured with word wrap inside the rectangle's width, so its height grows with
    // the number of wrapped lines.
    const QRect measured = metrics.boundingRect(rect, hFlag | Qt::TextWordWrap, text);
    const QRect placed = AlignedTextRect(rect, measured.size(), alignment, ellipsis);
    if (ellipsis && (measured.width() > rect.width() || measured.height() > rect.height())) {
        // The placed rectangle is clipped to the given one, so elided lines never run outside it.
        DrawElidedWrapped(painter, placed.intersected(rect), text, enabled, hFlag);
        return;
    }
    DrawText3D(painter, placed, text, enabled, hFlag | Qt::AlignTop | Qt::TextWordWrap);
}
