/*
 * A table model of the newest transaction-log records, newest first, at most Capacity rows, kept
 * current by the log's Added and Reset signals. Reload reads the log from its end, and Add puts a
 * new record on top and trims the oldest. data derives each column's text, colour and icon from
 * the stored record, and OutcomeText, OutcomeColour and ResultLine give the same texts outside the
 * table.
 */
#include "shell/last_results_model.h"

#include "core/translator.h"
#include "trading/trans_log.h"
#include "trading/transaction_summary.h"
#include "views/images/image_lists.h"

namespace {

QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("LastResults"), QString::fromLatin1(key), QString::fromUtf8(english));
}

}  // namespace

QColor OutcomeColour(TTransOutcome outcome) {
    switch (outcome) {
    // Success has no colour of its own; the invalid QColor makes data leave the view's default.
    case toFailed: return QColor(0xC0, 0x00, 0x00);
    case toUnknown: return QColor(0xA8, 0x55, 0x00);
    case toSucceeded: break;
    }
    return QColor();
}

QString OutcomeText(TTransOutcome outcome) {
    switch (outcome) {
    case toFailed: return Text("Refused", "refused");
    case toUnknown: return Text("Unknown", "unknown");
    case toSucceeded: break;
    }
    // toSucceeded reads "done", as does any value not listed.
    return Text("Done", "done");
}

// A refusal at 14:05:09 with an empty message gives "14:05:09  <caption> <summary>: refused". A
// record without a valid time starts with the two spaces.
QString ResultLine(const TLoggedTransaction& record) {
    QString line = record.Time.isValid() ? record.Time.time().toString(QStringLiteral("HH:mm:ss")) : QString();
    line += QStringLiteral("  ") + TransactionCaption(record.TranName);
    const QString summary = TransactionSummary(record.TranName, record.Params);
    if (!summary.isEmpty()) line += QLatin1Char(' ') + summary;
    // A refusal without a text still says what it was.
    const QString message = record.Message.trimmed();
    line += QStringLiteral(": ") + (message.isEmpty() ? OutcomeText(record.Outcome) : message);
    return line;
}

TLastResultsModel::TLastResultsModel(QObject* parent) : QAbstractTableModel(parent) {
    TTransLogEvents& events = TTransLogEvents::Instance();
    connect(&events, &TTransLogEvents::Added, this, &TLastResultsModel::Add);
    connect(&events, &TTransLogEvents::Reset, this, &TLastResultsModel::Reload);
    // Fills the model at once from the log as it stands.
    Reload();
}

int TLastResultsModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: only the root has rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TLastResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TLastResultsModel::data(const QModelIndex& index, int role) const {
    // Any row past the end, or an invalid index, gives an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return QVariant();
    const TLoggedTransaction& r = Record(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case cTime: return r.Time.isValid() ? r.Time.time().toString(QStringLiteral("HH:mm:ss")) : QString();
        case cTransaction: return TransactionCaption(r.TranName);
        case cSummary: return TransactionSummary(r.TranName, r.Params);
        case cOutcome: return OutcomeText(r.Outcome);
        case cMessage: return r.Message;
        default: return QVariant();
        }
    // The reply appears as a tooltip only in its own column and only when there is one.
    case Qt::ToolTipRole: return index.column() == cMessage && !r.Message.isEmpty() ? QVariant(r.Message) : QVariant();
    case Qt::ForegroundRole: {
        const QColor colour = OutcomeColour(r.Outcome);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::DecorationRole:
        if (index.column() != cOutcome || r.Outcome == toSucceeded) return QVariant();
        // The message kinds' pictures: error for a refusal, warning for a lost answer.
        return ListImage(TImageListKind::ImagesMessageType, r.Outcome == toFailed ? 0 : 4);
    // UserRole gives the raw outcome as an int.
    case Qt::UserRole: return static_cast<int>(r.Outcome);
    default: return QVariant();
    }
}

QVariant TLastResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    switch (section) {
    case cTime: return Text("Time", "Time");
    case cTransaction: return Text("Transaction", "Transaction");
    case cSummary: return Text("Summary", "Details");
    case cOutcome: return Text("Outcome", "Result");
    case cMessage: return Text("Message", "Server reply");
    default: return QVariant();
    }
}

void TLastResultsModel::Retranslate() {
    // Every header and cell is re-read so the translated texts show. dataChanged is skipped when
    // the model is empty, since rowCount() - 1 would be -1.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void TLastResultsModel::Reload() {
    beginResetModel();
    rows_.clear();
    // Without a TransLog the model stays empty.
    if (TransLog) {
        const int count = TransLog->RecordCount();
        // Reads from the last record back, so row 0 is the newest, and stops at Capacity or at the
        // start of the log.
        for (int i = count - 1; i >= 0 && static_cast<int>(rows_.size()) < Capacity; --i)
            rows_.push_back(TransLog->Record(i));
    }
    endResetModel();
}

void TLastResultsModel::Add(const TLoggedTransaction& record) {
    // The insert at row 0 is announced before the trim, so views see two separate changes.
    beginInsertRows(QModelIndex(), 0, 0);
    rows_.push_front(record);
    endInsertRows();
    // Only one row can be over the limit, so the row at Capacity, the oldest, is removed.
    if (static_cast<int>(rows_.size()) > Capacity) {
        beginRemoveRows(QModelIndex(), Capacity, rowCount() - 1);
        rows_.resize(Capacity);
        endRemoveRows();
    }
}
