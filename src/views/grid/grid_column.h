#pragma once

// One column of a grid: the table field it shows and how its header behaves.

#include <QString>

class TTrdField;

struct TRavoGridColumn {
    QString Name;  // the field's name
    TTrdField* Field = nullptr;
    double WidthRatio = 0;  // share of the width while the columns are fitted
    QString Title;
    QString Hint;
    int Alignment = 0;  // 0 left, 1 right, 2 centre
    bool AllowClick = true;
    bool Draggable = true;
    bool Fixed = false;
    bool WrapCaption = true;
};
