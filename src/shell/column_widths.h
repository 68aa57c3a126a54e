#pragma once

// Columns of a table view widened to what its rows show, judged from a sample of them so that
// it costs the same for ten lines or a hundred thousand. Never narrower than before: a width the
// user set stays.

class QTableView;

// Each shown column the header does not keep fixed as wide as the texts of up to `sample` rows
// spread over first..last need, at least.
void WidenColumnsToRows(QTableView& grid, int first, int last, int sample = 64);
