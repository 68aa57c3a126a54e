/*
 * Overlays the grid's fixed columns on the grid's left edge while the grid is scrolled to the
 * right. It shares the grid's model, selection model and delegate, and scrolls vertically with the
 * grid in both directions. Sync runs on each horizontal scroll; it copies column order, visibility
 * and widths from the grid's header, then shows or hides this view.
 */
#include "views/grid/grid_fixed_columns.h"

#include "views/grid/grid_delegate.h"
#include "views/grid/grid_header.h"
#include "views/grid/grid_view.h"

#include <QPainter>
#include <QScrollBar>

TRavoGridFixedColumns::TRavoGridFixedColumns(TRavoGridView* grid) : QTableView(grid), grid_(grid) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // This view takes no focus; focus goes to the grid, so keys and the solid focus frame stay
    // there.
    setFocusProxy(grid);
    setModel(grid->model());
    setSelectionModel(grid->selectionModel());
    setItemDelegate(grid->itemDelegate());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(grid->verticalScrollMode());
    setPalette(grid->palette());
    setFont(grid->font());
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(grid->verticalHeader()->minimumSectionSize());
    verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());

    // Its header is a grid header parented to the grid, so it paints the same captions, markers
    // and filter buttons; it is also passed to the grid's AttachHeader.
    auto* header = new TRavoGridHeader(grid);
    setHorizontalHeader(header);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    grid->AttachHeader(header);
    // A fixed column resized here is resized in the grid.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Hiding a column that is not fixed reports it here as resized to nothing.
        if (size > 0 && grid_->Header()->sectionSize(column) != size) grid_->Header()->resizeSection(column, size);
    });

    connect(this, &QAbstractItemView::doubleClicked, grid, &TRavoGridView::DefaultActionRequested);
    // The rows scroll together.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // Scroll bars signal only on a change of value, so this pair of connections does not loop.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Sync(); });
    // Hidden until Sync finds the overlay needed.
    hide();
}

void TRavoGridFixedColumns::Sync() {
    QHeaderView* source = grid_->Header();
    QHeaderView* own = horizontalHeader();
    int width = 0;
    // Walks the grid's header in visual order and moves each column to the same visual place here.
    for (int v = 0; v < source->count(); ++v) {
        const int c = source->logicalIndex(v);
        if (c < 0 || c >= grid_->ColumnCount()) continue;
        if (own->visualIndex(c) != v) own->moveSection(own->visualIndex(c), v);
        // Only fixed columns that the grid shows appear here, and width sums them; fixed columns
        // of 80 and 60 give 140.
        const bool shown = grid_->Column(c).Fixed && !source->isSectionHidden(c);
        own->setSectionHidden(c, !shown);
        if (!shown) continue;
        if (own->sectionSize(c) != source->sectionSize(c)) own->resizeSection(c, source->sectionSize(c));
        width += source->sectionSize(c);
    }
    // Needed only while the grid is scrolled: unscrolled, the grid's own columns are in place.
    const bool needed = width > 0 && grid_->horizontalScrollBar()->value() > 0 && width < grid_->viewport()->width();
    // Example: 140 pixels of fixed columns show only while the grid is scrolled past 0 and its
    // viewport is wider than 140.
    if (!needed) {
        hide();
        return;
    }
    own->setFixedHeight(source->height());
    const QPoint origin = source->mapTo(grid_, QPoint(0, 0));
    // The view sits at the grid header's origin, as tall as header plus viewport. The scroll value
    // is copied because the connection reports only later changes.
    setGeometry(origin.x(), origin.y(), width, source->height() + grid_->viewport()->height());
    verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
    show();
    // Raised so it lies above the grid's own viewport.
    raise();
}

void TRavoGridFixedColumns::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    // The lines are drawn by the grid's delegate, which this cast requires to be a
    // TRavoGridDelegate.
    static_cast<TRavoGridDelegate*>(grid_->itemDelegate())->PaintLines(*this, painter);
}
