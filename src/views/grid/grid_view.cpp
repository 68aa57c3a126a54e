/*
 * Shows a trade table in a QTableView whose rows come lazily through TRavoGridModel and are
 * painted by TRavoGridDelegate from paintEvent. Header clicks feed the sort orders and filters,
 * and their changes call RunSortChange so the table reads again in the new order. The current cell
 * is passed to the table through NotifyCurrent and TellCurrent and then raised as
 * CurrentCellChanged. Column widths are stored on the fields divided by WidthScale, so they follow
 * the font size, while updating_ and relocating_ mark the view's own header and scroll moves so
 * the handlers do not write those back into the table.
 */
#include "views/grid/grid_view.h"

#include "core/log.h"
#include "tables/trd_table.h"
#include "views/grid/grid_delegate.h"
#include "views/grid/grid_fit.h"
#include "views/grid/grid_fixed_columns.h"
#include "views/grid/grid_header.h"
#include "views/grid/grid_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

TRavoGridView::TRavoGridView(QWidget* parent)
    : QTableView(parent), model_(new TRavoGridModel(this)), header_(new TRavoGridHeader(this)),
      delegate_(new TRavoGridDelegate(model_, this)), busyTimer_(new QTimer(this)) {
    setFrameShape(QFrame::NoFrame);
    setFont(QApplication::font());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    setModel(model_);
    setHorizontalHeader(header_);
    setItemDelegate(delegate_);
    setShowGrid(false);  // the delegate draws thin lines itself, under a book's boundary line
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    // A header click sorts through the table; the view must not select the column.
    disconnect(header_, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(header_, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));

    // Row height from the font so text is never cut; 16 at 96 DPI is the least.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A 13-pixel font height gives rows 16 high (the floor), and a 20-pixel height gives 22.
    const int rowHeight = std::max(16, fontMetrics().height() + 2);
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);

    header_->setSectionsMovable(true);
    header_->setMinimumSectionSize(8);
    header_->setStretchLastSection(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    AttachHeader(header_);
    // A user resize is stored on the field in base-font pixels: at a scale of 1.5, a 120-pixel
    // section stores 80. Resizes made while updating_ is set are not written back. The header
    // height is then recomputed, because wrapped titles may need more lines in a narrower section.
    connect(header_, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column < ColumnCount()) {
            if (TTrdField* field = Column(column).Field; field && !updating_)
                field->Width = qRound(size / WidthScale());
        }
        UpdateHeaderHeight();
        if (fixed_) fixed_->Sync();
    });
    // A user drag first pulls the fixed columns back to the left, then writes the resulting order
    // into the table's fields. The moves ApplyFixedColumns makes run under updating_, so they
    // return here without repeating the work.
    connect(header_, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (updating_) return;
        ApplyFixedColumns();
        WriteColumnOrder();
        if (fixed_) fixed_->Sync();
    });

    // Repaints only the columns whose number or arrow changed; OnAllChanged repaints each column
    // that still has an order.
    sortOrders_.OnColumnChanged = [this](int column) { RepaintHeaderColumn(column); };
    sortOrders_.OnAllChanged = [this] {
        for (int i = 0; i < sortOrders_.Count(); ++i) RepaintHeaderColumn(sortOrders_.Item(i)->Column());
    };
    sortOrders_.OnSortingChanged = [this] { OnSortingChanged(); };
    filters_.OnColumnChanged = [this](int column) { RepaintHeaderColumn(column); };

    fixed_ = new TRavoGridFixedColumns(this);

    // The first row shown is kept by the table, so the view stays on the same rows across reads.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) {
        // relocating_ covers the scroll moves made while UpdateFromTable places rows, and an empty
        // model leaves the table's top row alone.
        if (TTrdTable* table = Table(); table && !relocating_ && model_->rowCount() > 0) table->SetTopRow(top);
    });

    // The hourglass while the table reads: the thread never waits, the cursor says so.
    busyTimer_->setInterval(100);
    connect(busyTimer_, &QTimer::timeout, this, &TRavoGridView::UpdateBusyCursor);
}

// The callbacks capture this, so they are cleared to leave the member lists with nothing that
// points back into the view.
TRavoGridView::~TRavoGridView() {
    sortOrders_.OnColumnChanged = nullptr;
    sortOrders_.OnAllChanged = nullptr;
    sortOrders_.OnSortingChanged = nullptr;
    filters_.OnColumnChanged = nullptr;
}

// A right click only notes the column; SetPopupSort, ClickPopupFilter and ClearPopupFilter act on
// it later.
void TRavoGridView::AttachHeader(TRavoGridHeader* header) {
    connect(header, &TRavoGridHeader::ColumnClicked, this, &TRavoGridView::OnColumnClicked);
    connect(header, &TRavoGridHeader::FilterClicked, this, &TRavoGridView::OnFilterClicked);
    connect(header, &TRavoGridHeader::ColumnRightClicked, this, [this](int column) { popupColumn_ = column; });
}

// If ten digits take 87 pixels the scale is 1.5; in smaller fonts it stays 1, so stored widths are
// never shrunk.
double TRavoGridView::WidthScale() const {
    // Ten digits took 58 pixels in the font the widths were chosen for (8 points at 96 DPI).
    return std::max(1.0, fontMetrics().horizontalAdvance(QStringLiteral("0123456789")) / 58.0);
}

void TRavoGridView::updateGeometries() {
    QTableView::updateGeometries();
    // fixed_ follows every layout change of the table view.
    if (fixed_) fixed_->Sync();
}

int TRavoGridView::ColumnCount() const { return model_->columnCount(); }

const TRavoGridColumn& TRavoGridView::Column(int column) const {
    return model_->Columns().at(static_cast<size_t>(column));
}

// Names compare without regard to case; the first match wins, and -1 is returned when there is
// none.
int TRavoGridView::ColumnIndexByName(const QString& name) const {
    const auto& columns = model_->Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const TRavoGridColumn* TRavoGridView::ColumnByName(const QString& name) const {
    const int i = ColumnIndexByName(name);
    return i >= 0 ? &Column(i) : nullptr;
}

TTrdTable* TRavoGridView::Table() const { return model_->Table(); }

// Orders are added in their stored priority. A name stored twice keeps its first position but
// takes the later direction, because Add returns the existing order.
void TRavoGridView::LoadSortOrders(const std::vector<std::pair<QString, bool>>& sortFields) {
    for (const auto& [name, descending] : sortFields) {
        const int column = ColumnIndexByName(name);
        if (column < 0) continue;  // a stored name without a column
        sortOrders_.Add(column)->SetDescending(descending);
    }
    // Called directly because Add raises no notification of its own.
    if (sortOrders_.OnAllChanged) sortOrders_.OnAllChanged();
}

// Names are written rather than indexes, so the stored sort survives the columns being rebuilt;
// order i becomes entry i.
void TRavoGridView::SaveSortOrders(std::vector<std::pair<QString, bool>>& sortFields) const {
    sortFields.clear();
    for (int i = 0; i < sortOrders_.Count(); ++i) {
        const TRavoGridSortOrder* order = sortOrders_.Item(i);
        sortFields.emplace_back(Column(order->Column()).Name, order->Descending());
    }
}

QRect TRavoGridView::FilterButtonRect(int column) const {
    const QRect r = header_->FilterButtonRect(column);
    // Header coordinates become grid coordinates, and an empty rectangle means the column has no
    // filter button.
    return r.isEmpty() ? QRect() : QRect(header_->mapTo(this, r.topLeft()), r.size());
}

void TRavoGridView::RepaintHeaderColumn(int column) {
    if (column < 0 || column >= header_->count()) return;
    header_->RepaintSection(column);
    // The fixed-columns view has its own header, so while it is shown that header is refreshed as
    // a whole.
    if (fixed_ && fixed_->isVisible()) fixed_->horizontalHeader()->viewport()->update();
}

void TRavoGridView::SetPopupSort(int direction) {
    if (popupColumn_ < 0 || popupColumn_ >= ColumnCount()) return;
    sortOrders_.SetDirection(popupColumn_, direction);
}

void TRavoGridView::ClickPopupFilter() {
    if (popupColumn_ >= 0 && popupColumn_ < ColumnCount()) OnFilterClicked(popupColumn_);
}

void TRavoGridView::OnColumnClicked(int column, Qt::KeyboardModifiers modifiers) {
    if (column < 0 || column >= ColumnCount() || !Column(column).AllowClick) return;
    // Ctrl makes the click add to the present sort, and columns without AllowClick never sort.
    sortOrders_.Toggle(column, (modifiers & Qt::ControlModifier) != 0);
}

// FilterButtonClicked is emitted before any check, so listeners hear every click. The current cell
// moves to the filtered column, keeping its row, before the handler runs. A false return from the
// handler means no read follows. The field is passed as its index in the table's fields.
void TRavoGridView::OnFilterClicked(int column) {
    emit FilterButtonClicked(column);
    TTrdTable* table = Table();
    if (!FilterHandler || !table || column < 0 || column >= ColumnCount()) return;
    TTrdField* field = Column(column).Field;
    if (!field || !field->Filter()) return;
    if (model_->rowCount() > 0) FocusCell(std::max(FocusedRow(), 0), column);
    setFocus();
    if (!FilterHandler(*this, table->Fields().IndexOf(field))) return;
    if (TRavoGridFilter* filter = filters_.FindByColumn(column)) filter->SetActive(field->Filter()->Active());
    RunSortChange();
}

// Empties the column's filter values, sets its header marker inactive and starts a new read.
void TRavoGridView::ClearPopupFilter() {
    TTrdTable* table = Table();
    if (!table || popupColumn_ < 0 || popupColumn_ >= ColumnCount()) return;
    TTrdField* field = Column(popupColumn_).Field;
    if (!field || !field->Filter()) return;
    field->Filter()->Values.clear();
    if (TRavoGridFilter* filter = filters_.FindByColumn(popupColumn_)) filter->SetActive(false);
    RunSortChange();
}

// Returns false without reading when no field has an active filter. Otherwise every field's values
// are emptied in one pass, so only one read follows.
bool TRavoGridView::ClearFilters() {
    TTrdTable* table = Table();
    if (!table || !table->Fields().HasActiveFilter()) return false;
    for (const auto& field : table->Fields())
        if (field->Filter()) field->Filter()->Values.clear();
    for (int column = 0; column < ColumnCount(); ++column)
        if (TRavoGridFilter* filter = filters_.FindByColumn(column)) filter->SetActive(false);
    RunSortChange();
    return true;
}

void TRavoGridView::OnSortingChanged() {
    // The read is started before SortingChanged is emitted.
    RunSortChange();
    emit SortingChanged();
}

// Turning fit on records each column's share of the present widths as WidthRatio, then fits the
// columns to the viewport. Turning it off keeps the present widths and brings the scroll bar back.
void TRavoGridView::SetFitColumns(bool fit) {
    if (fit) {
        std::vector<int> widths;
        std::vector<bool> visible;
        for (int c = 0; c < ColumnCount(); ++c) {
            widths.push_back(header_->sectionSize(c));
            visible.push_back(!header_->isSectionHidden(c));
        }
        const std::vector<double> ratios = FitRatios(widths, visible);
        for (int c = 0; c < ColumnCount(); ++c)
            model_->Columns()[static_cast<size_t>(c)].WidthRatio = ratios[size_t(c)];
        fit_ = true;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ApplyFit();
    } else {
        fit_ = false;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void TRavoGridView::ApplyFit() {
    if (!fit_ || ColumnCount() == 0) return;
    // In the order shown: the first column on screen takes up the rounding.
    std::vector<int> widths, columns;
    std::vector<double> ratios;
    std::vector<bool> visible;
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (c < 0 || c >= ColumnCount()) continue;
        columns.push_back(c);
        widths.push_back(header_->sectionSize(c));
        ratios.push_back(Column(c).WidthRatio);
        visible.push_back(!header_->isSectionHidden(c));
    }
    // Hidden columns keep their size, and fitted widths below zero are clamped to zero.
    const std::vector<int> fitted = FitWidths(widths, ratios, visible, viewport()->width());
    for (size_t i = 0; i < columns.size(); ++i)
        if (visible[i] && fitted[i] != widths[i]) header_->resizeSection(columns[i], std::max(fitted[i], 0));
}

bool TRavoGridView::viewportEvent(QEvent* event) {
    // ApplyFit runs only while fit is on, and only after the base class has handled the resize.
    if (event->type() == QEvent::Resize && fit_) {
        const bool result = QTableView::viewportEvent(event);
        ApplyFit();
        return result;
    }
    return QTableView::viewportEvent(event);
}

void TRavoGridView::UpdateHeaderHeight() {
    const int height = header_->FittingHeight();
    // Returns early when the height is unchanged, so updateGeometries, which also syncs fixed_,
    // does not run on every section resize.
    if (header_->minimumHeight() == height) return;
    header_->setMinimumHeight(height);
    updateGeometries();
}

void TRavoGridView::UpdateBusyCursor() {
    const TTrdTable* table = Table();
    const bool busy = table && table->Reading();
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        viewport()->setCursor(Qt::WaitCursor);
    else
        viewport()->unsetCursor();
}

int TRavoGridView::FocusedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TRavoGridView::FocusedColumn() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

// The lowest top row among the selection ranges, or -1 when nothing is selected.
int TRavoGridView::FirstSelectedRow() const {
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

// Unlike PlaceCurrent, this also scrolls the cell into view; the column is clamped into range.
void TRavoGridView::FocusCell(int row, int column) {
    if (row < 0 || row >= model_->rowCount() || ColumnCount() == 0) return;
    column = std::clamp(column, 0, ColumnCount() - 1);
    const QModelIndex index = model_->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TRavoGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves the grid makes while placing the rows read are told once, when they are placed.
    if (relocating_) return;
    // The user moved: the focus follows new rows only after a jump to the newest row.
    follow_ = keyJump_ && current.isValid() && current.row() == NewestRow();
    // NotifyCurrent writes the row to the table before TellCurrent reports it.
    NotifyCurrent();
}

// Returns -1 for books or an empty grid. Under a descending first sort the newest row is the top
// one, otherwise the bottom one: with 50 rows ascending, that is row 49.
int TRavoGridView::NewestRow() const {
    const TTrdTable* table = Table();
    const int rows = model_->rowCount();
    if (!table || table->IsBook() || rows == 0) return -1;
    const bool descending = !table->SortFields.empty() && table->SortFields.front().second;
    return descending ? 0 : rows - 1;
}

void TRavoGridView::NotifyCurrent() {
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // A failure from the table is logged, and the current cell is still reported.
    try {
        if (TTrdTable* table = Table()) table->SetCurrentRow(row);
    } catch (...) {
        LogCurrentException(QStringLiteral("PagerGridFocusChanged error"));
    }
    TellCurrent();
}

// The row reported is the table's CurrentRow rather than the view's row. The column is sent as the
// field's index in the table, or -1 when no cell is current.
void TRavoGridView::TellCurrent() {
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : -1;
    int fieldIndex = -1;
    try {
        if (TTrdTable* table = Table()) {
            if (current.isValid() && current.column() < ColumnCount())
                fieldIndex = table->Fields().IndexOf(Column(current.column()).Field);
            table->SetCurrentColumn(fieldIndex);
            row = table->CurrentRow;
        }
    } catch (...) {
        LogCurrentException(QStringLiteral("PagerGridFocusChanged error"));
    }
    emit CurrentCellChanged(row, fieldIndex);
}

void TRavoGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The rows menu acts on the cell under the mouse: its row is selected, its column noted.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            popupColumn_ = index.column();
            FocusCell(index.row(), index.column());
        }
        // The event stops here, so the base class never handles a right press.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TRavoGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double click on a cell raises the default action instead of passing to the base
    // class; a double click elsewhere goes to the base class.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        emit DefaultActionRequested();
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TRavoGridView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    // Printable characters typed without Ctrl, Alt or Meta go to the search. Codes below 32 and
    // code 127 are control characters and keep their key meaning.
    if (!command && !text.isEmpty() && text.at(0).unicode() > 31 && text.at(0).unicode() != 127) {
        emit SearchTyped(text);
        event->accept();
        return;
    }
    // Return and Enter raise the same default action as a double click.
    if (!command && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit DefaultActionRequested();
        event->accept();
        return;
    }
    // Ctrl+End (Ctrl+Home under a descending sort) goes to the newest row and stays with it.
    keyJump_ =
        (event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_End || event->key() == Qt::Key_Home);
    // keyJump_ stays set while the base handler runs, so currentChanged can set follow_ for the
    // move it makes.
    QTableView::keyPressEvent(event);
    // Checked again after the move, because currentChanged does not run when the current cell was
    // already the newest row.
    if (keyJump_ && currentIndex().isValid() && currentIndex().row() == NewestRow()) follow_ = true;
    keyJump_ = false;
}

void TRavoGridView::keyboardSearch(const QString&) {
    // Typing opens the table's search instead (SearchTyped).
}

void TRavoGridView::paintEvent(QPaintEvent* event) {
    // The rows are painted here rather than by the table view, whose per-cell style and selection
    // steps cost more than the cells themselves.
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, viewport()->palette().brush(QPalette::Base));
    const int rows = model_->rowCount();
    // rowAt returns -1 below the last row, so an area starting past the rows paints only the
    // background.
    int first = rows > 0 ? rowAt(area.top()) : -1;
    if (first >= 0) {
        int last = rowAt(area.bottom());
        // An area ending past the rows stops at the last row.
        if (last < 0) last = rows - 1;
        const QHeaderView* header = horizontalHeader();
        int firstVisual = header->visualIndexAt(area.left());
        int lastVisual = header->visualIndexAt(area.right());
        // Positions outside the columns widen the range to the first or last visual column.
        if (firstVisual < 0) firstVisual = 0;
        if (lastVisual < 0) lastVisual = header->count() - 1;
        const QModelIndex current = currentIndex();
        const QItemSelectionModel* selection = selectionModel();
        const QFont cellFont = font();
        const QColor text = palette().color(QPalette::Text);
        for (int r = first; r <= last; ++r) {
            const bool selected = selection && selection->isRowSelected(r, rootIndex());
            const int y = rowViewportPosition(r);
            const int height = rowHeight(r);
            // Columns are painted in visual order and hidden ones are skipped; the focused flag is
            // true only for the exact current cell.
            for (int v = firstVisual; v <= lastVisual; ++v) {
                const int c = header->logicalIndex(v);
                if (c < 0 || header->isSectionHidden(c)) continue;
                const QRect cell(columnViewportPosition(c), y, columnWidth(c), height);
                delegate_->PaintCell(painter, cell, r, c, selected, current.row() == r && current.column() == c,
                                     cellFont, text);
            }
        }
    }
    // The lines are drawn after all the cells, so no cell covers them.
    delegate_->PaintLines(*this, painter);
}
