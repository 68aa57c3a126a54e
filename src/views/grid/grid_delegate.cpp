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

Qt::Alignment HorizontalOf(int alignment) {
    return alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

}  // namespace

TRavoGridDelegate::TRavoGridDelegate(TRavoGridModel* model, QTableView* view)
    : QStyledItemDelegate(view), model_(model), view_(view) {}

QSize TRavoGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)index;
    return QSize(50, std::max(16, option.fontMetrics.height() + 2));
}

void TRavoGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect rect = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool current = view_->currentIndex() == index;
    const TRavoGridCell cell = model_->Cell(index.row(), index.column(), selected, current);

    painter->save();
    if (cell.Fill.isValid()) painter->fillRect(rect, cell.Fill);

    QRect text = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (!cell.Icon.isNull()) {
        const QRect icon(rect.left() + 2, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize);
        cell.Icon.paint(painter, icon);
        text.setLeft(icon.right() + 1 + kTextMargin);
    }
    if (!cell.Text.isEmpty()) {
        QFont font = option.font;
        if (cell.Bold) font.setBold(true);
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics fm(font);
        if (fm.horizontalAdvance(cell.Text) <= text.width()) {
            painter->drawText(text, int(HorizontalOf(cell.Alignment) | Qt::AlignVCenter), cell.Text);
        } else if (cell.OwnerDraw) {
            painter->drawText(text.adjusted(0, 1, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter), kNoRoom);
        } else {
            painter->drawText(text, int(HorizontalOf(cell.Alignment) | Qt::AlignVCenter),
                              fm.elidedText(cell.Text, Qt::ElideRight, text.width()));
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
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
