/*
 * Keeps the ordered list of column sort orders and turns header clicks and menu choices into
 * changes to it. Each order points back to its list, so a direction change can report its own
 * column. The list reports single-column and all-column repaints through the callbacks it holds.
 * Toggle and SetDirection end by calling OnSortingChanged.
 */
#include "views/grid/grid_sort_orders.h"

#include <algorithm>

// Setting the same direction again does nothing, so no repaint is requested.
void TRavoGridSortOrder::SetDescending(bool descending) {
    if (descending_ == descending) return;
    descending_ = descending;
    owner_->ColumnChanged(column_);
}

// With orders on columns 4 and then 1, the order for column 1 shows "2"; a lone order shows no
// number.
QString TRavoGridSortOrder::IndexText() const {
    if (owner_->Count() < 2) return QString();
    return QString::number(owner_->IndexOf(this) + 1);
}

int TRavoGridSortOrders::IndexOf(const TRavoGridSortOrder* order) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == order) return static_cast<int>(i);
    return -1;
}

TRavoGridSortOrder* TRavoGridSortOrders::FindByColumn(int column) const {
    for (const auto& o : items_)
        if (o->Column() == column) return o.get();
    return nullptr;
}

// A column never appears twice: adding a column that already has an order returns that order
// unchanged, keeping its direction and its place.
TRavoGridSortOrder* TRavoGridSortOrders::Add(int column) {
    if (TRavoGridSortOrder* found = FindByColumn(column)) return found;
    items_.push_back(std::make_unique<TRavoGridSortOrder>(this, column));
    return items_.back().get();
}

void TRavoGridSortOrders::Remove(int column) {
    auto it = std::find_if(items_.begin(), items_.end(), [column](const auto& o) { return o->Column() == column; });
    if (it == items_.end()) return;
    items_.erase(it);
    ColumnChanged(column);
}

void TRavoGridSortOrders::Clear() {
    if (items_.empty()) return;
    items_.clear();
    AllChanged();
}

// Without multi, a click on an unsorted column clears the other orders and adds this one as
// ascending. With multi, the new column is appended after the orders already present, at the
// lowest priority.
void TRavoGridSortOrders::Toggle(int column, bool multi) {
    if (TRavoGridSortOrder* order = FindByColumn(column)) {
        bool removed = false;
        if (!order->Descending()) {
            order->SetDescending(true);
        } else {
            Remove(column);
            removed = true;
        }
        if (!multi) {
            if (Count() > 1) {
                Clear();
                Add(column);
            }
        } else if (removed) {
            AllChanged();
        }
    } else {
        if (!multi) Clear();
        Add(column);
    }
    AllChanged();
    if (OnSortingChanged) OnSortingChanged();
}

// Only 0, 1 and 2 change the orders; any other value leaves them as they are but still raises
// OnSortingChanged.
void TRavoGridSortOrders::SetDirection(int column, int direction) {
    if (direction == 0) {
        Remove(column);
        AllChanged();
    } else if (direction == 1 || direction == 2) {
        TRavoGridSortOrder* order = FindByColumn(column);
        if (!order) {
            Clear();
            order = Add(column);
        }
        order->SetDescending(direction == 2);
        AllChanged();
    }
    if (OnSortingChanged) OnSortingChanged();
}
