#pragma once

// The up-and-down button at the right of a number edit. Holding a half steps again after 450 ms
// and then every 120 ms while the mouse is over a half; releasing steps once more.

#include <QTimer>
#include <QWidget>

class TRavoSpinButton : public QWidget {
    Q_OBJECT
public:
    // 0 disabled, 1 normal, 2 up under the mouse, 3 down under the mouse, 4 up pressed, 5 down pressed.
    enum TState : int { sbDisabled = 0, sbNormal, sbUpHot, sbDownHot, sbUpPressed, sbDownPressed };

    explicit TRavoSpinButton(QWidget* parent = nullptr);

    TState State() const { return state_; }
    QSize sizeHint() const override;

    static constexpr int FirstRepeatMs = 450;
    static constexpr int RepeatMs = 120;

signals:
    void UpClick();
    void DownClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class THalf { None, Up, Down };
    THalf HalfAt(const QPoint& pos) const;
    TState HotState(THalf half) const;
    void SetState(TState state);
    void Step(bool up);
    void StartRepeat();
    void Repeat();
    void StopTimers();

    TState state_ = sbNormal;
    bool pressed_ = false;
    bool pressedUp_ = false;
    QTimer firstTimer_;
    QTimer repeatTimer_;
};
