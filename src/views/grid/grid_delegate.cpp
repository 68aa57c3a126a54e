/*
 * Paints a grid's cells from the model's Cell answer, and in PaintLines draws the lines and focus
 * frame over them once the cells are done. Regular and bold metrics and two hashes of prepared
 * texts are kept between paints, and all are rebuilt when a different font arrives. Metrics must
 * run before Prepared, because Prepared lays text out in the fonts that Metrics stores.
 */
#include "views/grid/grid_delegate.h"

#include "views/controls/drawing.h"
#include "views/grid/grid_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QtMath>

namespace {

// What a number column shows when its text does not fit: never a cut number.
const QString kNoRoom = QStringLiteral("******************");
constexpr int kTextMargin = 3;
constexpr int kIconSize = 16;
constexpr qsizetype kPreparedTexts = 4096;  // about three screens of texts per weight, then start again

}  // namespace

TRavoGridDelegate::TRavoGridDelegate(TRavoGridModel* model, QTableView* view)
    : QStyledItemDelegate(view), model_(model), view_(view) {}

QSize TRavoGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)index;
    // The index is ignored: each row is the font height plus 2, at least 16, so a 13-pixel font
    // gives 16 and an 18-pixel font gives 20; the width is always 50.
    return QSize(50, std::max(16, option.fontMetrics.height() + 2));
}

const QFontMetrics& TRavoGridDelegate::Metrics(const QFont& font, bool bold) const {
    // On the first call or a new font, both metrics are rebuilt and both text caches emptied,
    // since texts prepared in the old font would paint at the wrong size.
    if (!regularMetrics_ || regular_ != font) {
        regular_ = font;
        bold_ = font;
        bold_.setBold(true);
        regularMetrics_.emplace(regular_);
        boldMetrics_.emplace(bold_);
        regularTexts_.clear();
        boldTexts_.clear();
    }
    return bold ? *boldMetrics_ : *regularMetrics_;
}

const QStaticText& TRavoGridDelegate::Prepared(const QString& text, bool bold) const {
    QHash<QString, QStaticText>& texts = bold ? boldTexts_ : regularTexts_;
    auto it = texts.constFind(text);
    if (it != texts.constEnd()) return *it;
    // At 4096 entries the hash is emptied whole rather than pruned, so a returned reference is
    // held only until the next call.
    if (texts.size() >= kPreparedTexts) texts.clear();
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.prepare(QTransform(), bold ? bold_ : regular_);
    return *texts.insert(text, prepared);
}

void TRavoGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Selection comes from the option's state; current is checked against the grid's own current
    // index.
    PaintCell(*painter, option.rect, index.row(), index.column(), (option.state & QStyle::State_Selected) != 0,
              view_->currentIndex() == index, option.font, option.palette.color(QPalette::Text));
}

void TRavoGridDelegate::PaintCell(QPainter& p, const QRect& rect, int row, int column, bool selected, bool current,
                                  const QFont& font, const QColor& textColour) const {
    QPainter* painter = &p;
    const TRavoGridCell cell = model_->Cell(row, column, selected, current);

    // An invalid fill leaves the background as the view painted it.
    if (cell.Fill.isValid()) painter->fillRect(rect, cell.Fill);

    QRect text = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (!cell.Icon.isNull()) {
        // The 16 by 16 icon sits 2 pixels in and is centred in height: for a cell starting at x 0
        // it covers 2 to 17, and the text starts at 21.
        const QRect icon(rect.left() + 2, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize);
        cell.Icon.paint(painter, icon);
        text.setLeft(icon.right() + 1 + kTextMargin);
    }
    if (!cell.Text.isEmpty() && text.width() > 0) {
        // One line placed by hand: no layout per cell, so a screen of cells paints quickly.
        const QFontMetrics& fm = Metrics(font, cell.Bold);
        painter->setFont(cell.Bold ? bold_ : regular_);
        painter->setPen(textColour);
        const int top = rect.top() + (rect.height() - fm.height()) / 2;
        const QStaticText* shown = &Prepared(cell.Text, cell.Bold);
        int width = qCeil(shown->size().width());
        int alignment = cell.Alignment;
        // When the text is too wide, OwnerDraw cells show stars instead, and other cells are
        // elided and measured again so that alignment uses the shorter width.
        const bool stars = width > text.width() && cell.OwnerDraw;
        if (stars) {
            // A number never shows cut: stars from the left edge, one pixel down.
            shown = &Prepared(kNoRoom, cell.Bold);
            alignment = taLeft;
        } else if (width > text.width()) {
            shown = &Prepared(fm.elidedText(cell.Text, Qt::ElideRight, text.width()), cell.Bold);
            width = qCeil(shown->size().width());
        }
        // Example: a text area from 3 to 96 (width 94) and a text 40 wide give x 57 when
        // right-aligned, 30 when centred and 3 when left-aligned.
        const int x = alignment == taRight    ? text.right() + 1 - width
                      : alignment == taCentre ? text.left() + (text.width() - width) / 2
                                              : text.left();
        if (stars) {
            // The stars are clipped to the text area, and save and restore keep that clip from
            // reaching the next cell.
            painter->save();
            painter->setClipRect(text);
            painter->drawStaticText(QPoint(x, top + 1), *shown);
            painter->restore();
        } else {
            painter->drawStaticText(QPoint(x, top), *shown);
        }
    }
}

void TRavoGridDelegate::PaintLines(QTableView& view, QPainter& painter) const {
    const QRect area = view.viewport()->rect();
    const int rows = model_->rowCount();
    const int first = view.rowAt(area.top());
    if (first < 0 || rows == 0) return;
    int last = view.rowAt(area.bottom());
    // A bottom edge below the last row finds no row, so the last row closes the range.
    if (last < 0) last = rows - 1;
    const QHeaderView* header = view.horizontalHeader();
    int right = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) right = std::max(right, view.columnViewportPosition(c) + view.columnWidth(c));
    // Lines stop at the right edge of the rightmost visible column, and never past the viewport.
    right = std::min(right, area.width());
    const int top = view.rowViewportPosition(first);
    const int bottom = view.rowViewportPosition(last) + view.rowHeight(last);

    painter.setPen(GridLineColour());
    for (int r = first; r <= last; ++r) {
        const int y = view.rowViewportPosition(r) + view.rowHeight(r) - 1;
        painter.drawLine(0, y, right - 1, y);
    }
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const int x = view.columnViewportPosition(c) + view.columnWidth(c) - 1;
        if (x >= 0 && x < area.width()) painter.drawLine(x, top, x, bottom - 1);
    }

    // A book's grey line between its sell and buy rows.
    if (const TTrdTable* table = model_->Table(); table && table->IsBook() && table->BoundaryRow > 0) {
        // This runs only for a book whose BoundaryRow is above 0. The table's checks take the row
        // as r + 1, and the line goes on the row's top or bottom pixel.
        painter.setPen(ColourOf(TableColours::Boundary));
        for (int r = first; r <= last; ++r) {
            const int y = view.rowViewportPosition(r);
            if (table->DrawsBoundaryAbove(r + 1)) painter.drawLine(0, y, right - 1, y);
            if (table->DrawsBoundaryBelow(r + 1))
                painter.drawLine(0, y + view.rowHeight(r) - 1, right - 1, y + view.rowHeight(r) - 1);
        }
    }

    // The focused cell stays visible: a solid frame while the grid has the focus, dotted without.
    const QModelIndex current = view_->currentIndex();
    // The current index is the grid's, so another view of the model, such as the fixed columns,
    // frames it too when it shows that column.
    if (current.isValid() && !view.isColumnHidden(current.column())) {
        const QRect cell = view.visualRect(current);
        if (cell.intersects(area)) {
            const bool focused = view_->hasFocus();
            QPen pen(focused ? view.palette().color(QPalette::Active, QPalette::Highlight) : QColor(0x80, 0x80, 0x80));
            if (!focused) pen.setStyle(Qt::DotLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Taking one pixel off the right and bottom keeps the 1-pixel pen inside the cell.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
}
