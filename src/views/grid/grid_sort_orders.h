#pragma once

// The sort orders a grid's user builds by clicking headers, in priority order (the first is the
// main sort). The grid never sorts rows: the orders are handed to the table, which re-reads.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TRavoGridSortOrders;

class TRavoGridSortOrder {
public:
    TRavoGridSortOrder(TRavoGridSortOrders* owner, int column) : owner_(owner), column_(column) {}
    int Column() const { return column_; }
    bool Descending() const { return descending_; }
    void SetDescending(bool descending);
    // Empty with fewer than two orders, else the 1-based position.
    QString IndexText() const;

private:
    TRavoGridSortOrders* owner_;
    int column_;
    bool descending_ = false;
};

class TRavoGridSortOrders {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TRavoGridSortOrder* Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const TRavoGridSortOrder* order) const;
    TRavoGridSortOrder* FindByColumn(int column) const;
    // The column's order, appended as ascending when it has none.
    TRavoGridSortOrder* Add(int column);
    void Remove(int column);
    void Clear();

    // A plain click cycles one sort none -> ascending -> descending -> none; with multi each
    // column cycles on its own and leaves after descending. Raises OnSortingChanged.
    void Toggle(int column, bool multi);
    // 0 removes the column's order, 1 ascending, 2 descending; a column without an order becomes
    // the only one. Raises OnSortingChanged.
    void SetDirection(int column, int direction);

    // A column's header needs painting again.
    std::function<void(int column)> OnColumnChanged;
    // Every sorted header needs painting again (the numbers moved).
    std::function<void()> OnAllChanged;
    std::function<void()> OnSortingChanged;

private:
    friend class TRavoGridSortOrder;
    void ColumnChanged(int column) const {
        if (OnColumnChanged) OnColumnChanged(column);
    }
    void AllChanged() const {
        if (OnAllChanged) OnAllChanged();
    }
    std::vector<std::unique_ptr<TRavoGridSortOrder>> items_;
};
