/*
 * Keeps dialog rectangles in a list that is looked up by name regardless of case. It also moves or
 * shrinks rectangles so they lie inside a desktop or area.
 */
#include "views/forms/dialog_positions.h"

#include <algorithm>

void TDialogs::Store(const QString& name, const QRect& rect) {
    if (name.isEmpty()) return;
    for (TDialogItem& item : items_) {
        // Names match regardless of case, so "TfrmX" and "tfrmx" share one entry, and that entry
        // takes the latest spelling.
        if (item.Name.compare(name, Qt::CaseInsensitive) != 0) continue;
        item = {name, rect.left(), rect.top(), rect.width(), rect.height()};
        return;
    }
    items_.push_back({name, rect.left(), rect.top(), rect.width(), rect.height()});
}

std::optional<QRect> TDialogs::Find(const QString& name) const {
    for (const TDialogItem& item : items_)
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return QRect(item.Left, item.Top, item.Width, item.Height);
    return std::nullopt;
}

void TDialogs::Assign(std::vector<TDialogItem> items) {
    items_.clear();
    for (TDialogItem& item : items) {
        // Going through Store also merges names that differ only in case, and the later entry
        // wins.
        if (item.Name.isEmpty() || item.Width < 0 || item.Height < 0) continue;
        Store(item.Name, QRect(item.Left, item.Top, item.Width, item.Height));
    }
}

QRect TDialogs::KeptInside(const QRect& rect, const QRect& desktop) {
    QRect r = rect;
    if (r.right() > desktop.right()) r.moveRight(desktop.right());
    if (r.left() < desktop.left()) r.moveLeft(desktop.left());
    if (r.bottom() > desktop.bottom()) r.moveBottom(desktop.bottom());
    if (r.top() < desktop.top()) r.moveTop(desktop.top());
    return r;
}

// A 900 x 700 rectangle in an 800 x 600 area is first cut to 800 x 600, so KeptInside can then
// place it wholly inside.
QRect TDialogs::FittedInside(const QRect& rect, const QRect& area) {
    return KeptInside(QRect(rect.topLeft(), rect.size().boundedTo(area.size())), area);
}
