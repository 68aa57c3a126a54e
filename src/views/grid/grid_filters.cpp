/*
 * A filter reports each change of its active state through its owner's callback, so that column's
 * header is repainted; Add keeps at most one filter per column.
 */
#include "views/grid/grid_filters.h"

void TRavoGridFilter::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (owner_->OnColumnChanged) owner_->OnColumnChanged(column_);
}

TRavoGridFilter* TRavoGridFilters::FindByColumn(int column) const {
    for (const auto& f : items_)
        if (f->Column() == column) return f.get();
    return nullptr;
}

TRavoGridFilter* TRavoGridFilters::Add(int column) {
    if (TRavoGridFilter* found = FindByColumn(column)) return found;
    items_.push_back(std::make_unique<TRavoGridFilter>(this, column));
    return items_.back().get();
}
