#pragma once

// The own base controls and panels. Children are laid out (by the panel's layout) inside the
// contents rectangle: the widget reduced by the indent and the frames' widths.

#include "views/controls/control_frames.h"

#include <QWidget>

// A widget that either paints its own background or lets its parent show through.
class TRavoBaseControl : public QWidget {
    Q_OBJECT
public:
    explicit TRavoBaseControl(QWidget* parent = nullptr);

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

private:
    bool transparent_ = false;
};

// A base control with a border: 0 none, 1 single, 2 sunken.
class TRavoWinControl : public TRavoBaseControl {
    Q_OBJECT
public:
    enum TBorderStyle : int { bsNone = 0, bsSingle = 1, bsSunken = 2 };

    explicit TRavoWinControl(QWidget* parent = nullptr);

    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int style);
    int BorderWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int borderStyle_ = bsSunken;
};

// A container of 100 x 100 whose children keep AlignIndent free around them.
class TRavoCustomPanel : public TRavoBaseControl {
    Q_OBJECT
public:
    explicit TRavoCustomPanel(QWidget* parent = nullptr);

    TRavoControlIndent& AlignIndent() { return indent_; }
    const TRavoControlIndent& AlignIndent() const { return indent_; }
    // The rectangle the children are aligned in.
    QRect AlignRect() const { return FramesReduce(indent_.Reduce(rect())); }
    QSize sizeHint() const override { return QSize(100, 100); }

protected:
    // Reduces the rectangle by the frames of a descendant.
    virtual QRect FramesReduce(const QRect& rect) const { return rect; }
    // Applies the indent and the frames to the contents margins and repaints.
    void Realign();

private:
    TRavoControlIndent indent_;
};

class TRavoCustomFramedPanel : public TRavoCustomPanel {
    Q_OBJECT
public:
    explicit TRavoCustomFramedPanel(QWidget* parent = nullptr);

    TRavoControlFrame& Frame() { return frame_; }
    const TRavoControlFrame& Frame() const { return frame_; }

protected:
    QRect FramesReduce(const QRect& rect) const override { return frame_.Reduce(rect); }
    void paintEvent(QPaintEvent* event) override;

private:
    TRavoControlFrame frame_;
};

class TRavoFramedPanel : public TRavoCustomFramedPanel {
    Q_OBJECT
public:
    using TRavoCustomFramedPanel::TRavoCustomFramedPanel;
};

// The outer frame on the panel's edge, the inner one inside the outer frame.
class TRavoCustomDoubleFramedPanel : public TRavoCustomPanel {
    Q_OBJECT
public:
    explicit TRavoCustomDoubleFramedPanel(QWidget* parent = nullptr);

    TRavoControlFrame& OuterFrame() { return outer_; }
    TRavoControlFrame& InnerFrame() { return inner_; }

protected:
    QRect FramesReduce(const QRect& rect) const override { return inner_.Reduce(outer_.Reduce(rect)); }
    void paintEvent(QPaintEvent* event) override;

private:
    TRavoControlFrame outer_;
    TRavoControlFrame inner_;
};

class TRavoDoubleFramedPanel : public TRavoCustomDoubleFramedPanel {
    Q_OBJECT
public:
    using TRavoCustomDoubleFramedPanel::TRavoCustomDoubleFramedPanel;
};

// A bordered container of 100 x 100.
class TRavoGroupPanel : public TRavoWinControl {
    Q_OBJECT
public:
    explicit TRavoGroupPanel(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(100, 100); }
};
