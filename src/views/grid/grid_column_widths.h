#pragma once

// The widths a grid's columns start with. The table's widths are minimums: a column is widened
// until its caption (on two lines at most, words kept whole), the longest name of its
// enumeration and a code of its full length fit in the grid's font and language. A width the user
// set (and the layout kept) is taken as it is. A book's grid is never narrower than its visible
// columns, so that its window cannot hide a side's quantities.

#include <QString>

class QFontMetrics;
class TRavoGridView;
class TTrdField;

// The least width of a caption written on at most the given number of lines, no word broken.
int CaptionWidth(const QFontMetrics& metrics, const QString& caption, int lines);
// The least width of a column that shows the field's caption and values whole in the grid's
// fonts; hasFilter leaves room for the filter button.
int NeededColumnWidth(const TRavoGridView& grid, const TTrdField& field, bool hasFilter);
// Sizes every column of a grid just bound to its table, and a book's least width.
void ApplyColumnWidths(TRavoGridView& grid);
