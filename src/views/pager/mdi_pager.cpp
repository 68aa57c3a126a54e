/*
 * Implements the pager. It owns the page list, tracks the active page and shows only that page's
 * container, and routes keyboard shortcuts and lookups by name or data to windows. Switching pages
 * moves focus off the old container before hiding it, then hands focus to the new page's active
 * window, or to the pager itself when focus was inside it. Moving a window between pages updates
 * the source's activation order and list, reparents the widget onto the target container and
 * renumbers its group, with WndMoving emitted before and WndMoved after. Every page container is
 * resized with the pager.
 */
#include "views/pager/mdi_pager.h"

#include "views/pager/mdi_window.h"

#include <QApplication>
#include <QShortcut>

TRavoMdiPager::TRavoMdiPager(QWidget* parent) : QWidget(parent), pages_(*this) {
    // Starts at 150 by 150 until a parent layout sizes it.
    resize(150, 150);
    setFocusPolicy(Qt::NoFocus);
    // Closing frees the focused grid: run it after the key press is done with.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    // The shortcut fires only while focus is on the pager or one of its descendants.
    close->setContext(Qt::WidgetWithChildrenShortcut);
    connect(
        close, &QShortcut::activated, this,
        [this] {
            // Because the connection is queued, the active window is looked up when the call runs,
            // not when the key was pressed.
            if (TRavoMdiWndItem* item = ActiveWindow()) item->Window()->Close();
        },
        Qt::QueuedConnection);
    const QKeySequence nextKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_Tab)};
    // Ctrl+Shift+Tab can arrive as Backtab, so both sequences are registered for moving backwards.
    const QKeySequence previousKeys[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)};
    for (const auto& keys : nextKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { ActivateNextWindow(true); });
    }
    for (const auto& keys : previousKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { ActivateNextWindow(false); });
    }
}

TRavoMdiPager::~TRavoMdiPager() { pages_.Clear(); }

void TRavoMdiPager::SetPageIndex(int index) {
    // -1 is accepted and reaches Item, which gives null and so shows no page.
    if (index < -1 || index >= pages_.Count()) return;
    SetActivePage(pages_.Item(index));
}

void TRavoMdiPager::SetActivePage(TRavoMdiPage* page) {
    if (page == active_) return;
    QWidget* focus = QApplication::focusWidget();
    // Records, before anything is hidden, whether focus was inside the pager.
    const bool hadFocus = focus && (focus == this || isAncestorOf(focus));
    if (active_) {
        TRavoMdiPageControl* old = active_->Container();
        // Focus is parked on the top-level window so it does not stay on a widget that is about to
        // be hidden.
        if (focus && old->isAncestorOf(focus)) window()->setFocus(Qt::OtherFocusReason);
        old->hide();
    }
    active_ = page;
    if (page) {
        TRavoMdiPageControl* c = page->Container();
        // Sized again on show, as well as in resizeEvent.
        c->setGeometry(rect());
        c->show();
        // Raised above the other page containers that share the pager as parent.
        c->raise();
        if (TRavoMdiWndItem* item = page->Windows().Active()) {
            item->Window()->Activate(true);
            emit WndActivate(item, page);
        } else if (hadFocus) {
            // The pager takes focus only if it had it before, so switching pages from elsewhere
            // does not steal focus.
            setFocus(Qt::OtherFocusReason);
        }
    }
    // Emitted also when the page becomes null.
    emit PageChanged();
}

TRavoMdiWndItem* TRavoMdiPager::ActiveWindow() const { return active_ ? active_->Windows().Active() : nullptr; }

bool TRavoMdiPager::ActivateWindow(const void* pageData, const void* itemData, bool focus) {
    TRavoMdiPage* page = pages_.FindByData(pageData);
    TRavoMdiWndItem* item = page ? page->Windows().FindByData(itemData) : nullptr;
    if (!item) return false;
    // The page is switched first, so the window is activated on a visible container.
    SetActivePage(page);
    item->Window()->Activate(focus);
    return true;
}

bool TRavoMdiPager::CloseWindowById(const QString& pageIdn, const QString& windowId) {
    TRavoMdiPage* page = pages_.FindByIdn(pageIdn);
    TRavoMdiWndItem* item = page ? page->Windows().FindById(windowId) : nullptr;
    if (!item) return false;
    // Returns true once the window is found, even if Close then does nothing because the window is
    // disabled.
    item->Window()->Close();
    return true;
}

bool TRavoMdiPager::MoveWindowToPage(const QString& pageIdn, const QString& windowId, const QString& targetIdn) {
    TRavoMdiPage* source = pages_.FindByIdn(pageIdn);
    TRavoMdiPage* target = pages_.FindByIdn(targetIdn);
    TRavoMdiWndItem* item = source ? source->Windows().FindById(windowId) : nullptr;
    if (!item || !target) return false;
    // Same page: reports success without signals or changes.
    if (source == target) return true;
    emit WndMoving(source, item, target);
    TRavoMdiWndList& from = source->Windows();
    const bool wasActive = from.Active() == item;
    // It arrives on the other page as one of its inactive windows.
    item->Window()->Deactivate();
    source->Forget(item);
    // Clears the list's active pointer directly, as a friend, so the source page has no active
    // window while the item is away.
    if (wasActive) from.active_ = nullptr;
    // Take and Put hand the item's ownership from the source list to the target list.
    target->Windows().Put(from.Take(item));
    TRavoMdiWindow* window = item->Window();
    const bool visible = window->isVisibleTo(source->Container());
    window->setParent(target->Container());
    // The new group index makes the window's activation deactivate only its new page's windows.
    window->SetGroupIndex(target->Index());
    window->setVisible(visible);
    // Enters the target's order as most recent, but stays inactive.
    target->PutFirst(item);
    // If the moved window was active, the source's next most recent window takes over, with focus
    // only when the source is the page on screen.
    if (wasActive && !source->ActivationOrder().empty())
        source->ActivationOrder().front()->Window()->Activate(source == active_);
    emit WndMoved(source, item, target);
    return true;
}

void TRavoMdiPager::ActivateNextWindow(bool forward) {
    TRavoMdiWndItem* item = ActiveWindow();
    if (!item) return;
    TRavoMdiWndList& list = item->List();
    TRavoMdiWndItem* next = forward ? list.NextWindow(item) : list.PreviousWindow(item);
    // Nothing happens when there is no neighbour, or when the only neighbour is the window itself.
    if (next && next != item) next->Window()->Activate(true);
}

void TRavoMdiPager::RenumberGroups() {
    for (int i = 0; i < pages_.Count(); ++i) {
        TRavoMdiWndList& list = pages_.Item(i)->Windows();
        // Every window's group index becomes its page's position in the list.
        for (int k = 0; k < list.Count(); ++k) list.Item(k)->Window()->SetGroupIndex(i);
    }
}

void TRavoMdiPager::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Hidden containers are resized too, so a page already fits when it is shown later.
    for (int i = 0; i < pages_.Count(); ++i) pages_.Item(i)->Container()->setGeometry(rect());
}
