#pragma once

// The main window's work area: pages of light child windows, only the active page shown. The
// pager owns the windows' life and look and knows nothing of tables; its signals carry the
// window item so the owner can bind each window to its table window.

#include "views/pager/mdi_page.h"

#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdint>

class TRavoMdiPager : public QWidget {
    Q_OBJECT
public:
    explicit TRavoMdiPager(QWidget* parent = nullptr);
    ~TRavoMdiPager() override;

    TRavoMdiPages& Pages() { return pages_; }
    const TRavoMdiPages& Pages() const { return pages_; }
    TRavoMdiPage* AddPage() { return pages_.Add(); }
    TRavoMdiPage* ActivePage() const { return active_; }
    int PageIndex() const { return pages_.IndexOf(active_); }
    // −1 shows no page; other indexes outside the list are ignored.
    void SetPageIndex(int index);
    void SetActivePage(TRavoMdiPage* page);
    // The active page's active window item, if any.
    TRavoMdiWndItem* ActiveWindow() const;

    // Defaults for new windows; colours as 0x00BBGGRR.
    uint32_t WndActiveColor() const { return wndActiveColor_; }
    uint32_t WndInactiveColor() const { return wndInactiveColor_; }
    int WndPosDiscrete() const { return wndPosDiscrete_; }
    int WndHeightConstraint() const { return wndHeightConstraint_; }
    int WndWidthConstraint() const { return wndWidthConstraint_; }
    // The menu of the windows' caption and frame; not owned.
    QMenu* WndPopupMenu() const { return wndPopupMenu_; }
    void SetWndPopupMenu(QMenu* menu) { wndPopupMenu_ = menu; }

    // Makes the window the page's active window and the page the active page; false when the
    // page or the window is not found.
    bool ActivateWindow(const void* pageData, const void* itemData, bool focus);
    // Closes the window as its close button would; false when it is not found.
    bool CloseWindowById(const QString& pageIdn, const QString& windowId);
    // Moves the window to the other page; false when a page or the window is not found.
    bool MoveWindowToPage(const QString& pageIdn, const QString& windowId, const QString& targetIdn);
    // Ctrl+Tab and Ctrl+Shift+Tab: the active page's next or previous window becomes active.
    void ActivateNextWindow(bool forward);

signals:
    void PageChanged();
    void WndInit(TRavoMdiWndItem* item);
    // The item is being freed: its window is hidden and unhooked but still there.
    void WndFree(TRavoMdiWndItem* item);
    void WndActivate(TRavoMdiWndItem* item, TRavoMdiPage* page);
    void WndDeactivate(TRavoMdiWndItem* item, TRavoMdiPage* page);
    void WndClosing(TRavoMdiWndItem* item, TRavoMdiPage* page);
    // The item is gone.
    void WndClosed(TRavoMdiPage* page);
    void WndMoving(TRavoMdiPage* source, TRavoMdiWndItem* item, TRavoMdiPage* target);
    void WndMoved(TRavoMdiPage* source, TRavoMdiWndItem* item, TRavoMdiPage* target);
    void WndPosChanged(TRavoMdiWndItem* item, TRavoMdiPage* page, const QRect& bounds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TRavoMdiPages;
    friend class TRavoMdiPage;
    void RenumberGroups();

    TRavoMdiPages pages_;
    TRavoMdiPage* active_ = nullptr;
    uint32_t wndActiveColor_ = 0xDFBB97;
    uint32_t wndInactiveColor_ = 0xF2E4D7;
    int wndPosDiscrete_ = 8;
    int wndHeightConstraint_ = 8;
    int wndWidthConstraint_ = 12;
    QPointer<QMenu> wndPopupMenu_;
};
