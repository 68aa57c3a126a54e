#pragma once

// The indent and the frames of the own panels. Each tells its owner when a side changes, so the
// panel realigns its children and repaints.

#include <QColor>
#include <QRect>

#include <functional>

class QPainter;

class TRavoRect {
public:
    explicit TRavoRect(std::function<void()> changed = {}) : changed_(std::move(changed)) {}

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    void SetLeft(int value) { Set(left_, value); }
    void SetTop(int value) { Set(top_, value); }
    void SetRight(int value) { Set(right_, value); }
    void SetBottom(int value) { Set(bottom_, value); }
    void SetAll(int value);
    // The rectangle reduced by the four sides.
    QRect Reduce(const QRect& rect) const { return rect.adjusted(left_, top_, -right_, -bottom_); }

private:
    void Set(int& side, int value);

    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    std::function<void()> changed_;
};

// A panel's indent: the space kept free around its children.
class TRavoControlIndent : public TRavoRect {
public:
    using TRavoRect::TRavoRect;
};

// Edges of a frame.
enum TRavoFrameEdge : int { feLeft = 1, feTop = 2, feRight = 4, feBottom = 8, feAll = 15 };

class TRavoFrame {
public:
    explicit TRavoFrame(std::function<void()> changed = {}) : changed_(std::move(changed)) {}

    // An invalid colour is "none": nothing is drawn, the space is still kept.
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    int Edges() const { return edges_; }
    void SetEdges(int edges);
    int Width() const { return width_; }
    void SetWidth(int width);  // positive; others are ignored

    // The rectangle reduced by the width on every edge the frame has.
    QRect Reduce(const QRect& rect) const;
    // The frame inside the rectangle: a band of the width along each of its edges.
    void Draw(QPainter& painter, const QRect& rect) const;

private:
    void Changed() const;

    QColor color_ = Qt::black;
    int edges_ = 0;
    int width_ = 1;
    std::function<void()> changed_;
};

// A panel's frame.
class TRavoControlFrame : public TRavoFrame {
public:
    using TRavoFrame::TRavoFrame;
};
