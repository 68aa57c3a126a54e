#pragma once

// The grid of a table window: a virtual view over its trade table. It holds no rows, only their
// count; each painted cell is asked of the table. The user's sort orders and column filters are
// handed to the table, which re-reads its rows; the grid never sorts or filters itself.

#include "views/grid/grid_column.h"
#include "views/grid/grid_filters.h"
#include "views/grid/grid_sort_orders.h"

#include <QTableView>

#include <functional>
#include <utility>
#include <vector>

class QTimer;
class TRavoGridDelegate;
class TRavoGridFixedColumns;
class TRavoGridHeader;
class TRavoGridModel;
class TTrdTable;

class TRavoGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr uint32_t SelectedRowColour = 0xF2E4D7;
    static constexpr uint32_t FixedColumnColour = 0xF0F0F0;

    explicit TRavoGridView(QWidget* parent = nullptr);
    ~TRavoGridView() override;

    // Columns, sort orders and filters.
    int ColumnCount() const;
    const TRavoGridColumn& Column(int column) const;
    // The first column whose name equals the text ignoring case; nullptr when there is none.
    const TRavoGridColumn* ColumnByName(const QString& name) const;
    int ColumnIndexByName(const QString& name) const;
    TRavoGridSortOrders& SortOrders() { return sortOrders_; }
    const TRavoGridSortOrders& SortOrders() const { return sortOrders_; }
    TRavoGridFilters& Filters() { return filters_; }
    const TRavoGridFilters& Filters() const { return filters_; }
    // From (column name, descending) pairs; names without a column are skipped.
    void LoadSortOrders(const std::vector<std::pair<QString, bool>>& sortFields);
    void SaveSortOrders(std::vector<std::pair<QString, bool>>& sortFields) const;
    // A column's filter button in grid coordinates; empty when the column has no filter.
    QRect FilterButtonRect(int column) const;
    TRavoGridHeader* Header() const { return header_; }
    // Field widths are pixels for the narrow font the columns were laid out with; a wider font
    // widens every column by this much so that its values still fit (never below 1).
    double WidthScale() const;

    // The header menu acts on the column last clicked with the right button.
    int PopupColumn() const { return popupColumn_; }
    void SetPopupColumn(int column) { popupColumn_ = column; }
    // 0 no sort, 1 ascending, 2 descending.
    void SetPopupSort(int direction);
    void ClickPopupFilter();
    // Clears the field filter of the popup column and re-reads the table.
    void ClearPopupFilter();
    // Clears every column filter and re-reads the table; false when none was active.
    bool ClearFilters();

    // Columns share the width by the ratios taken when switched on, on every resize.
    void SetFitColumns(bool fit);
    bool FitColumns() const { return fit_; }

    // The table the grid shows: its columns, filters and sort orders; its rows on UpdateFromTable.
    void BindTable(TTrdTable* table);
    TTrdTable* Table() const;
    // After the table's OnRefreshed: the row count, then the focus and selection. The row the user
    // chose stays chosen (the table keeps it by its key) and the view stays on the rows it showed;
    // it moves to new rows only while the user is on the newest row, having gone there.
    void UpdateFromTable();
    // The focus goes with the newest row as rows arrive.
    bool FollowsNewest() const { return follow_; }
    // The row new rows arrive next to in the table's order (the last, or the first under a
    // descending sort); -1 for a book or without rows.
    int NewestRow() const;
    // After the table's columns changed: order, visibility, fixed columns and sort markers.
    void UpdateHeader();
    // The row and column the focus is on; -1 for none.
    int FocusedRow() const;
    int FocusedColumn() const;
    // Puts the focus on a cell, selecting its row.
    void FocusCell(int row, int column);
    int FirstSelectedRow() const;

    // The filter dialogs of a field: true when the user changed the filter.
    std::function<bool(TRavoGridView&, int fieldIndex)> FilterHandler;

    // Takes a header's clicks as the grid's own (the fixed columns' header).
    void AttachHeader(TRavoGridHeader* header);
    // The view that keeps the fixed columns at the left while the grid scrolls.
    TRavoGridFixedColumns* FixedColumns() const { return fixed_; }

    // The model (for the window side and tests).
    TRavoGridModel* GridModel() const { return model_; }

signals:
    // The sort orders changed (the table is being read again).
    void SortingChanged();
    void FilterButtonClicked(int column);
    // The focus moved, or the focused row was read again; fieldIndex is the column's field in
    // the table's fields.
    void CurrentCellChanged(int row, int fieldIndex);
    void DefaultActionRequested();
    void SearchTyped(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void OnFilterClicked(int column);
    void OnColumnClicked(int column, Qt::KeyboardModifiers modifiers);
    void OnSortingChanged();
    void RunSortChange();
    void NotifyCurrent();
    void TellCurrent();
    void PlaceCurrent(int row, int column);
    void ApplyFit();
    void ApplyFixedColumns();
    void ApplyBookHeader();
    void WriteColumnOrder();
    void UpdateHeaderHeight();
    void UpdateBusyCursor();
    void RepaintHeaderColumn(int column);

    TRavoGridModel* model_;
    TRavoGridHeader* header_;
    TRavoGridDelegate* delegate_;
    QTimer* busyTimer_;
    TRavoGridFixedColumns* fixed_ = nullptr;
    TRavoGridSortOrders sortOrders_;
    TRavoGridFilters filters_;
    int popupColumn_ = -1;
    bool fit_ = false;
    bool updating_ = false;  // columns placed by the grid, not moved by the user
    bool busy_ = false;
    // A sort or filter change shows the current row where the new order puts it.
    bool revealCurrent_ = false;
    int keptColumn_ = -1;
    // The grid moves the focus and the scroll position itself: not the user's moves.
    bool relocating_ = false;
    bool follow_ = false;
    bool keyJump_ = false;
    // The rows last shown were a first page: the rest of the same read is not "new rows".
    bool partial_ = false;
};
