#include "views/grid/grid_delegate.h"

#include "views/controls/drawing.h"
#include "views/grid/grid_model.h"

#include <QPainter>
#include <QTableView>

namespace {

// What a number column shows when its text does not fit: never a cut number.
const QString kNoRoom = QStringLiteral("******************");
constexpr int kTextMargin = 3;
constexpr int kIconSize = 16;

}  // namespace

TRavoGridDelegate::TRavoGridDelegate(TRavoGridModel* model, QTableView* view)
    : QStyledItemDelegate(view), model_(model), view_(view) {}

QSize TRavoGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)index;
    return QSize(50, std::max(16, option.fontMetrics.height() + 2));
}

const QFontMetrics& TRavoGridDelegate::Metrics(const QFont& font, bool bold) const {
    if (!regularMetrics_ || regular_ != font) {
        regular_ = font;
        bold_ = font;
        bold_.setBold(true);
        regularMetrics_.emplace(regular_);
        boldMetrics_.emplace(bold_);
    }
    return bold ? *boldMetrics_ : *regularMetrics_;
}

void TRavoGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect rect = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool current = view_->currentIndex() == index;
    const TRavoGridCell cell = model_->Cell(index.row(), index.column(), selected, current);

    if (cell.Fill.isValid()) painter->fillRect(rect, cell.Fill);

    QRect text = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (!cell.Icon.isNull()) {
        const QRect icon(rect.left() + 2, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize);
        cell.Icon.paint(painter, icon);
        text.setLeft(icon.right() + 1 + kTextMargin);
    }
    if (!cell.Text.isEmpty() && text.width() > 0) {
        // One line placed by hand: no layout per cell, so a screen of cells paints quickly.
        const QFontMetrics& fm = Metrics(option.font, cell.Bold);
        painter->setFont(cell.Bold ? bold_ : regular_);
        painter->setPen(option.palette.color(QPalette::Text));
        const int baseline = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
        QString shown = cell.Text;
        int width = fm.horizontalAdvance(shown);
        int alignment = cell.Alignment;
        const bool stars = width > text.width() && cell.OwnerDraw;
        if (stars) {
            // A number never shows cut: stars from the left edge, one pixel down.
            shown = kNoRoom;
            alignment = taLeft;
        } else if (width > text.width()) {
            shown = fm.elidedText(cell.Text, Qt::ElideRight, text.width());
            width = fm.horizontalAdvance(shown);
        }
        const int x = alignment == taRight    ? text.right() + 1 - width
                      : alignment == taCentre ? text.left() + (text.width() - width) / 2
                                              : text.left();
        if (stars) {
            painter->save();
            painter->setClipRect(text);
            painter->drawText(QPoint(x, baseline + 1), shown);
            painter->restore();
        } else {
            painter->drawText(QPoint(x, baseline), shown);
        }
    }

    // Thin solid grid lines at the right and bottom of every cell.
    painter->setPen(GridLineColour());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    // A book's line between its sell and buy rows, a little past the cell at both ends.
    if (cell.BoundaryAbove || cell.BoundaryBelow) {
        painter->setPen(ColourOf(TableColours::Boundary));
        const int y = cell.BoundaryAbove ? rect.top() : rect.bottom();
        painter->drawLine(rect.left() - 3, y, rect.right() + 1, y);
    }

    if (current) {
        // The focused cell stays visible: a solid frame while the grid has the focus, dotted without.
        const bool focused = view_->hasFocus();
        QPen pen(focused ? option.palette.color(QPalette::Active, QPalette::Highlight) : QColor(0x80, 0x80, 0x80));
        if (!focused) pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
}
