#pragma once

// Searches one grid directly, column by index, by the texts its cells show; a cell is tried
// again with its blanks removed, so "110" finds the cell "1 100".

#include "views/search/search_model.h"

#include <QPointer>

class TRavoGridView;

class TGridSearchModel : public TBaseSearchModel {
    Q_OBJECT
public:
    // The column searched is the grid's focused one unless one is set.
    explicit TGridSearchModel(TRavoGridView* grid);
    TRavoGridView* Grid() const;
    void SetColumn(int column) { column_ = column; }
    QString ColumnCaption() const override;

protected:
    int Prepare() override;
    void SearchRows(int first, int last, std::vector<THit>& hits) override;
    bool RowsChanged() const override;
    void ShowHit(int row) override;

private:
    int SearchColumn() const;

    QPointer<TRavoGridView> grid_;
    int column_ = -1;
    int searched_ = -1;
};
