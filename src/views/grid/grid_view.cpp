#include "views/grid/grid_view.h"

TRavoGridView::TRavoGridView(QWidget* parent) : QTableView(parent) {}
