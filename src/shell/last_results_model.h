#pragma once

// The newest answered transactions, newest first, as the list of last results shows them; it
// follows the transaction log live.

#include "trading/trans_log_events.h"

#include <QAbstractTableModel>
#include <QColor>

#include <deque>

// The colour of an outcome's text: red for a refusal, amber for a lost answer, none for done.
QColor OutcomeColour(TTransOutcome outcome);
// "done", "refused", "unknown" in the active language.
QString OutcomeText(TTransOutcome outcome);
// What the status line says of one answer: the time, the transaction, what it was about and the
// server's text.
QString ResultLine(const TLoggedTransaction& record);

class TLastResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn : int { cTime, cTransaction, cSummary, cOutcome, cMessage, ColumnCount };
    // As many answers as a trader looks back on in a session window; the rest is in the log.
    static constexpr int Capacity = 200;

    explicit TLastResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Row 0 is the newest.
    const TLoggedTransaction& Record(int row) const { return rows_.at(static_cast<size_t>(row)); }
    // The program's texts again, in the language now active.
    void Retranslate();

private:
    void Reload();
    void Add(const TLoggedTransaction& record);

    std::deque<TLoggedTransaction> rows_;
};
