/*
 * Searches one column of a grid view's model by the text its cells display, for the slicing search
 * in the base model. Prepare fixes the column once per run and returns the model's row count.
 * SearchRows then compares the rows, which the base numbers from 1, against the model's rows,
 * which are numbered from 0. ShowHit focuses the matching cell. RowsChanged makes the base start
 * again when the row count differs from the one Prepare returned, or when the grid is gone.
 */
#include "views/search/grid_search_model.h"

#include "core/log.h"
#include "core/message_service.h"
#include "views/grid/grid_model.h"
#include "views/grid/grid_view.h"

#include <QHeaderView>

namespace {

// Drops plain spaces, no-break spaces and narrow no-break spaces, so a number shown with thousands
// separators compares as its bare digits.
QString WithoutBlanks(QString text) {
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    text.remove(QChar(0x202F));
    return text;
}

}  // namespace

TGridSearchModel::TGridSearchModel(TRavoGridView* grid) : grid_(grid) {}

TRavoGridView* TGridSearchModel::Grid() const { return grid_; }

int TGridSearchModel::SearchColumn() const {
    // A set column wins. With no grid and no set column the result stays -1. Otherwise the focused
    // column is used, and column 0 when that is negative.
    if (column_ >= 0 || !grid_) return column_;
    return std::max(grid_->FocusedColumn(), 0);
}

QString TGridSearchModel::ColumnCaption() const {
    const int column = SearchColumn();
    if (!grid_ || column < 0 || column >= grid_->GridModel()->columnCount()) return {};
    return grid_->GridModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int TGridSearchModel::Prepare() {
    if (!grid_) return -1;
    // Kept for the whole run, so SearchRows and ShowHit use this column even if the grid's focus
    // moves during the search.
    searched_ = SearchColumn();
    if (searched_ < 0 || searched_ >= grid_->GridModel()->columnCount()) {
        const QString text =
            QStringLiteral("TGridSearchModel.SearchByGrid no column with index=") + QString::number(searched_);
        Log(text);
        ShowError(text);
        return -1;
    }
    return grid_->GridModel()->rowCount();
}

// A destroyed grid nulls the QPointer and counts as a change, so the base calls Prepare again,
// gets -1 and ends the search.
bool TGridSearchModel::RowsChanged() const { return !grid_ || grid_->GridModel()->rowCount() != Rows(); }

void TGridSearchModel::SearchRows(int first, int last, std::vector<THit>& hits) {
    if (!grid_) return;
    const TRavoGridModel* model = grid_->GridModel();
    const auto hit = [this](const QString& cell) {
        return startsWith_ ? cell.startsWith(text_, Qt::CaseInsensitive) : cell.contains(text_, Qt::CaseInsensitive);
    };
    for (int row = first; row <= last; ++row) {
        const QString cell = model->data(model->index(row - 1, searched_), Qt::DisplayRole).toString();
        // A cell yields at most one hit. With "110" the cell "1 100" fails as shown but matches as
        // "1100", and the hit keeps the shown text.
        if (hit(cell) || hit(WithoutBlanks(cell))) hits.push_back({cell, row});
    }
}

void TGridSearchModel::ShowHit(int row) {
    if (grid_) grid_->FocusCell(row - 1, searched_);
}
