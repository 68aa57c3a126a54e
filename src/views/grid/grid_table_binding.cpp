// Keeping a grid in step with its trade table: binding, header updates, updates after a read,
// sort and filter changes, moved and resized columns.

#include "tables/trd_table.h"
#include "views/grid/grid_column_widths.h"
#include "views/grid/grid_header.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"

#include <QScrollBar>
#include <QTimer>

void TRavoGridView::BindTable(TTrdTable* table) {
    updating_ = true;
    sortOrders_.Clear();
    filters_.Clear();
    std::vector<TRavoGridColumn> columns;
    const bool book = table && table->IsBook();
    if (table) {
        for (const auto& f : table->Fields()) {
            TRavoGridColumn c;
            c.Name = f->Name;
            c.Field = f.get();
            c.Title = f->Title();
            c.Hint = f->Hint;
            c.Alignment = f->Alignment;
            c.AllowClick = !book && !f->Has(foNoSort);
            c.Draggable = !book;
            c.Fixed = f->Has(foFixed);
            columns.push_back(std::move(c));
        }
    }
    model_->HeaderHints = !book;
    model_->Reset(table, std::move(columns));
    partial_ = false;
    revealCurrent_ = false;
    follow_ = false;
    for (int c = 0; c < ColumnCount(); ++c) {
        const TTrdField* field = Column(c).Field;
        if (header_->visualIndex(c) != c) header_->moveSection(header_->visualIndex(c), c);
        header_->resizeSection(c, qRound(field->Width * WidthScale()));
        header_->setSectionHidden(c, !field->Has(foVisible));
        if (field->Has(foValueFilter) || field->Has(foTypedFilter))
            filters_.Add(c)->SetActive(field->Filter() && field->Filter()->Active());
    }
    if (table) LoadSortOrders(table->SortFields);
    ApplyBookHeader();
    ApplyFixedColumns();
    ApplyColumnWidths(*this);
    updating_ = false;
    UpdateHeaderHeight();
    busy_ = false;
    viewport()->unsetCursor();
    if (table)
        busyTimer_->start();
    else
        busyTimer_->stop();
    UpdateBusyCursor();
    if (table && table->GetRecordCount() != model_->rowCount()) UpdateFromTable();
    header_->viewport()->update();
}

void TRavoGridView::ApplyBookHeader() {
    const TTrdTable* table = Table();
    const bool book = table && table->IsBook();
    header_->setSectionsMovable(!book);
    header_->setMouseTracking(true);
    model_->HeaderHints = !book;
}

void TRavoGridView::ApplyFixedColumns() {
    // Fixed columns keep the leftmost places, in their present order.
    const bool was = updating_;
    updating_ = true;
    int place = 0;
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (c < 0 || c >= ColumnCount() || !Column(c).Fixed) continue;
        if (v != place) header_->moveSection(v, place);
        ++place;
    }
    updating_ = was;
}

void TRavoGridView::WriteColumnOrder() {
    TTrdTable* table = Table();
    if (!table) return;
    TTrdFields& fields = table->Fields();
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (c < 0 || c >= ColumnCount()) continue;
        const int from = fields.IndexOf(Column(c).Field);
        if (from >= 0 && from != v) fields.Move(from, v);
    }
    // The table's current column is a field index: it follows the field.
    TellCurrent();
}

void TRavoGridView::UpdateHeader() {
    TTrdTable* table = Table();
    if (!table) return;
    updating_ = true;
    const TTrdFields& fields = table->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const TTrdField* field = fields.Field(i);
        const int c = ColumnIndexByName(field->Name);
        if (c < 0) continue;
        if (i < header_->count() && header_->visualIndex(c) != i) header_->moveSection(header_->visualIndex(c), i);
        header_->setSectionHidden(c, !field->Has(foVisible));
        model_->Columns()[static_cast<size_t>(c)].Fixed = field->Has(foFixed);
    }
    ApplyFixedColumns();
    sortOrders_.Clear();
    LoadSortOrders(table->SortFields);
    ApplyBookHeader();
    updating_ = false;
    UpdateHeaderHeight();
    if (fit_) ApplyFit();
    viewport()->update();
}

void TRavoGridView::UpdateFromTable() {
    TTrdTable* table = Table();
    if (!table) return;
    const int oldCount = model_->rowCount();
    const bool continuation = partial_;  // the rest of a read whose first page is shown
    int column = FocusedColumn();

    // The table has moved its current and first shown rows with their rows; the view follows.
    relocating_ = true;
    const bool autoScrolled = hasAutoScroll();
    setAutoScroll(false);
    const int count = table->GetRecordCount();
    model_->SetRowCount(count);
    partial_ = !table->RowsComplete();
    UpdateBusyCursor();
    updateGeometries();  // the scroll range of the new count
    viewport()->update();

    int row = table->CurrentRow < count ? table->CurrentRow : -1;
    int top = table->TopRow < count ? table->TopRow : -1;
    bool reveal = false;
    if (count == 0) {
        row = top = -1;
    } else if (revealCurrent_) {
        // A sort or filter change: the row chosen before, where the new order puts it.
        column = keptColumn_;
        reveal = row >= 0;
        if (!partial_) {
            if (row < 0) row = 0;
            // Done once no read follows this one: a read asked for during the last starts right
            // after this update, so the check waits for the event loop.
            if (!table->Reading())
                QTimer::singleShot(0, this, [this] {
                    if (Table() && !Table()->Reading()) revealCurrent_ = false;
                });
        }
    } else if (oldCount == 0 && row < 0) {
        // The first rows: the first row and the column the table names.
        row = 0;
        top = -1;
        const TTrdField* first = table->Fields().FirstFocused();
        column = first ? std::max(ColumnIndexByName(first->Name), 0) : 0;
        follow_ = row == NewestRow();
    } else if (follow_ && !continuation && NewestRow() >= 0) {
        row = NewestRow();
        reveal = true;
    } else if (row < 0 && !partial_) {
        row = 0;
    }
    if (column < 0) column = 0;

    if (top >= 0 && !reveal) verticalScrollBar()->setValue(top);
    if (row >= 0) {
        table->SetCurrentRow(row);
        PlaceCurrent(row, column);
        if (reveal) {
            executeDelayedItemsLayout();
            scrollTo(model_->index(row, std::clamp(column, 0, std::max(ColumnCount() - 1, 0))));
            // A big change of the row count may still be laid out after this, within the old
            // count's range: the row is brought into view again once it is.
            QTimer::singleShot(0, this, [this] {
                if (currentIndex().isValid()) scrollTo(currentIndex());
            });
        }
    } else if (currentIndex().isValid()) {
        // The row chosen is not among the first rows read: no row is current until it comes.
        selectionModel()->clear();
    }
    setAutoScroll(autoScrolled);
    relocating_ = false;
    if (count > 0) table->SetTopRow(verticalScrollBar()->value());
    // Told every time: the row's values may have changed even where it stayed.
    TellCurrent();
}

void TRavoGridView::PlaceCurrent(int row, int column) {
    if (row < 0 || row >= model_->rowCount() || ColumnCount() == 0) return;
    column = std::clamp(column, 0, ColumnCount() - 1);
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TRavoGridView::RunSortChange() {
    TTrdTable* table = Table();
    if (!table) return;
    keptColumn_ = FocusedColumn();
    SaveSortOrders(table->SortFields);
    revealCurrent_ = true;
    follow_ = false;
    // The rows come on the reader's thread; the table finds the current row again by its key and
    // UpdateFromTable shows it.
    table->Refresh(false);
    UpdateBusyCursor();
}
