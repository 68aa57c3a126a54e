#include "views/pager/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

int SnapDown(int value, int step) {
    if (step <= 1 || value <= 0) return value;
    return value / step * step;
}

int SnapUp(int value, int step) {
    if (step <= 1 || value <= 0) return value;
    return (value + step - 1) / step * step;
}

int TPlacementRules::MinWidth() const {
    // The content's need is rounded up, so that snapping the width down never cuts into it.
    return std::max(discrete > 1 ? widthConstraint * discrete : 0, SnapUp(contentWidth, discrete));
}

namespace {

// Pulls one axis inside [0, extent): the far edge first, then the near one, so a window larger
// than the page sits at 0.
int PullInside(int pos, int size, int extent) {
    if (pos + size > extent) pos = extent - size;
    return std::max(pos, 0);
}

bool HasExtent(const QSize& page) { return page.width() > 0 && page.height() > 0; }

// The top-most, then left-most place where the window covers none of the others: tried at the
// page's corner and along the others' right and bottom edges, snapped to the step.
std::optional<QPoint> UncoveredPlace(const QSize& size, const std::vector<QRect>& others, const QSize& page,
                                     int discrete) {
    std::vector<int> xs{0}, ys{0};
    for (const QRect& r : others) {
        xs.push_back(SnapUp(std::max(r.x() + r.width(), 0), discrete));
        ys.push_back(SnapUp(std::max(r.y() + r.height(), 0), discrete));
    }
    for (auto* v : {&xs, &ys}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    for (int y : ys) {
        if (y + size.height() > page.height()) break;
        for (int x : xs) {
            if (x + size.width() > page.width()) break;
            const QRect wanted(QPoint(x, y), size);
            if (std::none_of(others.begin(), others.end(), [&](const QRect& r) { return r.intersects(wanted); }))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

}  // namespace

QRect PlaceNormal(const QRect& bounds, const QSize& page, const TPlacementRules& rules) {
    const int d = rules.discrete;
    int w = std::max(bounds.width(), rules.MinWidth());
    int h = std::max(bounds.height(), rules.MinHeight());
    int x = bounds.x();
    int y = bounds.y();
    if (HasExtent(page)) {
        // Bounds from a larger screen shrink to the page, never below the minimum size.
        w = std::max(std::min(w, page.width()), rules.MinWidth());
        h = std::max(std::min(h, page.height()), rules.MinHeight());
    }
    w = std::max(SnapDown(w, d), 1);
    h = std::max(SnapDown(h, d), 1);
    if (HasExtent(page)) {
        x = PullInside(x, w, page.width());
        y = PullInside(y, h, page.height());
    } else {
        x = std::max(x, 0);
        y = std::max(y, 0);
    }
    return QRect(SnapDown(x, d), SnapDown(y, d), w, h);
}

QRect PlaceFixed(const QRect& bounds, const QSize& page) {
    if (!HasExtent(page))
        return QRect(std::max(bounds.x(), 0), std::max(bounds.y(), 0), bounds.width(), bounds.height());
    return QRect(PullInside(bounds.x(), bounds.width(), page.width()),
                 PullInside(bounds.y(), bounds.height(), page.height()), bounds.width(), bounds.height());
}

std::vector<QRect> TileBounds(int count, const QSize& page, const TPlacementRules& rules) {
    std::vector<QRect> out;
    if (count <= 0) return out;
    const int d = rules.discrete;
    const int W = std::max(page.width(), 1);
    const int H = std::max(page.height(), 1);
    int rows = count > 3 ? 2 : 1;
    int cols = count / rows + ((rows == 2 && count % 2 == 1) ? 1 : 0);
    int cellW = SnapDown(W / cols, d);
    int cellH = SnapDown(H / rows, d);
    const bool tallLast = rows == 2 && count % 2 == 1;
    if (cellW >= rules.MinWidth() && cellH >= rules.MinHeight()) {
        for (int i = 0; i < count; ++i) {
            const int row = i / cols;
            const int col = i % cols;
            const int h = (tallLast && row == 0 && col == cols - 1) ? 2 * cellH : cellH;
            out.emplace_back(col * cellW, row * cellH, cellW, h);
        }
        return out;
    }
    // Too many windows for two rows: a near-square grid of cells no smaller than the minimum
    // size; windows beyond its cells start over at the first cell.
    const int maxCols = std::max(1, W / std::max(rules.MinWidth(), 1));
    const int maxRows = std::max(1, H / std::max(rules.MinHeight(), 1));
    cols = std::min(maxCols, int(std::ceil(std::sqrt(double(count)))));
    rows = std::min(maxRows, (count + cols - 1) / cols);
    cellW = std::max(SnapDown(W / cols, d), rules.MinWidth());
    cellH = std::max(SnapDown(H / rows, d), rules.MinHeight());
    const int cells = rows * cols;
    for (int i = 0; i < count; ++i) {
        const int cell = i % cells;
        out.emplace_back(cell % cols * cellW, cell / cols * cellH, cellW, cellH);
    }
    return out;
}

std::vector<QRect> CascadeBounds(int count, const QSize& page, const TPlacementRules& rules) {
    std::vector<QRect> out;
    if (count <= 0) return out;
    const int d = rules.discrete;
    const int step = 2 * std::max(d, 1);
    const int W = std::max(page.width(), 1);
    const int H = std::max(page.height(), 1);
    // Each window is one step smaller per window, but the stair stops at half the page: deeper
    // cascades start over at the corner instead of shrinking windows to nothing.
    const int depth = std::clamp(std::min({count, W / 2 / step, H / 2 / step}), 1, count);
    const int w = std::max(SnapDown(W - depth * step, d), std::max(rules.MinWidth(), 1));
    const int h = std::max(SnapDown(H - depth * step, d), std::max(rules.MinHeight(), 1));
    out.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
        // k counts from the least recent window, which sits at the corner.
        const int offset = (k % depth) * step;
        const int x = SnapDown(PullInside(offset, w, W), d);
        const int y = SnapDown(PullInside(offset, h, H), d);
        out[size_t(count - 1 - k)] = QRect(x, y, w, h);
    }
    return out;
}

QPoint FreePlace(const QSize& size, const std::vector<QRect>& others, const QSize& page, const TPlacementRules& rules) {
    if (others.empty()) return QPoint(0, 0);
    const int step = 2 * std::max(rules.discrete, 1);
    const bool bounded = HasExtent(page);
    const int w = bounded ? std::min(size.width(), page.width()) : size.width();
    const int h = bounded ? std::min(size.height(), page.height()) : size.height();
    const auto fits = [&](const QPoint& p) {
        return !bounded || (p.x() + w <= page.width() && p.y() + h <= page.height());
    };
    const auto taken = [&](const QPoint& p) {
        return std::any_of(others.begin(), others.end(), [&](const QRect& r) {
            return std::abs(r.x() - p.x()) < step && std::abs(r.y() - p.y()) < step;
        });
    };
    if (bounded)
        if (const std::optional<QPoint> free = UncoveredPlace(QSize(w, h), others, page, rules.discrete)) return *free;
    const QPoint first =
        QPoint(SnapDown(others.front().x(), rules.discrete), SnapDown(others.front().y(), rules.discrete)) +
        QPoint(step, step);
    QPoint p = first;
    int stair = 0;
    // Each stair ends at the page's edge, so the walk is bounded by the page's size.
    for (int tries = 0; tries < 100000; ++tries) {
        if (!fits(p)) {
            p = QPoint(++stair * step, 0);
            if (!fits(p)) break;  // every stair tried
            continue;
        }
        if (!taken(p)) return p;
        p += QPoint(step, step);
    }
    // Nothing free: the cascade step from the last window, pulled inside when placed.
    return first;
}
