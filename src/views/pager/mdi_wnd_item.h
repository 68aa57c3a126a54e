#pragma once

// The windows of one pager page: each item owns a window with its status bar and grid, and
// carries the identifier and the data (the table window) the owner binds it to.

#include <QString>

#include <memory>
#include <vector>

class TRavoGridView;
class TRavoMdiPage;
class TRavoMdiPager;
class TRavoMdiStatbar;
class TRavoMdiWindow;
class TRavoMdiWndList;

class TRavoMdiWndItem {
public:
    TRavoMdiWndItem(TRavoMdiWndList& list, const QString& id, void* data);
    ~TRavoMdiWndItem();
    TRavoMdiWndItem(const TRavoMdiWndItem&) = delete;
    TRavoMdiWndItem& operator=(const TRavoMdiWndItem&) = delete;

    TRavoMdiWindow* Window() const { return window_; }
    TRavoMdiStatbar* StatusBar() const { return statbar_; }
    TRavoGridView* Grid() const { return grid_; }
    const QString& Id() const { return id_; }
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    TRavoMdiWndList& List() const { return *list_; }
    TRavoMdiPage& Page() const;
    int Index() const;

    bool StatusBarVisible() const;
    void SetStatusBarVisible(bool visible);

private:
    friend class TRavoMdiWndList;
    void Bind();
    TRavoMdiPager& Pager() const;

    TRavoMdiWndList* list_;
    QString id_;
    void* data_;
    TRavoMdiWindow* window_;
    TRavoMdiStatbar* statbar_;
    TRavoGridView* grid_;
};

class TRavoMdiWndList {
public:
    explicit TRavoMdiWndList(TRavoMdiPage& page) : page_(&page) {}
    ~TRavoMdiWndList();
    TRavoMdiWndList(const TRavoMdiWndList&) = delete;
    TRavoMdiWndList& operator=(const TRavoMdiWndList&) = delete;

    TRavoMdiPage& Page() const { return *page_; }
    int Count() const { return int(items_.size()); }
    TRavoMdiWndItem* Item(int index) const;
    int IndexOf(const TRavoMdiWndItem* item) const;
    TRavoMdiWndItem* Active() const { return active_; }
    TRavoMdiWndItem* FindById(const QString& id) const;
    TRavoMdiWndItem* FindByData(const void* data) const;

    // A new window on the page, shown and first in the page's activation order.
    TRavoMdiWndItem* AddWindow(const QString& id, void* data);
    // Frees the item with its window.
    void Delete(TRavoMdiWndItem* item);
    void Clear();
    // The neighbours in list order, wrapping around; null for an item not in the list.
    TRavoMdiWndItem* PreviousWindow(const TRavoMdiWndItem* item) const;
    TRavoMdiWndItem* NextWindow(const TRavoMdiWndItem* item) const;

private:
    friend class TRavoMdiWndItem;
    friend class TRavoMdiPager;
    // The close button's work for windows that do not destroy themselves.
    void CloseItem(TRavoMdiWndItem* item);
    std::unique_ptr<TRavoMdiWndItem> Take(TRavoMdiWndItem* item);
    void Put(std::unique_ptr<TRavoMdiWndItem> item);

    TRavoMdiPage* page_;
    std::vector<std::unique_ptr<TRavoMdiWndItem>> items_;
    TRavoMdiWndItem* active_ = nullptr;
};
