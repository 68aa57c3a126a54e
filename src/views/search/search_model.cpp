/*
 * Runs a search as a chain of short slices on the main thread. Search resets the state and asks
 * the subclass's Prepare for a row count. RunSlice then compares blocks of rows through SearchRows
 * until about 8 ms have passed, and a zero-interval single-shot timer queues the next slice behind
 * pending events. When every row is done, Finish makes the first hit current, shows it and
 * publishes EventState; Next and Back then cycle through the hits and wrap at the ends.
 * TContextSearchModel searches the selected table window's current field through the table's
 * FindRecords.
 */
#include "views/search/search_model.h"

#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/grid/grid_view.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QTimer>

namespace {

// Rows compared between two looks at the clock, and the time a slice may hold the main thread.
constexpr int kRowsPerCheck = 256;
constexpr qint64 kSliceNs = 8 * 1000 * 1000;

}  // namespace

TBaseSearchModel::TBaseSearchModel() : slicer_(new QTimer(this)) {
    slicer_->setSingleShot(true);
    slicer_->setInterval(0);
    connect(slicer_, &QTimer::timeout, this, &TBaseSearchModel::RunSlice);
}

TBaseSearchModel::~TBaseSearchModel() = default;

void TBaseSearchModel::Search(const QString& text, bool startsWith) {
    // A slice already queued for an earlier search must not run on the new text, and the old hits
    // are dropped.
    slicer_->stop();
    hits_.clear();
    hitIndex_ = -1;
    text_ = text;
    startsWith_ = startsWith;
    nextRow_ = 1;
    // Empty text, or a Prepare that fails, gives -1: no search runs and the state is published, so
    // the step buttons turn off.
    rows_ = text.isEmpty() ? -1 : Prepare();
    searching_ = rows_ >= 0;
    if (!searching_) {
        publisher_.Notify(EventState);
        return;
    }
    RunSlice();
}

void TBaseSearchModel::RunSlice() {
    // Checked at the start of every slice, so a change between slices restarts the search from row
    // 1 with no hits.
    if (RowsChanged()) {
        hits_.clear();
        nextRow_ = 1;
        rows_ = Prepare();
        if (rows_ < 0) {
            searching_ = false;
            publisher_.Notify(EventState);
            return;
        }
    }
    QElapsedTimer clock;
    clock.start();
    const int count = rows_;
    while (nextRow_ <= count) {
        // With 1000 rows the blocks are 1..256, 257..512 and so on. The clock is read only between
        // blocks, so a slice can run past 8 ms by one block.
        const int last = std::min(count, nextRow_ + kRowsPerCheck - 1);
        SearchRows(nextRow_, last, hits_);
        nextRow_ = last + 1;
        if (clock.nsecsElapsed() > kSliceNs) break;
    }
    if (nextRow_ <= count)
        slicer_->start();
    else
        Finish();
}

void TBaseSearchModel::Finish() {
    searching_ = false;
    // The first hit has the lowest row, because each SearchRows call appends its matches in row
    // order.
    hitIndex_ = hits_.empty() ? -1 : 0;
    ShowCurrent();
    publisher_.Notify(EventState);
}

void TBaseSearchModel::ShowCurrent() {
    if (hitIndex_ >= 0 && hitIndex_ < static_cast<int>(hits_.size())) ShowHit(hits_[size_t(hitIndex_)].Row);
}

void TBaseSearchModel::Next() {
    // Stepping is ignored while slices are still running, since the hit list is incomplete.
    if (hits_.empty() || searching_) return;
    // Wraps around: with 3 hits, index 2 goes to 0.
    hitIndex_ = hitIndex_ + 1 >= static_cast<int>(hits_.size()) ? 0 : hitIndex_ + 1;
    ShowCurrent();
    publisher_.Notify(EventState);
}

void TBaseSearchModel::Back() {
    if (hits_.empty() || searching_) return;
    // Wraps the other way: index 0, or no current hit, goes to the last hit.
    hitIndex_ = hitIndex_ <= 0 ? static_cast<int>(hits_.size()) - 1 : hitIndex_ - 1;
    ShowCurrent();
    publisher_.Notify(EventState);
}

TContextSearchModel::TContextSearchModel(std::function<TTableWindow*()> selected) : selected_(std::move(selected)) {}

QString TContextSearchModel::ColumnCaption() const {
    TTableWindow* window = selected_ ? selected_() : nullptr;
    if (!window || !window->Table()) return {};
    const TTrdFields& fields = window->Table()->Fields();
    const int field = window->CurrentColumn;
    return field >= 0 && field < fields.Count() ? fields.Field(field)->Caption : QString();
}

int TContextSearchModel::Prepare() {
    window_ = selected_ ? selected_() : nullptr;
    field_ = window_ ? window_->CurrentColumn : -1;
    // On failure window_ is cleared, so RowsChanged reports a change until a later Prepare
    // succeeds.
    if (!window_ || !window_->Table() || field_ < 0 || field_ >= window_->Table()->Fields().Count()) {
        window_ = nullptr;
        return -1;
    }
    return window_->Table()->GetRecordCount();
}

bool TContextSearchModel::RowsChanged() const {
    // Another window or column chosen, or the table read again to another length.
    TTableWindow* now = selected_ ? selected_() : nullptr;
    return now != window_ || !window_ || window_->CurrentColumn != field_ ||
           window_->Table()->GetRecordCount() != Rows();
}

void TContextSearchModel::SearchRows(int first, int last, std::vector<THit>& hits) {
    if (!window_ || !window_->Table()) return;
    // The table is given the block's row range and reports the matching records with their text
    // and row.
    for (const TFoundRecord& r : window_->Table()->FindRecords(field_, text_, startsWith_, first, last))
        hits.push_back({r.Text, r.Row});
}

void TContextSearchModel::ShowHit(int row) {
    TTableWindow* window = selected_ ? selected_() : nullptr;
    TRavoGridView* grid = TSheets::GridOf(window);
    // Nothing is shown unless the window searched is still the selected one and it has a grid.
    if (!grid || window != window_) return;
    // The grid column is looked up by the field's name, because the grid's column order can differ
    // from the field order; when it is not found, column 0 is used.
    const int column = grid->ColumnIndexByName(window->Table()->Fields().Field(field_)->Name);
    grid->FocusCell(row - 1, std::max(column, 0));
}
