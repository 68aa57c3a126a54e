#include "shell/column_widths.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <vector>

void WidenColumnsToRows(QTableView& grid, int first, int last, int sample) {
    const QAbstractItemModel* model = grid.model();
    if (!model || first < 0 || last < first || sample < 1) return;
    // The first and last rows and others evenly between them.
    const qint64 count = last - first + 1;
    const qint64 taken = std::min<qint64>(count, sample);
    std::vector<int> rows;
    for (qint64 i = 0; i < taken; ++i)
        rows.push_back(first + static_cast<int>(taken > 1 ? i * (count - 1) / (taken - 1) : 0));
    QHeaderView* header = grid.horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c) || header->sectionResizeMode(c) == QHeaderView::Fixed) continue;
        int width = 0;
        for (int row : rows) width = std::max(width, grid.sizeHintForIndex(model->index(row, c)).width());
        // The grid line, as the view counts it for a column's own hint.
        if (grid.showGrid()) ++width;
        if (width > header->sectionSize(c)) header->resizeSection(c, width);
    }
}
