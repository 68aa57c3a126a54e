/*
 * Implements the pager's pages and the list that owns them. Each page owns a hidden container
 * widget sized to the pager and a window list. It also keeps its own activation order as raw item
 * pointers, which its friend classes update through PutFirst and Forget. Arranging windows and
 * finding a free place both read that order and the pager's placement settings, then hand them to
 * the shared tile, cascade and free-place helpers. The list owns its pages through unique
 * pointers; before a page is deleted or cleared, the pager is first moved off it so its active
 * page never points at a freed page.
 */
#include "views/pager/mdi_page.h"

#include "views/controls/drawing.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_window.h"
#include "views/pager/placement.h"

#include <algorithm>

// Fills its own background from the palette so the colour set by the page's ApplyColor shows, and
// never takes focus itself.
TRavoMdiPageControl::TRavoMdiPageControl(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

// --- page

TRavoMdiPage::TRavoMdiPage(TRavoMdiPager& pager)
    : pager_(&pager), container_(new TRavoMdiPageControl(&pager)), windows_(*this) {
    // Starts hidden. The pager shows a container only while its page is active, and it also sizes
    // every container on each pager resize.
    container_->hide();
    container_->setGeometry(pager.rect());
    // With no colour set yet, this copies the pager's window colour.
    ApplyColor();
}

TRavoMdiPage::~TRavoMdiPage() {
    // The window list is cleared while the container still exists, because deleting the container
    // also deletes every child widget still on it.
    windows_.Clear();
    delete container_;
}

void TRavoMdiPage::SetColor(std::optional<uint32_t> color) {
    color_ = color;
    ApplyColor();
}

void TRavoMdiPage::ApplyColor() {
    QPalette palette = container_->palette();
    // The pager's colour is copied, not linked, so a later change to the pager palette shows only
    // after ApplyColor runs again.
    palette.setColor(QPalette::Window, color_ ? ColourOf(*color_) : pager_->palette().color(QPalette::Window));
    container_->setPalette(palette);
}

// Linear search over the pager's list. Gives -1 for a page that is not in it.
int TRavoMdiPage::Index() const { return pager_->Pages().IndexOf(this); }

// Follows the page's current position, so the name changes when an earlier page is deleted; the
// third page, for example, is Page2.
QString TRavoMdiPage::DisplayName() const { return QStringLiteral("Page%1").arg(Index()); }

void TRavoMdiPage::PutFirst(TRavoMdiWndItem* item) {
    // Removing first keeps each item in the order at most once; the item then moves to the front.
    Forget(item);
    activation_.insert(activation_.begin(), item);
}

void TRavoMdiPage::Forget(TRavoMdiWndItem* item) {
    // Removes every occurrence of the item, and does nothing when it is absent.
    activation_.erase(std::remove(activation_.begin(), activation_.end(), item), activation_.end());
}

void TRavoMdiPage::ArrangeWindows(TArrangeMode mode) {
    // Works on a copy, so the loop stays valid even if the calls below reorder the member list.
    const std::vector<TRavoMdiWndItem*> order = activation_;  // most recent first
    if (order.empty()) return;
    const TPlacementRules rules{pager_->WndPosDiscrete(), pager_->WndHeightConstraint(), pager_->WndWidthConstraint()};
    const int n = int(order.size());
    // Only the page on screen hands focus to its window at the end.
    const bool shown = pager_->ActivePage() == this;
    if (mode == TArrangeMode::Tile) {
        // The first slot goes to the most recently activated window, the second slot to the one
        // before it, and so on.
        const auto bounds = TileBounds(n, container_->size(), rules);
        for (int i = 0; i < n; ++i) {
            order[size_t(i)]->Window()->ShowNormal();
            order[size_t(i)]->Window()->SetBounds(bounds[size_t(i)]);
        }
    } else {
        const auto bounds = CascadeBounds(n, container_->size(), rules);
        // The least recent first, each later one in front, so the most recent ends on top.
        for (int i = n - 1; i >= 0; --i) {
            TRavoMdiWindow* window = order[size_t(i)]->Window();
            window->ShowNormal();
            window->SetBounds(bounds[size_t(i)]);
            window->raise();
        }
    }
    // The list is not empty here. The most recent window is activated again, and takes focus only
    // when its page is the active one.
    order.front()->Window()->Activate(shown);
}

QPoint TRavoMdiPage::FreePlace(const QSize& size, const TRavoMdiWndItem* except) const {
    std::vector<QRect> others;
    // Other windows count at their normal bounds, not their current geometry, so a minimised or
    // maximised window still reserves its restored place.
    for (const TRavoMdiWndItem* item : activation_)
        if (item != except) others.push_back(item->Window()->NormalBounds());
    const TPlacementRules rules{pager_->WndPosDiscrete(), pager_->WndHeightConstraint(), pager_->WndWidthConstraint()};
    // A hidden page has no real size yet: the cascade then runs without its edges.
    return ::FreePlace(size, others, container_->isVisible() ? container_->size() : QSize(), rules);
}

// --- pages

TRavoMdiPages::~TRavoMdiPages() { Clear(); }

TRavoMdiPage* TRavoMdiPages::Item(int index) const {
    // Any out-of-range index, including -1, gives null. The pager's SetPageIndex(-1) relies on
    // this to show no page.
    return index >= 0 && index < Count() ? pages_[size_t(index)].get() : nullptr;
}

int TRavoMdiPages::IndexOf(const TRavoMdiPage* page) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].get() == page) return int(i);
    return -1;
}

TRavoMdiPage* TRavoMdiPages::FindByIdn(const QString& idn) const {
    // When page names repeat, the first match in list order wins.
    for (const auto& page : pages_)
        if (page->Idn() == idn) return page.get();
    return nullptr;
}

TRavoMdiPage* TRavoMdiPages::FindByData(const void* data) const {
    // A null argument matches the first page whose data was never set.
    for (const auto& page : pages_)
        if (page->Data() == data) return page.get();
    return nullptr;
}

TRavoMdiPage* TRavoMdiPages::Add() {
    // The new page goes last and is not made active.
    pages_.push_back(std::make_unique<TRavoMdiPage>(*pager_));
    return pages_.back().get();
}

void TRavoMdiPages::Delete(int index) {
    TRavoMdiPage* page = Item(index);
    if (!page) return;
    // The new active page is chosen before anything is removed. With three pages: deleting active
    // index 0 picks index 1, which becomes index 0 after the erase; deleting active index 2 picks
    // index 1; deleting the only page shows none.
    if (pager_->ActivePage() == page) pager_->SetPageIndex(index > 0 ? index - 1 : Count() > 1 ? 1 : -1);
    auto owned = std::move(pages_[size_t(index)]);
    pages_.erase(pages_.begin() + index);
    // The page, with its windows and container, is destroyed only after it is out of the vector.
    owned.reset();
    // Windows' group indexes follow page positions, so windows on pages after the deleted one
    // shift down by one.
    pager_->RenumberGroups();
}

void TRavoMdiPages::Clear() {
    // Moves the pager off its active page before any page is freed.
    if (pager_->ActivePage()) pager_->SetPageIndex(-1);
    while (!pages_.empty()) {
        // Pages are freed last first, each one taken out of the vector before it is destroyed at
        // the end of the iteration. No renumbering follows, since no page remains.
        auto owned = std::move(pages_.back());
        pages_.pop_back();
    }
}
