/*
 * Implements a light child window drawn by hand. It has a frame, a caption on the top or left edge
 * with an icon, elided text and close, maximise and minimise buttons, and a client area with the
 * content widget above an optional bottom bar. The window's state (normal, maximised or minimised)
 * decides its geometry. normalBounds_ keeps the normal bounds that were asked for, and every
 * placement goes through the placement helpers against the parent page's size, which is read only
 * while the page is visible. An event filter on the parent re-places the window when the page is
 * resized or shown, and filters on the content activate the window on a click. Activating
 * deactivates sibling windows of the same group, and the caption colour follows the active,
 * inactive and flash states.
 */
#include "views/pager/mdi_window.h"

#include "views/controls/drawing.h"
#include "views/images/image_lists.h"
#include "views/pager/mdi_window_button.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {

// Caption height in pixels at the base size. Scaled multiplies other pixel sizes by CaptionSize()
// / kCaption96.
constexpr int kCaption96 = 19;
constexpr int kButton96 = 13;
// Milliseconds between flash ticks.
constexpr int kFlashInterval = 150;
constexpr int kFlashSteps = 6;  // on, off, on, off, on, off

}  // namespace

TRavoMdiWindow::TRavoMdiWindow(QWidget* parent)
    : QWidget(parent), activeColor_(0xDFBB97), inactiveColor_(0xF2E4D7), flashColor_(0x60C8F8),
      flashTimer_(new QTimer(this)), closeButton_(new TRavoMdiWindowButton(TMdiButtonKind::Close, this)),
      maxButton_(new TRavoMdiWindowButton(TMdiButtonKind::Maximize, this)),
      minButton_(new TRavoMdiWindowButton(TMdiButtonKind::Minimize, this)) {
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Needed so mouseMoveEvent sees hovering without a button pressed and can set the resize
    // cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    flashTimer_->setInterval(kFlashInterval);
    connect(flashTimer_, &QTimer::timeout, this, &TRavoMdiWindow::FlashTick);
    // The close is handled after the click: the owner may free the window and its buttons.
    connect(closeButton_, &QAbstractButton::clicked, this, &TRavoMdiWindow::Close, Qt::QueuedConnection);
    connect(maxButton_, &QAbstractButton::clicked, this, &TRavoMdiWindow::Maximize);
    connect(minButton_, &QAbstractButton::clicked, this, &TRavoMdiWindow::Minimize);
    // When focus lands inside an inactive window, for example by keyboard, the window becomes
    // active without moving focus again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && !active_ && isAncestorOf(now)) Activate(false);
    });
    // Puts the parent filter on the first parent; ParentChange moves it later.
    WatchParent();
    LayoutChildren();
}

TRavoMdiWindow::~TRavoMdiWindow() = default;

void TRavoMdiWindow::SetCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    // Only the caption band is repainted.
    update(CaptionRect());
}

void TRavoMdiWindow::SetIconIndex(int index) {
    // Repaints even when the index is unchanged.
    iconIndex_ = index;
    update(CaptionRect());
}

void TRavoMdiWindow::SetCaptionPosition(TMdiCaptionPosition position) {
    if (captionPosition_ == position) return;
    captionPosition_ = position;
    if (state_ == TMdiWindowState::Minimized) ApplyGeometry(CollapsedBand(pos()));  // turns with the caption
    LayoutChildren();
    update();
}

void TRavoMdiWindow::SetCaptionVisible(bool visible) {
    if (captionVisible_ == visible) return;
    captionVisible_ = visible;
    LayoutChildren();
    update();
}

void TRavoMdiWindow::SetActiveColor(uint32_t color) {
    activeColor_ = color;
    update();
}

void TRavoMdiWindow::SetInactiveColor(uint32_t color) {
    inactiveColor_ = color;
    update();
}

void TRavoMdiWindow::SetFlashColor(uint32_t color) {
    flashColor_ = color;
    update();
}

void TRavoMdiWindow::SetCanMaximize(bool can) {
    if (canMaximize_ == can) return;
    canMaximize_ = can;
    LayoutChildren();
    update(CaptionRect());
}

void TRavoMdiWindow::SetContent(QWidget* content, QWidget* bottomBar) {
    content_ = content;
    bottomBar_ = bottomBar;
    WatchContent(content);
    // Mouse presses on a scroll area reach its viewport, so the viewport is filtered as well as
    // the area itself.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(content)) WatchContent(area->viewport());
    WatchContent(bottomBar);
    LayoutChildren();
}

void TRavoMdiWindow::WatchContent(QWidget* widget) {
    if (widget) widget->installEventFilter(this);
}

bool TRavoMdiWindow::IsFlashing() const { return flashTimer_->isActive(); }

// --- activation

void TRavoMdiWindow::Activate(bool focus) {
    const bool was = active_;
    active_ = true;
    // Focus goes to focusControl_ only when the window is visible and focus is not already inside
    // it.
    if (focus && focusControl_ && isVisible() && !isAncestorOf(QApplication::focusWidget()))
        focusControl_->setFocus(Qt::OtherFocusReason);
    // Raised on every call, even when already active.
    raise();
    // Repaint, the Activated signal and sibling deactivation happen only on the change from
    // inactive to active.
    if (was) return;
    update();
    emit Activated();
    // One active window per group of siblings.
    if (!parentWidget()) return;
    for (auto* sibling : parentWidget()->findChildren<TRavoMdiWindow*>(Qt::FindDirectChildrenOnly)) {
        if (sibling == this) continue;
        // A sibling is deactivated when both share a positive group index, or when the sibling's
        // group is 0 or less. For a window in group 2, siblings in groups 2 and 0 lose activation,
        // and one in group 3 keeps it.
        if ((groupIndex_ > 0 && sibling->groupIndex_ == groupIndex_) || sibling->groupIndex_ <= 0)
            sibling->Deactivate();
    }
}

void TRavoMdiWindow::Deactivate() {
    if (!active_) return;
    active_ = false;
    update();
    emit Deactivated();
}

// --- states

void TRavoMdiWindow::SetState(TMdiWindowState state) {
    if (state_ == state) return;
    // Leaving the normal state saves the bounds to return to.
    if (state_ == TMdiWindowState::Normal) normalBounds_ = Wanted();
    state_ = state;
    // Each button shows its restore glyph while its own state is on.
    maxButton_->SetRestore(state == TMdiWindowState::Maximized);
    minButton_->SetRestore(state == TMdiWindowState::Minimized);
    switch (state) {
    // Placed from the saved bounds against the current page size.
    case TMdiWindowState::Normal: ApplyGeometry(PlaceNormal(normalBounds_, PageSize(), Rules())); break;
    case TMdiWindowState::Maximized: FollowPage(); break;
    // The collapsed band starts at the saved normal top-left.
    case TMdiWindowState::Minimized: ApplyGeometry(CollapsedBand(normalBounds_.topLeft())); break;
    }
    LayoutChildren();
    update();
}

void TRavoMdiWindow::Maximize() {
    // Ignored while disabled or when maximising is not allowed. A second call toggles back to
    // normal.
    if (!isEnabled() || !canMaximize_) return;
    SetState(state_ == TMdiWindowState::Maximized ? TMdiWindowState::Normal : TMdiWindowState::Maximized);
    Activate(true);
    emit Maximized();
}

void TRavoMdiWindow::Minimize() {
    if (!isEnabled()) return;
    SetState(state_ == TMdiWindowState::Minimized ? TMdiWindowState::Normal : TMdiWindowState::Minimized);
    Activate(true);
    emit Minimized();
}

void TRavoMdiWindow::RestoreState(TMdiWindowState state) {
    // Sets the state directly, without toggling, activating or emitting. A maximised state is
    // refused silently when the window cannot maximise.
    if (state == TMdiWindowState::Maximized && !canMaximize_) return;
    SetState(state);
}

void TRavoMdiWindow::Close() {
    if (!isEnabled()) return;
    // The owner may free the window from CloseRequested: nothing of it is touched after that.
    const bool destroy = destroyOnClose_;
    // Hidden before the signal, so the window disappears even if the owner keeps it until
    // deleteLater runs.
    if (destroy) hide();
    emit CloseRequested();
    if (destroy) deleteLater();
}

// --- flash

void TRavoMdiWindow::Flash() {
    if (!isEnabled()) return;
    // Restarts the sequence even when a flash is already running.
    flashCount_ = 0;
    flashOn_ = false;
    flashTimer_->start();
    Activate(true);
}

void TRavoMdiWindow::FlashTick() {
    if (flashCount_ < kFlashSteps) {
        // Ticks 0, 2 and 4 turn the flash colour on, and ticks 1, 3 and 5 turn it off. The seventh
        // tick stops the timer, about 1050 ms after start.
        flashOn_ = flashCount_ % 2 == 0;
        ++flashCount_;
    } else {
        flashTimer_->stop();
        flashOn_ = false;
    }
    update();
}

// --- placement

QSize TRavoMdiWindow::PageSize() const {
    // A page is measured only while it is on screen; a hidden one (the pager not shown yet, or
    // another sheet) has no real size, and bounds from the layout wait for it as they are.
    QWidget* page = parentWidget();
    // Returns an empty size when there is no parent or it is hidden.
    if (!page || !page->isVisible()) return QSize();
    return page->size();
}

// An empty normalBounds_ means none was stored yet, so the current geometry stands in.
QRect TRavoMdiWindow::Wanted() const { return normalBounds_.isEmpty() ? geometry() : normalBounds_; }

TPlacementRules TRavoMdiWindow::Rules() const {
    TPlacementRules rules = rules_;
    if (content_ && content_->minimumWidth() > 0) {
        const int frame = 4;  // the normal state's
        const bool left = captionVisible_ && captionPosition_ == TMdiCaptionPosition::Left;
        // With a content minimum width of 200 and a left caption of 19, the width is 200 + 8 + 19
        // = 227.
        rules.contentWidth = content_->minimumWidth() + 2 * frame + (left ? CaptionSize() : 0);
    }
    return rules;
}

void TRavoMdiWindow::ApplyGeometry(const QRect& bounds) {
    // PosChanged is emitted only when the geometry really changes.
    if (bounds == geometry()) return;
    setGeometry(bounds);
    emit PosChanged(bounds);
}

void TRavoMdiWindow::SetBounds(const QRect& bounds) {
    switch (state_) {
    case TMdiWindowState::Normal:
        // Stored after placement without a page size, so the kept bounds do not depend on the
        // page. The shown geometry is then placed against the page.
        normalBounds_ = PlaceNormal(bounds, QSize(), Rules());
        ApplyGeometry(PlaceNormal(normalBounds_, PageSize(), Rules()));
        break;
    case TMdiWindowState::Minimized: {
        const QRect band = PlaceFixed(QRect(bounds.topLeft(), size()), PageSize());
        // The band keeps its size. Restoring later opens the normal window at the band's place.
        normalBounds_ = QRect(band.topLeft(), Wanted().size());  // restored where the band was left
        ApplyGeometry(band);
        break;
    }
    case TMdiWindowState::Maximized: break;  // fills its page
    }
}

void TRavoMdiWindow::DragTo(const QRect& bounds) {
    SetBounds(bounds);
    // After a drag, the normal bounds become what is shown, as placed against the page, rather
    // than the unclipped request.
    if (state_ == TMdiWindowState::Normal) normalBounds_ = geometry();
}

QRect TRavoMdiWindow::NormalBounds() const { return Wanted(); }

void TRavoMdiWindow::SetNormalBounds(const QRect& bounds) {
    // In other states, only the stored bounds change; they take effect when the window returns to
    // normal.
    if (state_ == TMdiWindowState::Normal)
        SetBounds(bounds);
    else
        normalBounds_ = PlaceNormal(bounds, QSize(), Rules());
}

void TRavoMdiWindow::FollowPage() {
    QWidget* page = parentWidget();
    if (!page) return;
    switch (state_) {
    case TMdiWindowState::Maximized: ApplyGeometry(page->rect()); break;
    case TMdiWindowState::Minimized:
        // Waits until the page has a real size, so the band is not placed against an empty one.
        if (!PageSize().isEmpty()) ApplyGeometry(CollapsedBand(normalBounds_.topLeft()));
        break;
    case TMdiWindowState::Normal:
        // Every size the page passes through (shown before it is laid out, a smaller screen)
        // places the window from the bounds asked for, so none of them is kept.
        normalBounds_ = PlaceNormal(Wanted(), QSize(), Rules());
        ApplyGeometry(PlaceNormal(normalBounds_, PageSize(), Rules()));
        break;
    }
}

void TRavoMdiWindow::WatchParent() {
    // Moves the filter from the old parent to the new one.
    if (watchedParent_) watchedParent_->removeEventFilter(this);
    watchedParent_ = parentWidget();
    if (watchedParent_) watchedParent_->installEventFilter(this);
}

// --- metrics

int TRavoMdiWindow::CaptionSize() const { return std::max(kCaption96, fontMetrics().height() + 5); }

// With a caption of 23, 13 scales to round(13 × 23 / 19) = 16.
int TRavoMdiWindow::Scaled(int pixels) const { return int(std::lround(pixels * CaptionSize() / double(kCaption96))); }

// Never smaller than at the base size.
int TRavoMdiWindow::ButtonSize() const { return std::max(kButton96, Scaled(kButton96)); }

int TRavoMdiWindow::MinimizedThickness() const { return CaptionSize() + 5; }

QRect TRavoMdiWindow::CollapsedBand(const QPoint& at) const {
    // As wide (or high, for a left caption) as in the normal state on this page.
    const int t = MinimizedThickness();
    // The band's length follows the normal size as placed on the current page.
    const QSize n = PlaceNormal(normalBounds_, PageSize(), Rules()).size();
    const QSize size = captionPosition_ == TMdiCaptionPosition::Top ? QSize(n.width(), t) : QSize(t, n.height());
    return PlaceFixed(QRect(at, size), PageSize());
}

// 4 pixels in the normal state, and 2 when maximised or minimised.
int TRavoMdiWindow::FrameWidth() const { return state_ == TMdiWindowState::Normal ? 4 : 2; }

QRect TRavoMdiWindow::CaptionRect() const {
    if (!captionVisible_) return QRect();
    const int f = FrameWidth();
    if (captionPosition_ == TMdiCaptionPosition::Top) return QRect(f, f, width() - 2 * f, CaptionSize());
    // A left caption runs the full inner height.
    return QRect(f, f, CaptionSize(), height() - 2 * f);
}

QRect TRavoMdiWindow::ClientRect() const {
    const int f = FrameWidth();
    const int c = captionVisible_ ? CaptionSize() : 0;
    QRect r = rect().adjusted(f, f, -f, -f);
    if (captionPosition_ == TMdiCaptionPosition::Top)
        r.setTop(r.top() + c);
    else
        r.setLeft(r.left() + c);
    // A minimised window has no client height.
    if (state_ == TMdiWindowState::Minimized) r.setSize(QSize(std::max(r.width(), 0), 0));
    // When the frame and caption exceed the window, negative sizes are clamped to 0.
    return r.isValid() ? r : QRect(r.topLeft(), QSize(std::max(r.width(), 0), std::max(r.height(), 0)));
}

TRavoMdiWindowButton* TRavoMdiWindow::Button(TMdiButtonKind kind) const {
    switch (kind) {
    case TMdiButtonKind::Close: return closeButton_;
    case TMdiButtonKind::Maximize: return maxButton_;
    case TMdiButtonKind::Minimize: return minButton_;
    }
    return nullptr;
}

void TRavoMdiWindow::LayoutChildren() {
    const QRect cap = CaptionRect();
    const int b = ButtonSize();
    closeButton_->setVisible(captionVisible_);
    maxButton_->setVisible(captionVisible_ && canMaximize_);
    minButton_->setVisible(captionVisible_);
    if (captionVisible_) {
        // Close first, then maximise (when the window may be maximised), then minimise.
        const int offsets[] = {2, 18, 34};
        // With no maximise button, minimise takes the second slot and only two buttons are placed.
        TRavoMdiWindowButton* order[] = {closeButton_, canMaximize_ ? maxButton_ : minButton_, minButton_};
        const int count = canMaximize_ ? 3 : 2;
        for (int i = 0; i < count; ++i) {
            if (captionPosition_ == TMdiCaptionPosition::Top)
                order[i]->setGeometry(cap.right() + 1 - Scaled(offsets[i] + 13), cap.top() + Scaled(2), b, b);
            else
                order[i]->setGeometry(cap.left() + Scaled(2), cap.top() + Scaled(offsets[i]), b, b);
        }
    }
    const QRect client = ClientRect();
    // The bar counts only if it is not hidden relative to this window.
    const bool bar = bottomBar_ && bottomBar_->isVisibleTo(this);
    // The bar never takes more than the client height; the content gets what is left.
    const int barHeight = bar ? std::min(bottomBar_->height(), client.height()) : 0;
    if (bar) bottomBar_->setGeometry(client.left(), client.bottom() + 1 - barHeight, client.width(), barHeight);
    if (content_)
        content_->setGeometry(client.left(), client.top(), client.width(), std::max(client.height() - barHeight, 0));
}

// --- painting

QColor TRavoMdiWindow::CaptionColour() const {
    // Flashing overrides both the active and inactive colours.
    return ColourOf(flashOn_ ? flashColor_ : active_ ? activeColor_ : inactiveColor_);
}

void TRavoMdiWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor colour = CaptionColour();
    // The frame takes the caption colour; a collapsed window has none.
    p.fillRect(rect(), state_ == TMdiWindowState::Minimized ? palette().color(QPalette::Button) : colour);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!captionVisible_) return;
    const QRect cap = CaptionRect();
    p.fillRect(cap, colour);

    // A negative index means no icon.
    QIcon icon = iconIndex_ >= 0 ? ListImage(TImageListKind::Images16, iconIndex_) : QIcon();
    const bool hasIcon = !icon.isNull();
    const int iconSpace = hasIcon ? Scaled(17) : 0;
    const int iconSide = std::max(16, Scaled(16) - 2);
    const bool top = captionPosition_ == TMdiCaptionPosition::Top;
    int buttonsStart = 0;  // along the caption, where its first visible button starts
    for (auto* button : {closeButton_, maxButton_, minButton_}) {
        if (!button->isVisibleTo(this)) continue;
        const int start = top ? button->x() : button->geometry().bottom() + 1;
        // For a top caption, keeps the smallest x among visible buttons, with 0 meaning none yet.
        // For a left caption, the buttons stack downward, so it keeps the largest bottom edge + 1.
        buttonsStart = top ? (buttonsStart ? std::min(buttonsStart, start) : start) : std::max(buttonsStart, start);
    }
    p.setPen(Qt::black);
    p.setFont(font());
    if (top) {
        if (hasIcon)
            icon.paint(&p, QRect(cap.left() + 1, cap.top() + (cap.height() - iconSide) / 2, iconSide, iconSide));
        const int left = cap.left() + iconSpace + 4;
        // The text stops 2 pixels before the first button, or before the caption end when no
        // button shows.
        const int right = (buttonsStart ? buttonsStart : cap.right() + 1) - 2;
        const QRect textRect(left, cap.top(), std::max(right - left, 0), cap.height());
        // Elided with an ellipsis to the space left between the icon and the buttons.
        const QString text = fontMetrics().elidedText(caption_, Qt::ElideRight, textRect.width());
        DrawAlignedText(p, textRect, text, false, taLeft, isEnabled());
    } else {
        // The caption runs upwards from the bottom, the icon at its start.
        if (hasIcon)
            icon.paint(&p,
                       QRect(cap.left() + (cap.width() - iconSide) / 2, cap.bottom() - iconSide, iconSide, iconSide));
        // The length runs from the caption bottom, less the icon and a 4 pixel gap, up to 2 pixels
        // below the lowest button.
        const int length = cap.bottom() + 1 - iconSpace - 4 - (buttonsStart ? buttonsStart + 2 : cap.top());
        const QString text = fontMetrics().elidedText(caption_, Qt::ElideRight, std::max(length, 0));
        p.save();
        p.translate(cap.left(), cap.bottom() + 1 - iconSpace - 4);
        // After translating to the text start and rotating by −90 degrees, x runs upwards, so the
        // text reads from bottom to top.
        p.rotate(-90);
        DrawAlignedText(p, QRect(0, 0, std::max(length, 0), cap.width()), text, false, taLeft, isEnabled());
        p.restore();
    }
}

void TRavoMdiWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Buttons and content follow every size change.
    LayoutChildren();
}

// --- mouse

int TRavoMdiWindow::HitTest(const QPoint& pos) const {
    // In the caption the result is a move, except when maximised. Edges count only in the normal
    // state, and a corner combines two edge flags. For a normal window 200 wide, x = 197 gives
    // RightEdge.
    if (CaptionRect().contains(pos)) return state_ == TMdiWindowState::Maximized ? None : Move;
    if (state_ != TMdiWindowState::Normal) return None;
    const int f = FrameWidth();
    int edges = None;
    if (pos.x() < f) edges |= LeftEdge;
    if (pos.x() >= width() - f) edges |= RightEdge;
    if (pos.y() < f) edges |= TopEdge;
    if (pos.y() >= height() - f) edges |= BottomEdge;
    return edges;
}

void TRavoMdiWindow::mousePressEvent(QMouseEvent* event) {
    // A right click activates the window and is then passed on, so context menus still work.
    if (event->button() == Qt::RightButton) Activate(true);
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    Activate(true);
    // The hit, press point and start geometry fix what this drag does until release.
    dragEdges_ = HitTest(event->position().toPoint());
    dragStart_ = event->globalPosition().toPoint();
    dragGeometry_ = geometry();
    event->accept();
}

void TRavoMdiWindow::mouseMoveEvent(QMouseEvent* event) {
    // With no drag running, the move only sets the cursor for the edge under the pointer.
    if (dragEdges_ == None || !(event->buttons() & Qt::LeftButton)) {
        const int edges = HitTest(event->position().toPoint());
        const bool diagonalDown = edges == (LeftEdge | TopEdge) || edges == (RightEdge | BottomEdge);
        const bool diagonalUp = edges == (RightEdge | TopEdge) || edges == (LeftEdge | BottomEdge);
        if (diagonalDown)
            setCursor(Qt::SizeFDiagCursor);
        else if (diagonalUp)
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (LeftEdge | RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (edges & (TopEdge | BottomEdge))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - dragStart_;
    QRect r = dragGeometry_;
    if (dragEdges_ == Move) {
        r.translate(delta);
    } else {
        // The left and top edges are clamped so they never cross the opposite edge. The right and
        // bottom edges are left to the placement rules.
        if (dragEdges_ & LeftEdge) r.setLeft(std::min(r.left() + delta.x(), r.right()));
        if (dragEdges_ & RightEdge) r.setRight(r.right() + delta.x());
        if (dragEdges_ & TopEdge) r.setTop(std::min(r.top() + delta.y(), r.bottom()));
        if (dragEdges_ & BottomEdge) r.setBottom(r.bottom() + delta.y());
    }
    // Every drag step goes through the same placement as SetBounds.
    DragTo(r);
}

void TRavoMdiWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragEdges_ = None;
    QWidget::mouseReleaseEvent(event);
}

void TRavoMdiWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && CaptionRect().contains(event->position().toPoint())) {
        // Cancels the drag started by the first press, so the toggle does not also move the
        // window.
        dragEdges_ = None;
        Maximize();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool TRavoMdiWindow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // A tip shows only over the caption when a hint is set. Any other tooltip is hidden, and
        // the event is consumed either way.
        if (!hint_.isEmpty() && CaptionRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), hint_, this, CaptionRect());
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::ParentChange) WatchParent();
    // The content's minimum width changed (a book's columns were laid out).
    if (event->type() == QEvent::LayoutRequest) FollowPage();
    if (event->type() == QEvent::FontChange) {
        // A new font changes the caption size, so a collapsed band is rebuilt at its place.
        if (state_ == TMdiWindowState::Minimized) ApplyGeometry(CollapsedBand(pos()));
        LayoutChildren();
    }
    return QWidget::event(event);
}

bool TRavoMdiWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent_) {
        // The parent's resize or show re-places the window; the event itself is never consumed.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) FollowPage();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        // A left or right press inside the content activates the window without moving focus.
        if (button == Qt::LeftButton || button == Qt::RightButton) Activate(false);
        break;
    }
    case QEvent::Show:
    case QEvent::Hide:
        // Showing or hiding the bar changes the split between the bar and the content.
        if (watched == bottomBar_) LayoutChildren();
        break;
    default: break;
    }
    return false;
}
