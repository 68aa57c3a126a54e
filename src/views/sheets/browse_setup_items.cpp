/*
 * Exposes the setup's field list as a three-column Qt table model: a visibility check, the caption
 * (bold when fixed) and a fixed check. Every read and edit goes straight to the setup's list, so
 * the model keeps no rows of its own. A drag carries only the source row number under a private
 * MIME type. DropTarget turns Qt's drop position into a destination row and refuses moves between
 * fixed and free entries, and dropMimeData then moves the entry in the setup itself.
 */
#include "views/sheets/browse_setup_items.h"

#include "views/sheets/browse_setup.h"

#include <QFont>
#include <QMimeData>

namespace {

// Drag payloads use only this type, so drops carrying anything else are refused.
const QString kMime = QStringLiteral("application/x-ravo-column-entry");

}  // namespace

TBSFieldsItemModel::TBSFieldsItemModel(TBrowseSetup& setup, QObject* parent)
    : QAbstractTableModel(parent), setup_(setup) {}

// Nothing is cached, so an empty reset is enough to make views ask again for counts and cells
// after the list changed outside the model.
void TBSFieldsItemModel::Reload() {
    beginResetModel();
    endResetModel();
}

// The table is flat: only the invisible root has children, with one row per setup field.
int TBSFieldsItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : setup_.Fields().Count();
}

int TBSFieldsItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TBSFieldsItemModel::data(const QModelIndex& index, int role) const {
    // A row past the list's end gets an empty value, for when a view asks before Reload after the
    // list shrank.
    if (!index.isValid() || index.row() >= setup_.Fields().Count()) return {};
    const TBSField& f = setup_.Fields().At(index.row());
    switch (index.column()) {
    case colVisible:
        if (role == Qt::CheckStateRole) return f.Visible ? Qt::Checked : Qt::Unchecked;
        break;
    case colCaption:
        if (role == Qt::DisplayRole) return f.Caption;
        // A fixed column is marked twice, by the check in the last column and by a bold caption.
        if (role == Qt::FontRole && f.Fixed) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        break;
    case colFixed:
        if (role == Qt::CheckStateRole) return f.Fixed ? Qt::Checked : Qt::Unchecked;
        break;
    default: break;
    }
    return {};
}

QVariant TBSFieldsItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the fixed marks have a title: the other two columns speak for themselves.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return section == colFixed ? FixedTitle : QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TBSFieldsItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    // The check state is compared as an integer, so Qt::PartiallyChecked counts as off; only the
    // two mark columns accept edits.
    const bool on = value.toInt() == Qt::Checked;
    if (index.column() == colVisible)
        setup_.Fields().SetVisible(index.row(), on);
    else if (index.column() == colFixed)
        setup_.Fields().SetFixed(index.row(), on);
    else
        return false;
    return true;
}

Qt::ItemFlags TBSFieldsItemModel::flags(const QModelIndex& index) const {
    // The invalid index is the empty area below the rows; accepting drops there lets a row be
    // dragged past the last one, which DropTarget maps to the last row.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() != colCaption) f |= Qt::ItemIsUserCheckable;
    return f;
}

Qt::DropActions TBSFieldsItemModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList TBSFieldsItemModel::mimeTypes() const { return {kMime}; }

QMimeData* TBSFieldsItemModel::mimeData(const QModelIndexList& indexes) const {
    // Only the first index's row is sent, so one drag moves one entry even if several cells are
    // selected; row 3 travels as the text "3".
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(kMime, QByteArray::number(indexes.first().row()));
    return data;
}

// Example with 5 rows: row 1 dropped between rows 3 and 4 arrives as row 4, and since 4 > 1 the
// target is 3, the slot after row 3 once row 1 is taken out. Row 3 dropped between rows 0 and 1
// arrives as row 1 and stays 1.
int TBSFieldsItemModel::DropTarget(int from, int row, const QModelIndex& parent) const {
    const int count = setup_.Fields().Count();
    if (from < 0 || from >= count) return -1;
    int to = -1;
    if (parent.isValid())
        to = parent.row();  // onto a row
    else if (row >= 0)
        to = row > from ? row - 1 : row;  // between rows: next to the row it was dropped by
    else
        to = count - 1;
    // A drop onto its own place is refused, as is one whose target has a different Fixed mark,
    // which keeps fixed and free columns each in their own group.
    if (to < 0 || to >= count || to == from) return -1;
    return setup_.Fields().At(to).Fixed == setup_.Fields().At(from).Fixed ? to : -1;
}

bool TBSFieldsItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                         const QModelIndex& parent) const {
    return data && data->hasFormat(kMime) && DropTarget(data->data(kMime).toInt(), row, parent) >= 0;
}

bool TBSFieldsItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent) {
    // The same check runs again here, so a drop that canDropMimeData would refuse changes nothing.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const int from = data->data(kMime).toInt();
    setup_.Fields().Move(from, DropTarget(from, row, parent));
    // The list is moved here: the view must not remove the dragged row after the drop.
    return false;
}
