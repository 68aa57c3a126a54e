#pragma once

// The grid of a table window: a virtual view over its trade table.

#include <QTableView>

class TRavoGridView : public QTableView {
    Q_OBJECT
public:
    explicit TRavoGridView(QWidget* parent = nullptr);
};
