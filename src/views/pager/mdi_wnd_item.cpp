/*
 * Builds each window item and keeps the list of items of one page. An item puts a window on the
 * page container with a grid as content and a status bar under it, sets it up from the pager's
 * settings, and Bind turns the window's signals into pager signals that carry the item and its
 * page. The list owns its items and tracks the active one: the window's Activated sets it, and the
 * item's destructor clears it. Closing first activates a neighbour, then emits WndClosing, frees
 * the item and emits WndClosed.
 */
#include "views/pager/mdi_wnd_item.h"

#include "views/grid/grid_view.h"
#include "views/pager/mdi_page.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_statbar.h"
#include "views/pager/mdi_window.h"

#include <QMenu>

#include <algorithm>

namespace {

QFont SizedFont(const QFont& base, int points) {
    QFont font(base);
    font.setPointSize(points);
    return font;
}

}  // namespace

TRavoMdiWndItem::TRavoMdiWndItem(TRavoMdiWndList& list, const QString& id, void* data)
    : list_(&list), id_(id), data_(data) {
    TRavoMdiPage& page = list.Page();
    TRavoMdiPager& pager = page.Pager();

    // The window stays hidden until its content is set and its signals are bound, and is shown
    // only after that.
    window_ = new TRavoMdiWindow(page.Container());
    window_->hide();
    window_->setFont(SizedFont(pager.font(), 9));
    window_->SetActiveColor(pager.WndActiveColor());
    window_->SetInactiveColor(pager.WndInactiveColor());
    // Close then goes through CloseRequested to the list's CloseItem, not through the window
    // freeing itself.
    window_->SetDestroyOnClose(false);
    // Grouping by page index gives each page its own active window.
    window_->SetGroupIndex(page.Index());
    window_->SetHeightConstraint(pager.WndHeightConstraint());
    window_->SetWidthConstraint(pager.WndWidthConstraint());
    window_->SetPosDiscrete(pager.WndPosDiscrete());

    statbar_ = new TRavoMdiStatbar(window_);
    statbar_->hide();
    statbar_->setFont(SizedFont(pager.font(), 8));

    grid_ = new TRavoGridView(window_);
    grid_->setFont(SizedFont(pager.font(), 8));
    grid_->setFocusPolicy(Qt::StrongFocus);
    QPalette palette = grid_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    grid_->setPalette(palette);

    window_->SetContent(grid_, statbar_);
    window_->SetFocusControl(grid_);
    Bind();
    window_->show();
    page.PutFirst(this);
}

void TRavoMdiWndItem::Bind() {
    TRavoMdiWindow* w = window_;
    // The window is the context of every connection, so the lambdas go away with it.
    QObject::connect(w, &TRavoMdiWindow::Activated, w, [this] {
        list_->active_ = this;
        Page().PutFirst(this);
        emit Pager().WndActivate(this, &Page());
    });
    QObject::connect(w, &TRavoMdiWindow::Deactivated, w, [this] { emit Pager().WndDeactivate(this, &Page()); });
    QObject::connect(w, &TRavoMdiWindow::PosChanged, w,
                     [this](const QRect& bounds) { emit Pager().WndPosChanged(this, &Page(), bounds); });
    // CloseItem frees this item from inside the window's own handler; the destructor's deferred
    // delete depends on this.
    QObject::connect(w, &TRavoMdiWindow::CloseRequested, w, [this] { list_->CloseItem(this); });
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [this](const QPoint& pos) {
        if (QMenu* menu = Pager().WndPopupMenu()) menu->popup(window_->mapToGlobal(pos));
    });
}

TRavoMdiWndItem::~TRavoMdiWndItem() {
    // The page forgets the item before the window is torn down.
    Page().Forget(this);
    window_->hide();
    grid_->setModel(nullptr);
    // From here on, nothing the window emits reaches the lambdas bound to this item.
    QObject::disconnect(window_, nullptr, nullptr, nullptr);
    // The list never keeps pointing at a freed item.
    if (list_->active_ == this) list_->active_ = nullptr;
    emit Pager().WndFree(this);
    // Later, not now: the item may be freed from inside one of its window's own handlers.
    window_->deleteLater();
}

TRavoMdiPage& TRavoMdiWndItem::Page() const { return list_->Page(); }

TRavoMdiPager& TRavoMdiWndItem::Pager() const { return Page().Pager(); }

int TRavoMdiWndItem::Index() const { return list_->IndexOf(this); }

// The bar's own visibility setting is read, so the answer holds even while the window itself is
// hidden.
bool TRavoMdiWndItem::StatusBarVisible() const { return statbar_->isVisibleTo(window_); }

void TRavoMdiWndItem::SetStatusBarVisible(bool visible) { statbar_->setVisible(visible); }

// --- list

TRavoMdiWndList::~TRavoMdiWndList() { Clear(); }

TRavoMdiWndItem* TRavoMdiWndList::Item(int index) const {
    // Any index out of range, including one on an empty list, gives null.
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

int TRavoMdiWndList::IndexOf(const TRavoMdiWndItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return int(i);
    return -1;
}

TRavoMdiWndItem* TRavoMdiWndList::FindById(const QString& id) const {
    for (const auto& item : items_)
        if (item->Id() == id) return item.get();
    return nullptr;
}

TRavoMdiWndItem* TRavoMdiWndList::FindByData(const void* data) const {
    for (const auto& item : items_)
        if (item->Data() == data) return item.get();
    return nullptr;
}

TRavoMdiWndItem* TRavoMdiWndList::AddWindow(const QString& id, void* data) {
    items_.push_back(std::make_unique<TRavoMdiWndItem>(*this, id, data));
    TRavoMdiWndItem* item = items_.back().get();
    // WndInit comes after the item is in the list, already shown and first on its page.
    emit page_->Pager().WndInit(item);
    return item;
}

void TRavoMdiWndList::Delete(TRavoMdiWndItem* item) {
    // Take gives null for an item not in this list, and resetting a null pointer frees nothing.
    Take(item).reset();  // out of the list first, so handlers of WndFree see it gone
}

void TRavoMdiWndList::Clear() {
    while (!items_.empty()) Delete(items_.back().get());
}

TRavoMdiWndItem* TRavoMdiWndList::PreviousWindow(const TRavoMdiWndItem* item) const {
    const int i = IndexOf(item);
    // Adding Count keeps the remainder non-negative. For example, with 3 items and i = 0: (0 + 3 -
    // 1) % 3 = 2, the last item. Count is at least 1 whenever i is found.
    return i < 0 ? nullptr : Item((i + Count() - 1) % Count());
}

TRavoMdiWndItem* TRavoMdiWndList::NextWindow(const TRavoMdiWndItem* item) const {
    const int i = IndexOf(item);
    return i < 0 ? nullptr : Item((i + 1) % Count());
}

void TRavoMdiWndList::CloseItem(TRavoMdiWndItem* item) {
    TRavoMdiPage& page = *page_;
    if (active_ == item) {
        const int i = IndexOf(item);
        // The item before it, or the second one when it is first; null when it is the only item.
        // The neighbour's Activated handler then moves active_ to it before the item is freed.
        TRavoMdiWndItem* next = i > 0 ? Item(i - 1) : Item(1);
        // The neighbour takes the focus only when this page is the pager's active page.
        if (next) next->Window()->Activate(page.Pager().ActivePage() == &page);
    }
    emit page.Pager().WndClosing(item, &page);
    Delete(item);
    emit page.Pager().WndClosed(&page);
}

std::unique_ptr<TRavoMdiWndItem> TRavoMdiWndList::Take(TRavoMdiWndItem* item) {
    auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
    if (it == items_.end()) return nullptr;
    auto owned = std::move(*it);
    items_.erase(it);
    return owned;
}

void TRavoMdiWndList::Put(std::unique_ptr<TRavoMdiWndItem> item) {
    // An item taken from another list now points back at this one.
    item->list_ = this;
    items_.push_back(std::move(item));
}
