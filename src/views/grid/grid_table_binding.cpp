// Keeping a grid in step with its trade table: binding, header updates, updates after a read,
// sort and filter changes, moved and resized columns.

#include "tables/trd_table.h"
#include "views/grid/grid_column_widths.h"
#include "views/grid/grid_header.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"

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
    pendingPosition_ = false;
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
    NotifyCurrent();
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
    const int oldColumn = FocusedColumn();
    const int oldSelected = FirstSelectedRow();
    const bool continuation = partial_;  // the rest of a read whose first page is shown

    const int count = table->GetRecordCount();
    model_->SetRowCount(count);
    partial_ = !table->RowsComplete();
    UpdateBusyCursor();
    viewport()->update();

    if (count == 0) {
        if (currentIndex().isValid())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        else
            NotifyCurrent();
        return;
    }

    int row = -1;
    int column = oldColumn;
    if (pendingPosition_) {
        // A sort or filter change: the row selected before, found again by its version.
        row = table->FindSavedPosition();
        column = keptColumn_;
        // Done once no read follows this one: a read asked for during the last starts right
        // after this update, so the check waits for the event loop.
        if (table->RowsComplete() && !table->Reading())
            QTimer::singleShot(0, this, [this] {
                if (Table() && !Table()->Reading()) pendingPosition_ = false;
            });
        if (row < 0) row = 0;
    } else if (oldCount == 0) {
        row = 0;
        const TTrdField* first = table->Fields().FirstFocused();
        column = first ? std::max(ColumnIndexByName(first->Name), 0) : 0;
    } else if (count > oldCount && !continuation) {
        row = count - 1;  // new rows: the newest has the focus
    } else {
        row = oldSelected >= 0 && oldSelected < count ? oldSelected : 0;
    }
    if (column < 0) column = 0;
    const QModelIndex before = currentIndex();
    FocusCell(row, column);
    // The same row read again: its values may have changed, so the context reads it again.
    if (currentIndex() == before) NotifyCurrent();
}

void TRavoGridView::RunSortChange() {
    TTrdTable* table = Table();
    if (!table) return;
    const int selected = FirstSelectedRow();
    if (selected >= 0)
        table->SavePosition(selected);
    else
        table->SavedVersion = 0;
    keptColumn_ = FocusedColumn();
    SaveSortOrders(table->SortFields);
    pendingPosition_ = true;
    // The rows come on the reader's thread; UpdateFromTable places the focus when they are in.
    table->Refresh(false);
    UpdateBusyCursor();
}
