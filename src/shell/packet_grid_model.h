#pragma once

// One packet's records as the packet dialog's grid shows them: a check box column, the kind's
// columns with their texts, hints and colours, and the server's last answer to each line. It
// holds nothing of its own but the columns: every cell is asked of the packet.

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class TMemField;
class TPacket;
struct TMDFieldItem;

class TPacketGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Raises "no field <name>" for a grid column the packet's records lack.
    TPacketGridModel(TPacket& packet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TPacket& Packet() const { return packet_; }
    // The packet's column names, then "TEXT" for the answers.
    QString ColumnName(int column) const;
    // The status column's text of a status: "Success", "Error", "Unknown" or empty.
    static QString StatusCellText(int status);
    int ColumnOf(const QString& name) const;
    // The width the kind gives the column, in pixels before scaling.
    int ColumnWidth(int column) const;
    bool ColumnHidden(int column) const;
    // After the packet changed: more lines are inserted at the end, fewer make all rows again;
    // the cells of the lines there were are asked again.
    void Refresh();
    // The captions again in the language now active.
    void Retranslate();

private:
    struct TColumn {
        QString Name;
        int Width = 50;
        const TMDFieldItem* Param = nullptr;  // the transaction's parameter, when there is one
        bool Numeric = false;
    };
    QString Text(int row, const TColumn& column, const TMemField& field) const;
    QString Hint(int row, const TColumn& column, const TMemField& field) const;
    // Whether the record's entry type leaves the price out ("VALUE" false: the amount).
    bool EntryTypeHides(bool value) const;

    TPacket& packet_;
    std::vector<TColumn> columns_;
    int rows_ = 0;
};
