#pragma once

// The column setup's working list as the dialog's list shows it: a visibility mark, the caption
// and a fixed mark; rows are dragged within their own group (fixed or not).

#include <QAbstractTableModel>

class TBrowseSetup;

class TBSFieldsItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn : int { colVisible = 0, colCaption = 1, colFixed = 2 };

    explicit TBSFieldsItemModel(TBrowseSetup& setup, QObject* parent = nullptr);
    // The list changed in the setup.
    void Reload();
    QString FixedTitle;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Where a drag from `from` dropped at (row, parent) lands; -1 when it may not.
    int DropTarget(int from, int row, const QModelIndex& parent) const;

private:
    TBrowseSetup& setup_;
};
