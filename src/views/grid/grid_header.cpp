/*
 * Paints a grid's column headers itself and turns mouse input into the grid's column signals. Each
 * section gets the style's background, a sort marker with its order number, a title and a filter
 * funnel. The title is red when the filter is active, and wraps or is elided to fit. A press on a
 * filter button is kept away from sorting, dragging and resizing, and reports FilterClicked on
 * release. Other clicks report ColumnClicked only when press and release hit the same column.
 * Hover is tracked so that only the sections whose look changes are repainted.
 */
#include "views/grid/grid_header.h"

#include "views/grid/grid_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace {

constexpr int kMarkerSize = 8;
// A sorted column's title starts past the 8-pixel marker.
constexpr int kTitleIndentSorted = 10;
constexpr int kTitleIndent = 1;
constexpr int kButtonWidth = 15, kButtonHeight = 13;

// The ascending (point up) or descending (point down) marker in an 8 x 8 square.
void DrawSortMarker(QPainter& p, const QPoint& topLeft, bool descending) {
    // Ascending draws a base at y + 6 and a point at y + 2; descending flips it.
    const double x = topLeft.x(), y = topLeft.y();
    QPainterPath path;
    if (descending) {
        path.moveTo(x + 1, y + 2);
        path.lineTo(x + 7, y + 2);
        path.lineTo(x + 4, y + 6);
    } else {
        path.moveTo(x + 1, y + 6);
        path.lineTo(x + 7, y + 6);
        path.lineTo(x + 4, y + 2);
    }
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, QColor(0x40, 0x40, 0x40));
    p.restore();
}

// A funnel in the button; the hover glyph is a raised button around an outlined funnel, the
// active glyph a filled one.
void DrawFilterGlyph(QPainter& p, const QRect& r, bool hover, bool active) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (hover) {
        // The half-pixel inset puts the 1-pixel outline on whole pixels.
        p.fillRect(r, QColor(0xFA, 0xFA, 0xFA));
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // On a 15 by 13 button the funnel fits an 8 by 8 square. It narrows to half height, then runs
    // down as a 2-pixel stem.
    const QRectF f = QRectF(r).adjusted(3.5, 2.5, -3.5, -2.5);
    QPainterPath funnel;
    funnel.moveTo(f.left(), f.top());
    funnel.lineTo(f.right(), f.top());
    funnel.lineTo(f.center().x() + 1, f.top() + f.height() * 0.5);
    funnel.lineTo(f.center().x() + 1, f.bottom());
    funnel.lineTo(f.center().x() - 1, f.bottom() - 1);
    funnel.lineTo(f.center().x() - 1, f.top() + f.height() * 0.5);
    funnel.closeSubpath();
    // An active filter is filled and outlined in red; otherwise only a grey outline is drawn.
    const QColor ink = active ? QColor(0xC0, 0x00, 0x00) : QColor(0x50, 0x50, 0x50);
    if (active) p.fillPath(funnel, ink);
    p.setPen(QPen(ink, 1));
    p.drawPath(funnel);
    p.restore();
}

}  // namespace

TRavoGridHeader::TRavoGridHeader(TRavoGridView* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
    setSectionsClickable(true);
    setHighlightSections(false);
    // The built-in sort indicator is off because paintSection draws its own marker; mouse tracking
    // gives hover without a pressed button.
    setSortIndicatorShown(false);
    setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionClicked, this, [this](int column) {
        // pressed_ is -1 after a filter-button press, so such a press never counts as a column
        // click.
        if (column >= 0 && column == pressed_) emit ColumnClicked(column, modifiers_);
    });
}

QRect TRavoGridHeader::ButtonRectIn(const QRect& section) const {
    // The section's bottom-right corner, 3 pixels in from the right and 4 up from the bottom.
    const int right = section.left() + section.width(), bottom = section.top() + section.height();
    // Example: a section at x 0, 100 wide and 30 high gives a button at 82, 13, covering 82 to 96
    // and 13 to 25.
    return QRect(right - 3 - kButtonWidth, bottom - 4 - kButtonHeight, kButtonWidth, kButtonHeight);
}

QRect TRavoGridHeader::FilterButtonRect(int column) const {
    // With no filter an empty rectangle comes back, so contains tests need no other check.
    if (column < 0 || column >= count() || isSectionHidden(column) || !grid_->Filters().FindByColumn(column))
        return QRect();
    return ButtonRectIn(QRect(sectionViewportPosition(column), 0, sectionSize(column), height()));
}

QRect TRavoGridHeader::TitleRect(const QRect& section, int logicalIndex) const {
    const bool sorted = grid_->SortOrders().FindByColumn(logicalIndex) != nullptr;
    QRect r = section;
    // The left indent is 12 pixels when sorted and 3 otherwise. The right edge is 2 pixels in, or
    // 2 pixels left of the filter button.
    r.setLeft(section.left() + (sorted ? kTitleIndentSorted : kTitleIndent) + 2);
    r.setRight(section.right() - 2);
    if (grid_->Filters().FindByColumn(logicalIndex)) r.setRight(ButtonRectIn(section).left() - 2);
    return r;
}

int TRavoGridHeader::FittingHeight() const {
    const QFontMetrics fm(font());
    int lines = 1;
    for (int c = 0; c < count(); ++c) {
        if (isSectionHidden(c) || c >= grid_->ColumnCount()) continue;
        const TRavoGridColumn& column = grid_->Column(c);
        if (!column.WrapCaption) continue;
        // The tall rectangle lets only the width decide the line count.
        const QRect title = TitleRect(QRect(0, 0, sectionSize(c), 1000), c);
        const QRect need = fm.boundingRect(QRect(0, 0, std::max(title.width(), 1), 1000),
                                           int(Qt::TextWordWrap | Qt::AlignLeft), column.Title);
        // Rounds up to whole lines, capped at 3 per column.
        lines = std::max(lines, std::min(3, (need.height() + fm.height() - 1) / fm.height()));
    }
    // Example: a 13-pixel font and two lines give 32; one line gives max(19, 19) = 19.
    return std::max(19, lines * fm.height() + 6);
}

void TRavoGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid() || logicalIndex < 0 || logicalIndex >= grid_->ColumnCount()) return;
    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // Text and sort indicator are cleared, so the style draws only the background; the title and
    // marker are drawn below.
    opt.text.clear();
    opt.sortIndicator = QStyleOptionHeader::None;
    if (hover_ == logicalIndex) opt.state |= QStyle::State_MouseOver;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const TRavoGridColumn& column = grid_->Column(logicalIndex);
    if (const TRavoGridSortOrder* order = grid_->SortOrders().FindByColumn(logicalIndex)) {
        DrawSortMarker(*painter, rect.topLeft() + QPoint(1, 1), order->Descending());
        // The order number is drawn in 6-point type inside the marker's square.
        const QString number = order->IndexText();
        if (!number.isEmpty()) {
            QFont small = font();
            small.setPointSizeF(6);
            painter->setFont(small);
            painter->setPen(QColor(0x40, 0x40, 0x40));
            const QFontMetrics fm(small);
            painter->drawText(QRect(rect.left() + 1 + 6, rect.top() + 1 + 6 - 1, kMarkerSize, fm.height()),
                              int(Qt::AlignLeft | Qt::AlignTop), number);
        }
    }

    const TRavoGridFilter* filter = grid_->Filters().FindByColumn(logicalIndex);
    painter->setFont(font());
    // The title is red when its filter is active.
    painter->setPen(filter && filter->Active() ? QColor(0xFF, 0, 0) : palette().color(QPalette::ButtonText));
    const int align = column.Alignment == 1 ? Qt::AlignRight : column.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    const QRect title = TitleRect(rect, logicalIndex);
    int flags = align | Qt::AlignVCenter;
    const QFontMetrics fm(font());
    QString text = column.Title;
    // Word wrap is used only if the wrapped text fits the title's width; otherwise a too-long
    // single line is elided.
    if (column.WrapCaption && fm.boundingRect(title, flags | Qt::TextWordWrap, text).width() <= title.width())
        flags |= Qt::TextWordWrap;
    else if (fm.horizontalAdvance(text) > title.width())
        text = fm.elidedText(text, Qt::ElideRight, title.width());
    painter->drawText(title, flags, text);

    // An inactive filter's glyph appears only while hovered.
    if (filter) {
        const QRect button = ButtonRectIn(rect);
        if (hover_ == logicalIndex)
            DrawFilterGlyph(*painter, button, true, filter->Active());
        else if (filter->Active())
            DrawFilterGlyph(*painter, button, false, true);
    }
    painter->restore();
}

void TRavoGridHeader::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int column = logicalIndexAt(pos);
    modifiers_ = event->modifiers();
    pressed_ = column;
    // A right click is reported before the normal press handling.
    if (event->button() == Qt::RightButton) {
        emit ColumnRightClicked(column);
        QHeaderView::mousePressEvent(event);
        return;
    }
    // The press is swallowed here: QHeaderView never sees it, so nothing sorts, drags or resizes.
    if (event->button() == Qt::LeftButton && column >= 0 && FilterButtonRect(column).contains(pos)) {
        // The button only reports the filter, on release: no sort, no drag, no resize.
        filterPressed_ = column;
        pressed_ = -1;
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void TRavoGridHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (filterPressed_ >= 0) {
        const int column = filterPressed_;
        filterPressed_ = -1;
        // The click counts only if the release is still over the same button.
        if (FilterButtonRect(column).contains(event->position().toPoint())) emit FilterClicked(column);
        return;
    }
    // Set before the base release, which emits sectionClicked. Ctrl held at the press still counts
    // if it was let go before the release.
    modifiers_ = event->modifiers() | (modifiers_ & Qt::ControlModifier);
    QHeaderView::mouseReleaseEvent(event);
    pressed_ = -1;
}

void TRavoGridHeader::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Our cursor is taken off first so that the header can show its resize cursor at an edge.
    if (testAttribute(Qt::WA_SetCursor) && cursor().shape() != Qt::SplitHCursor) unsetCursor();
    // The base handler may set the split cursor at a section edge.
    QHeaderView::mouseMoveEvent(event);
    SetHover(logicalIndexAt(pos));
    UpdateCursor(pos);
}

void TRavoGridHeader::UpdateCursor(const QPoint& pos) {
    // The resize cursor is left alone while it is set.
    if (testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::SplitHCursor) return;
    const int column = logicalIndexAt(pos);
    // The arrow shows over a filter button and the pointing hand over the rest of a section.
    setCursor(column >= 0 && FilterButtonRect(column).contains(pos) ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TRavoGridHeader::leaveEvent(QEvent* event) {
    // Leaving the header clears the hover and repaints that section.
    SetHover(-1);
    QHeaderView::leaveEvent(event);
}

void TRavoGridHeader::SetHover(int column) {
    // Only a change repaints, and only the old and the new section.
    if (hover_ == column) return;
    const int old = hover_;
    hover_ = column;
    if (old >= 0) updateSection(old);
    if (column >= 0) updateSection(column);
}
