/*
 * Adapts one packet's records to a Qt table model. The columns are fixed at construction from the
 * packet's grid column names, and each cell is worked out on request by moving the records to its
 * row and formatting the field. Column 0 carries only a check box bound to the packet's checked
 * state, and the status column reads the packet's per-row status rather than a field. rows_ is a
 * snapshot of the record count that only Refresh moves, so views learn of added lines as
 * insertions. The helpers in the anonymous namespace classify parameter types, turn fields into
 * whole numbers and resolve enumerated captions.
 */
#include "shell/packet_grid_model.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "packets/packet.h"
#include "shell/dialog_runs.h"
#include "tables/param_set.h"
#include "views/controls/drawing.h"

#include <QColor>

#include <cmath>

namespace {

// The status cell text comes from the packet's row status, not from this field. The answer column
// is appended last, and only when the records carry it.
const QString kStatus = QStringLiteral("TRANSTATUS");
const QString kAnswer = QStringLiteral("TEXT");

// The cell colours of the statuses and sides (0x00BBGGRR).
constexpr uint32_t kEnteredColour = 10418944;
constexpr uint32_t kFailedColour = 338943;

// Numeric columns are right-aligned, get grouped amount text and have no cell tooltip. The check
// ignores case and surrounding blanks, and a column without a transaction parameter is never
// numeric.
bool IsNumericKind(const TMDFieldItem* param) {
    if (!param) return false;
    const QString type = param->type.trimmed().toUpper();
    return type == QLatin1String("INTEGER") || type == QLatin1String("PRICE") || type == QLatin1String("FLOAT") ||
           type == QLatin1String("FIXED");
}

// Gives the whole value of a field whatever its storage. Floating values round to nearest with
// halves away from zero, so 12.5 gives 13. Other types parse their display text, which yields 0
// when the text is not a number.
qint64 WholeOf(const TMemField& field) {
    switch (field.DataType()) {
    case mftInteger: return field.AsInteger();
    case mftInt64: return field.AsInt64();
    case mftDouble: return std::llround(field.AsDouble());
    case mftSingle: return std::llround(field.AsSingle());
    default: return field.DisplayText().trimmed().toLongLong();
    }
}

bool IsWhole(const TMemField& field) { return field.DataType() == mftInteger || field.DataType() == mftInt64; }

// Finds the enumerated constant that a field's value names, for columns whose parameter has an
// enum type with captions. The value is tried as shown, then trimmed ("B " finds "B"). A null
// field or a missing type gives null, and the caller then falls back to plain text.
const TMDParamItem* ConstOf(const TMDFieldItem* param, const TMemField& field) {
    if (!param || !MetaData || param->enumType.trimmed().isEmpty() || field.IsNull()) return nullptr;
    const TMDTypeItem* type = MetaData->FindType(param->enumType.trimmed());
    if (!type || !type->HasCaptions()) return nullptr;
    const QString raw = field.DisplayText();
    if (const TMDParamItem* c = type->consts.FindConst(raw)) return c;
    if (const TMDParamItem* c = type->consts.FindConst(raw.trimmed())) return c;
    // A blank character reads back empty.
    return raw.trimmed().isEmpty() ? type->consts.FindConst(QStringLiteral(" ")) : nullptr;
}

// Gives the decimals of the security named by the current record's SECCODE. It is 0 when there is
// no classifier or the code is unknown, and the stored price then shows unscaled.
int SecurityDecimals(const TBaseParamSet& records) {
    const TSecurity* security =
        Classifier ? Classifier->Securities().Find(records.Text(QStringLiteral("SECCODE"))) : nullptr;
    return security ? security->Decimals() : 0;
}

}  // namespace

// Throws before the model is usable when a grid column has no field. Columns beyond the packet's
// width list get width 50. The parameter is looked up by BareName of the field's name and stays
// null when there is no metadata or no transaction for the table.
TPacketGridModel::TPacketGridModel(TPacket& packet, QObject* parent) : QAbstractTableModel(parent), packet_(packet) {
    const TMDTransactionItem* transaction = MetaData ? MetaData->FindTransaction(packet.TableName()) : nullptr;
    const QStringList names = packet.GridColumns();
    const QList<int> widths = packet.GridColumnWidths();
    for (int i = 0; i < names.size(); ++i) {
        TColumn column;
        const TMemField* field = packet.Records().FindField(names[i]);
        if (!field) throw Exception(QStringLiteral("no field ") + names[i]);
        column.Name = field->Name();
        column.Width = i < widths.size() ? widths[i] : 50;
        column.Param = transaction ? transaction->params.Find(BareName(column.Name)) : nullptr;
        column.Numeric = IsNumericKind(column.Param);
        columns_.push_back(column);
    }
    // The server's last answer to the line, after the kind's own columns.
    if (packet.Records().FindField(kAnswer)) columns_.push_back({kAnswer, 250, nullptr, false});
    // This is a snapshot of the line count; later changes to the packet reach views only through
    // Refresh.
    rows_ = packet.RecordCount();
}

int TPacketGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TPacketGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString TPacketGridModel::ColumnName(int column) const {
    return column >= 0 && column < columnCount() ? columns_[static_cast<size_t>(column)].Name : QString();
}

int TPacketGridModel::ColumnOf(const QString& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int TPacketGridModel::ColumnWidth(int column) const {
    return column >= 0 && column < columnCount() ? columns_[static_cast<size_t>(column)].Width : 50;
}

// Only REFUNDRATE is hidden. It stays a model column, so column indexes still count it.
bool TPacketGridModel::ColumnHidden(int column) const { return ColumnName(column) == QLatin1String("REFUNDRATE"); }

// Reads the current record, so the caller must already have set the row. With ENTRYTYPE absent
// nothing is hidden, and a null value counts as empty. For value false (the price) any non-empty
// type hides the cell; for value true ("VALUE") any type but "V" hides it. So type "V" shows the
// amount without the price, and an empty type shows the price without the amount.
bool TPacketGridModel::EntryTypeHides(bool value) const {
    const TBaseParamSet& records = packet_.Records();
    const TMemField* entry = records.FindField(QStringLiteral("ENTRYTYPE"));
    if (!entry) return false;
    const QString type = entry->IsNull() ? QString() : entry->DisplayText().trimmed();
    return value ? type != QLatin1String("V") : !type.isEmpty();
}

// psUnknown gets its own translated caption; every other status uses the packet's text.
QString TPacketGridModel::StatusCellText(int status) {
    if (status == psUnknown)
        return GetText(QStringLiteral("OrderPacket"), QStringLiteral("StatusUnknown"), QStringLiteral("Unknown"));
    return TPacket::StatusText(status);
}

// Expects the records to be on the row already. The order of checks matters: status comes first,
// even for a null field. A null field then gives empty text, followed by the named columns (board,
// price, value), enum captions, dates and number formats.
QString TPacketGridModel::Text(int row, const TColumn& column, const TMemField& field) const {
    const QString& name = column.Name;
    if (name == kStatus) return StatusCellText(packet_.Status(row));
    if (field.IsNull()) return QString();
    // The board code is replaced by the classifier's display name when there is one and it is not
    // blank.
    if (name == QLatin1String("SECBOARD")) {
        const QString code = field.AsString().trimmed();
        const TBoard* board = Classifier ? Classifier->Boards().Find(code) : nullptr;
        return board && !board->DisplayName().trimmed().isEmpty() ? board->DisplayName().trimmed() : code;
    }
    // The value is stored in whole units of the security's decimals and is scaled by them for
    // display. It is dropped entirely when the entry type leaves the price out.
    if (name == QLatin1String("PRICE") || name == QLatin1String("REPORATE")) {
        if (EntryTypeHides(false)) return QString();
        return ScaledAmountText(WholeOf(field), SecurityDecimals(packet_.Records()));
    }
    if (name == QLatin1String("\"VALUE\"") && EntryTypeHides(true)) return QString();
    // A constant shows its name, or its caption when it has no name.
    if (const TMDParamItem* c = ConstOf(column.Param, field)) return c->name.isEmpty() ? c->caption : c->name;
    if (field.DataType() == mftDateTime) {
        const QDateTime moment = field.AsDateTime();
        // An invalid moment, or midnight of 30 December 1899, is taken as no date and left blank.
        return !moment.isValid() || moment == QDateTime(QDate(1899, 12, 30), QTime(0, 0)) ? QString()
                                                                                          : field.DisplayText();
    }
    // Amounts read grouped, as everywhere in the terminal; numbers that name something do not.
    if (column.Numeric && IsWhole(field) && !IsIdentifierNumber(BareName(name))) return AmountText(WholeOf(field));
    // Fractional numbers: FIXED parameters use the parameter's own decimals and other numeric
    // kinds use trimmed text. Param is non-null here, because Numeric is set only when a parameter
    // exists.
    if (column.Numeric && field.DataType() == mftDouble) {
        const QString type = column.Param->type.trimmed().toUpper();
        return type == QLatin1String("FIXED") ? AmountText(field.AsDouble(), column.Param->decimals)
                                              : TrimmedAmountText(field.AsDouble());
    }
    return field.DisplayText().trimmed();
}

// Tooltip rules: numeric and status columns get none, and an enum constant gives its caption while
// the cell shows its name. Otherwise the tooltip is the cell text, which data() turns into no
// tooltip when empty.
QString TPacketGridModel::Hint(int row, const TColumn& column, const TMemField& field) const {
    if (column.Numeric || column.Name == kStatus) return QString();
    if (const TMDParamItem* c = ConstOf(column.Param, field)) return c->caption;
    return Text(row, column, field);
}

QVariant TPacketGridModel::data(const QModelIndex& index, int role) const {
    // Both the snapshot and the live count bound the row. A packet that shrank before Refresh
    // therefore yields empty cells instead of reading past its records.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= packet_.RecordCount()) return {};
    const int row = index.row();
    const TColumn& column = columns_[static_cast<size_t>(index.column())];
    // Column 0 is the check box column whatever field it names, so it serves only the check state
    // and centring.
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole) return packet_.IsChecked(row) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    TBaseParamSet& records = packet_.Records();
    // Records are numbered from 1. This moves the shared current record, which Text and
    // EntryTypeHides then read.
    records.SetRecNo(row + 1);
    const TMemField* field = records.FindField(column.Name);
    if (!field) return {};
    switch (role) {
    case Qt::DisplayRole: return Text(row, column, *field);
    case Qt::ToolTipRole: {
        const QString hint = Hint(row, column, *field);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.Numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Colours are given only to entered and failed statuses and to the B and S sides; other
        // cells keep the view's defaults.
        if (column.Name == kStatus) {
            const int status = packet_.Status(row);
            if (status == psEntered) return ColourOf(kEnteredColour);
            if (status == psFailed) return ColourOf(kFailedColour);
        } else if (column.Name == QLatin1String("BUYSELL")) {
            const QString side = field->DisplayText().trimmed();
            if (side == QLatin1String("B")) return SideColour(true);
            if (side == QLatin1String("S")) return SideColour(false);
        }
        return {};
    case Qt::ForegroundRole:
        // White text goes on the failed colour and black on the entered one.
        if (column.Name == kStatus) {
            const int status = packet_.Status(row);
            if (status == psFailed) return QColor(Qt::white);
            if (status == psEntered) return QColor(Qt::black);
        } else if (column.Name == QLatin1String("BUYSELL")) {
            // Dark text on the pale side colours, whatever the style's own text colour.
            const QString side = field->DisplayText().trimmed();
            if (side == QLatin1String("B") || side == QLatin1String("S")) return QColor(Qt::black);
        }
        return {};
    default: return {};
    }
}

// Only the check box of column 0 is writable. An unchanged state returns true without touching the
// packet, and no dataChanged is emitted here.
bool TPacketGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rows_) return false;
    const bool checked = value.toInt() == Qt::Checked;
    if (checked == packet_.IsChecked(index.row())) return true;
    packet_.SetChecked(index.row(), checked);  // the packet tells the dialog, which repaints
    return true;
}

QVariant TPacketGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // No row headers are provided. Section 0 has an empty caption and the answer column a
    // translated "Result". Other columns use the field's display label, or the column name when
    // the field is missing.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const TColumn& column = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) {
        if (section == 0) return QString();
        if (column.Name == kAnswer)
            return GetText(QStringLiteral("OrderPacket"), QStringLiteral("Result.Caption"), QStringLiteral("Result"));
        const TMemField* field = packet_.Records().FindField(column.Name);
        return field ? field->DisplayLabel() : column.Name;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == 0     ? Qt::AlignCenter
                                   : column.Numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter);
    // Only numeric columns with a parameter get a header tooltip: its description, or its caption
    // when the description is blank.
    if (role == Qt::ToolTipRole && column.Numeric && column.Param) {
        const QString hint = column.Param->description.trimmed();
        return hint.isEmpty() ? column.Param->caption : hint;
    }
    return {};
}

// Cells are selectable but never editable. Column 0 adds user checking, which reaches setData.
Qt::ItemFlags TPacketGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

// A shrink resets the model, because which lines went is not known. Otherwise new lines are
// inserted after the old ones, and all old rows are marked changed so their cells are asked again.
// For example, rows_ 3 and count 5 insert rows 3 to 4, then signal rows 0 to 2.
void TPacketGridModel::Refresh() {
    const int count = packet_.RecordCount();
    if (count < rows_) {
        beginResetModel();
        rows_ = count;
        endResetModel();
        return;
    }
    // Lines come at the end (added, or a file's appended a slice at a time): one insertion for all
    // of them keeps the grid's place and focus, and tells what to widen for.
    const int old = rows_;
    if (count > old) {
        beginInsertRows(QModelIndex(), old, count - 1);
        rows_ = count;
        endInsertRows();
    }
    if (old > 0) emit dataChanged(index(0, 0), index(old - 1, columnCount() - 1));
}

// Header texts are worked out in headerData, so announcing that every horizontal section changed
// is enough for views to fetch the new language.
void TPacketGridModel::Retranslate() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }
