#pragma once

// A light child window floating on a pager page: an owner-drawn caption band with icon, text and
// buttons, a frame that sizes it in the normal state, and one content widget (with an optional
// bar under it) in the client area. It never leaves its page.

#include "views/pager/placement.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdint>

class QTimer;
class TRavoMdiWindowButton;
enum class TMdiButtonKind;

enum class TMdiWindowState { Normal, Minimized, Maximized };
enum class TMdiCaptionPosition { Top, Left };

class TRavoMdiWindow : public QWidget {
    Q_OBJECT
public:
    explicit TRavoMdiWindow(QWidget* parent);
    ~TRavoMdiWindow() override;

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Shown as a tooltip over the caption band.
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint) { hint_ = hint; }
    // An image of the 16-pixel list; negative for none. Without an index, Icon is drawn.
    int IconIndex() const { return iconIndex_; }
    void SetIconIndex(int index);

    TMdiCaptionPosition CaptionPosition() const { return captionPosition_; }
    void SetCaptionPosition(TMdiCaptionPosition position);
    bool CaptionVisible() const { return captionVisible_; }
    void SetCaptionVisible(bool visible);

    // Colours as 0x00BBGGRR.
    uint32_t ActiveColor() const { return activeColor_; }
    void SetActiveColor(uint32_t color);
    uint32_t InactiveColor() const { return inactiveColor_; }
    void SetInactiveColor(uint32_t color);
    uint32_t FlashColor() const { return flashColor_; }
    void SetFlashColor(uint32_t color);

    int PosDiscrete() const { return rules_.discrete; }
    void SetPosDiscrete(int discrete) { rules_.discrete = std::max(discrete, 0); }
    int HeightConstraint() const { return rules_.heightConstraint; }
    void SetHeightConstraint(int steps) { rules_.heightConstraint = std::max(steps, 0); }
    int WidthConstraint() const { return rules_.widthConstraint; }
    void SetWidthConstraint(int steps) { rules_.widthConstraint = std::max(steps, 0); }
    // Windows of one positive group (or of none, 0 and below) share one active window.
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    bool CanMaximize() const { return canMaximize_; }
    void SetCanMaximize(bool can);
    // Whether Close hides and frees the window itself; otherwise its owner handles CloseRequested.
    bool DestroyOnClose() const { return destroyOnClose_; }
    void SetDestroyOnClose(bool on) { destroyOnClose_ = on; }
    // The control that takes the focus when the window becomes active.
    QWidget* FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget* control) { focusControl_ = control; }
    // The client area's content, and a bar kept under it while the bar is visible.
    void SetContent(QWidget* content, QWidget* bottomBar);

    TMdiWindowState State() const { return state_; }
    bool IsActive() const { return active_; }
    // The caption shows the flash colour.
    bool FlashOn() const { return flashOn_; }
    bool IsFlashing() const;

    void Activate(bool focus = true);
    void Deactivate();
    // The caption buttons' actions; nothing while the window is disabled.
    void Maximize();
    void Minimize();
    void Close();
    // Back to the normal state without activating (arranging windows).
    void ShowNormal() { SetState(TMdiWindowState::Normal); }
    // A state the layout kept, taken without activating the window (the page's active window is
    // the one the layout says); maximised only when the window may be.
    void RestoreState(TMdiWindowState state);
    // Three flashes of the caption, and the window becomes active.
    void Flash();
    // One step of the flash; the window's timer calls it every 150 ms.
    void FlashTick();

    // Moves and sizes the window by the page's rules (normal state: minimum size and snapping).
    // The bounds asked for are kept: a page too small for them (not laid out yet, or a smaller
    // screen) shows the window pulled inside, and it goes back to them when the page grows.
    void SetBounds(const QRect& bounds);
    // The bounds of the normal state as asked for (snapped), also while maximised or minimised.
    QRect NormalBounds() const;
    void SetNormalBounds(const QRect& bounds);
    // The rules the window is placed by: the pager's, and no narrower than the content's minimum
    // width (a book never hides its quantities).
    TPlacementRules Rules() const;

    // The caption band's thickness and the buttons' side: 19 and 13 at 96 DPI, more when the
    // font needs it.
    int CaptionSize() const;
    int ButtonSize() const;
    int FrameWidth() const;
    QRect CaptionRect() const;
    QRect ClientRect() const;
    TRavoMdiWindowButton* Button(TMdiButtonKind kind) const;

signals:
    void Activated();
    void Deactivated();
    void CloseRequested();
    void Maximized();
    void Minimized();
    void PosChanged(const QRect& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Edge { None = 0, LeftEdge = 1, TopEdge = 2, RightEdge = 4, BottomEdge = 8, Move = 16 };

    QColor CaptionColour() const;
    int Scaled(int pixels) const;
    int MinimizedThickness() const;
    QRect CollapsedBand(const QPoint& at) const;
    QSize PageSize() const;
    int HitTest(const QPoint& pos) const;
    void ApplyGeometry(const QRect& bounds);
    // The normal bounds asked for; the present place until any were.
    QRect Wanted() const;
    // A move or resize by the mouse: what the page allows becomes the place asked for.
    void DragTo(const QRect& bounds);
    void SetState(TMdiWindowState state);
    void LayoutChildren();
    void FollowPage();
    void WatchParent();
    void WatchContent(QWidget* widget);

    QString caption_;
    QString hint_;
    int iconIndex_ = -1;
    TMdiCaptionPosition captionPosition_ = TMdiCaptionPosition::Top;
    bool captionVisible_ = true;
    uint32_t activeColor_;
    uint32_t inactiveColor_;
    uint32_t flashColor_;
    TPlacementRules rules_;
    int groupIndex_ = 0;
    bool canMaximize_ = true;
    bool destroyOnClose_ = true;
    QPointer<QWidget> focusControl_;
    QPointer<QWidget> content_;
    QPointer<QWidget> bottomBar_;
    QPointer<QWidget> watchedParent_;

    TMdiWindowState state_ = TMdiWindowState::Normal;
    QRect normalBounds_;  // asked for: snapped and of the minimum size, not pulled inside the page
    bool active_ = false;
    bool flashOn_ = false;
    int flashCount_ = 0;
    QTimer* flashTimer_;

    int dragEdges_ = None;
    QPoint dragStart_;
    QRect dragGeometry_;

    TRavoMdiWindowButton* closeButton_;
    TRavoMdiWindowButton* maxButton_;
    TRavoMdiWindowButton* minButton_;
};
