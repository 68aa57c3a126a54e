#pragma once

// The grid's fixed columns kept at the left while the other columns scroll under them: a view
// of the same model and selection over the grid's left edge, shown while the grid is scrolled
// to the right. It paints with the grid's delegate and header, so it looks the same.

#include <QTableView>

class TRavoGridView;

class TRavoGridFixedColumns : public QTableView {
    Q_OBJECT
public:
    explicit TRavoGridFixedColumns(TRavoGridView* grid);
    // Columns, widths, order, height and place taken from the grid.
    void Sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TRavoGridView* grid_;
};
