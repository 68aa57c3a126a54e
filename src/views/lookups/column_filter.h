#pragma once

// The filter of a grid column: the column's values in a list with check boxes, or one typed
// condition (equal, between, is null ...) for a column whose filter has a kind.

class QWidget;
class TTableWindow;

// Shows the values of the window's field (its filter's lookup or enumeration), the values now in
// force checked. On OK the checked values become the field's filter and the result is true; the
// caller reads the table again. Centred on the active window when there is no anchor.
bool ChooseColumnFilter(TTableWindow* window, int fieldIndex, QWidget* anchor);
