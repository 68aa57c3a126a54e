#pragma once

// The button at the right of a lookup combo that opens its list.

#include <QWidget>

class TRavoPickButton : public QWidget {
    Q_OBJECT
public:
    // 0 disabled, 1 normal, 2 under the mouse (or always entered), 3 pressed.
    enum TState : int { pbDisabled = 0, pbNormal, pbHot, pbPressed };

    explicit TRavoPickButton(QWidget* parent = nullptr);

    TState State() const { return state_; }
    bool AlwaysEntered() const { return alwaysEntered_; }
    void SetAlwaysEntered(bool entered);
    QSize sizeHint() const override;

signals:
    void Pressed();
    void Released();
    // A left press released over the button.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TState RestingState() const;
    void SetState(TState state);

    TState state_ = pbNormal;
    bool alwaysEntered_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
};
