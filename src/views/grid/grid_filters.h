#pragma once

// The filter markers of a grid's columns: a column has a filter button exactly when it has an
// item here; an active filter's title is red.

#include <functional>
#include <memory>
#include <vector>

class TRavoGridFilters;

class TRavoGridFilter {
public:
    TRavoGridFilter(TRavoGridFilters* owner, int column) : owner_(owner), column_(column) {}
    int Column() const { return column_; }
    bool Active() const { return active_; }
    void SetActive(bool active);

private:
    TRavoGridFilters* owner_;
    int column_;
    bool active_ = false;
};

class TRavoGridFilters {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TRavoGridFilter* FindByColumn(int column) const;
    // The column's filter, made when it has none.
    TRavoGridFilter* Add(int column);
    void Clear() { items_.clear(); }

    // A column's header needs painting again.
    std::function<void(int column)> OnColumnChanged;

private:
    friend class TRavoGridFilter;
    std::vector<std::unique_ptr<TRavoGridFilter>> items_;
};
