#pragma once

// The grid's model: it holds no rows, only a count. For each cell the view paints it moves the
// trade table to the row and asks it for the text, hint, fill, icon, weight and book line.

#include "tables/trd_table.h"
#include "views/grid/grid_column.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>

#include <vector>

// What one cell shows.
struct TRavoGridCell {
    QString Text;
    QColor Fill;  // invalid: the grid's background
    QIcon Icon;
    bool Bold = false;
    bool OwnerDraw = false;  // numbers and dates: stars when the text does not fit
    int Alignment = 0;       // 0 left, 1 right, 2 centre
};

class TRavoGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // "No colour": the table leaves the grid's background.
    static constexpr TColorRef NoColour = 0x1FFFFFFF;
    static constexpr TColorRef SelectedRowColour = 0xF2E4D7;
    static constexpr TColorRef FixedColumnColour = 0xF0F0F0;

    explicit TRavoGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    TTrdTable* Table() const { return table_; }
    // A new table and its columns; no rows until SetRowCount.
    void Reset(TTrdTable* table, std::vector<TRavoGridColumn> columns);
    std::vector<TRavoGridColumn>& Columns() { return columns_; }
    const std::vector<TRavoGridColumn>& Columns() const { return columns_; }
    // Rows appear or go at the end; the rows kept are painted again.
    void SetRowCount(int rows);

    // The cell as painted: selected is the row's state, focused the focused cell of that row.
    TRavoGridCell Cell(int row, int column, bool selected, bool focused) const;
    // The fill of a cell, in the table's colour values (NoColour for none).
    TColorRef FillColour(int row, int column, bool selected, bool focused) const;
    QString Hint(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Headers of a book show no hints.
    bool HeaderHints = true;

private:
    TRavoGridColumn const* ColumnAt(int column) const {
        return column >= 0 && column < static_cast<int>(columns_.size()) ? &columns_[static_cast<size_t>(column)]
                                                                         : nullptr;
    }
    bool MoveTo(int row) const;

    TTrdTable* table_ = nullptr;
    std::vector<TRavoGridColumn> columns_;
    int rows_ = 0;
};
