/*
 * Keeps the margins and frame settings of the edit controls and calls a change callback only when
 * a value really changes. TRavoFrame insets a rectangle by its width on each enabled edge and
 * paints those edges as filled strips.
 */
#include "views/controls/control_frames.h"

#include <QPainter>

void TRavoRect::SetAll(int value) {
    // This is computed before the assignment, so the callback runs once, and only if some side
    // differed.
    const bool changed = left_ != value || top_ != value || right_ != value || bottom_ != value;
    left_ = top_ = right_ = bottom_ = value;
    if (changed && changed_) changed_();
}

void TRavoRect::Set(int& side, int value) {
    if (side == value) return;
    side = value;
    if (changed_) changed_();
}

void TRavoFrame::Changed() const {
    if (changed_) changed_();
}

void TRavoFrame::SetColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    Changed();
}

void TRavoFrame::SetEdges(int edges) {
    // Bits outside feAll are dropped before comparing.
    edges &= feAll;
    if (edges_ == edges) return;
    edges_ = edges;
    Changed();
}

void TRavoFrame::SetWidth(int width) {
    // Widths of 0 or less are ignored.
    if (width <= 0 || width_ == width) return;
    width_ = width;
    Changed();
}

QRect TRavoFrame::Reduce(const QRect& rect) const {
    // Example: width 2 with left and top set turns QRect(0, 0, 10, 10) into one at (2, 2) sized
    // 8x8.
    return rect.adjusted(edges_ & feLeft ? width_ : 0, edges_ & feTop ? width_ : 0, edges_ & feRight ? -width_ : 0,
                         edges_ & feBottom ? -width_ : 0);
}

void TRavoFrame::Draw(QPainter& painter, const QRect& rect) const {
    if (!color_.isValid() || edges_ == 0 || rect.isEmpty()) return;
    const int w = width_;
    if (edges_ & feLeft) painter.fillRect(QRect(rect.left(), rect.top(), w, rect.height()), color_);
    if (edges_ & feTop) painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), w), color_);
    // QRect::right() is left + width - 1, so the strip starts w - 1 pixels before it; corners
    // where two edges meet are painted twice.
    if (edges_ & feRight) painter.fillRect(QRect(rect.right() - w + 1, rect.top(), w, rect.height()), color_);
    if (edges_ & feBottom) painter.fillRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w), color_);
}
