/*
 * Serves a trade table to a table view without copying any rows. The model keeps only the column
 * list and a row count, and each query first moves the table's record pointer to the asked row
 * through MoveTo, then reads that field's text, colour, hint or icon. Cell gathers everything a
 * painted cell needs in one pass, with FillColour choosing the fill first, and data answers the
 * view's roles by calling the same methods. Errors raised by the table while reading are swallowed
 * so painting goes on. Reset must come before SetRowCount, which grows or shrinks the row range
 * only at its end.
 */
#include "views/grid/grid_model.h"

#include "views/controls/drawing.h"
#include "views/images/image_lists.h"

#include <QFont>

// The change sits inside one begin/end reset pair, so attached views drop every index and
// selection before the table and columns are replaced.
void TRavoGridModel::Reset(TTrdTable* table, std::vector<TRavoGridColumn> columns) {
    beginResetModel();
    table_ = table;
    columns_ = std::move(columns);
    rows_ = 0;
    endResetModel();
}

// Negative counts clamp to zero. Growing from 3 to 5 inserts rows 3 to 4, and shrinking from 5 to
// 2 removes rows 2 to 4, so the view's indexes of the kept rows stay valid.
void TRavoGridModel::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // The rows kept may hold other values now; the view repaints only what it shows.
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
}

// Rows are 0-based here and record numbers 1-based, so row 0 sets record 1. A row past the model's
// count or past the table's record count gives false and leaves the table where it was.
bool TRavoGridModel::MoveTo(int row) const {
    if (!table_ || row < 0 || row >= rows_ || row >= table_->GetRecordCount()) return false;
    table_->SetRecNo(row + 1);
    return true;
}

// The default fill is chosen first: SelectedRowColour for a selected row, FixedColumnColour for an
// unselected Fixed column, otherwise NoColour. The table may replace it per field, and the default
// is returned when the column or row is out of range or the table throws.
TColorRef TRavoGridModel::FillColour(int row, int column, bool selected, bool focused) const {
    const TRavoGridColumn* c = ColumnAt(column);
    TColorRef colour = selected ? SelectedRowColour : (c && c->Fixed ? FixedColumnColour : NoColour);
    if (!c || !MoveTo(row)) return colour;
    try {
        return table_->FieldCellColour(c->Field, selected, selected && focused, colour);
    } catch (...) {
        return colour;  // a fill never fails the paint
    }
}

// FillColour runs before the reads below because it also positions the table. The second MoveTo
// repeats the range check, so an out-of-range row returns a cell holding only its alignment and
// default fill.
TRavoGridCell TRavoGridModel::Cell(int row, int column, bool selected, bool focused) const {
    TRavoGridCell cell;
    const TRavoGridColumn* c = ColumnAt(column);
    if (!c) return cell;
    cell.Alignment = c->Alignment;
    const TColorRef fill = FillColour(row, column, selected, focused);  // moves the table to the row
    if (fill != NoColour) cell.Fill = ColourOf(fill);
    if (!MoveTo(row)) return cell;
    try {
        const TTrdField* field = c->Field;
        cell.Text = table_->FieldDisplayText(field);
        cell.OwnerDraw = field && table_->FieldOwnerDraw(field);
        cell.Bold = table_->IsBoldRecord();
        // With -1 as the fallback, only a non-negative index yields an icon from the 16-pixel
        // list.
        const int image = table_->FieldImageIndex(field, -1);
        if (image >= 0) cell.Icon = ListImage(TImageListKind::Images16, image);
    } catch (...) {
        // Drawing never raises: the cell shows what was read.
    }
    return cell;
}

QString TRavoGridModel::Hint(int row, int column) const {
    const TRavoGridColumn* c = ColumnAt(column);
    if (!c || !MoveTo(row)) return QString();
    try {
        return table_->FieldHint(c->Field);
    } catch (...) {
        return QString();
    }
}

// Each role goes through Cell, FillColour or Hint with selected and focused both false, so nothing
// read through data carries the selection colours.
QVariant TRavoGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
    case Qt::DisplayRole: return Cell(index.row(), index.column(), false, false).Text;
    case Qt::ToolTipRole: {
        const QString hint = Hint(index.row(), index.column());
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case Qt::TextAlignmentRole: {
        const TRavoGridColumn* c = ColumnAt(index.column());
        const int a = c ? c->Alignment : 0;
        // Alignment 1 maps to right, 2 to centre and any other value to left, and every value is
        // vertically centred.
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) | (a == 1   ? Qt::AlignRight
                                                                      : a == 2 ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft));
    }
    case Qt::BackgroundRole: {
        const TColorRef fill = FillColour(index.row(), index.column(), false, false);
        return fill == NoColour ? QVariant() : QVariant(ColourOf(fill));
    }
    case Qt::DecorationRole: {
        const QIcon icon = Cell(index.row(), index.column(), false, false).Icon;
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::FontRole: {
        if (!Cell(index.row(), index.column(), false, false).Bold) return QVariant();
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default: return QVariant();
    }
}

// Only horizontal sections inside the column range get the model's titles; every other section
// falls back to the base class. Tooltips appear only while HeaderHints is on and the column's hint
// is not empty.
QVariant TRavoGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const TRavoGridColumn* c = orientation == Qt::Horizontal ? ColumnAt(section) : nullptr;
    if (!c) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return c->Title;
    if (role == Qt::ToolTipRole && HeaderHints && !c->Hint.isEmpty()) return c->Hint;
    return QVariant();
}

Qt::ItemFlags TRavoGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
