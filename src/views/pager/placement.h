#pragma once

// Where windows go on a page: keeping a window inside its page on a grid of discrete steps, and
// the tile and cascade arrangements. Pure geometry, so the window and the page share one rule.

#include <QRect>
#include <QSize>

#include <vector>

struct TPlacementRules {
    int discrete = 8;          // positions and sizes snap down to multiples of this when > 1
    int heightConstraint = 8;  // minimum height in steps
    int widthConstraint = 12;  // minimum width in steps
    int contentWidth = 0;      // minimum width in pixels that the window's content needs
    int MinWidth() const;
    int MinHeight() const { return discrete > 1 ? heightConstraint * discrete : 0; }
};

// Rounds a non-negative value down to a multiple of the step (steps of 1 or less leave it alone).
int SnapDown(int value, int step);
// Rounds a non-negative value up to a multiple of the step.
int SnapUp(int value, int step);

// Bounds of a window in the normal state: at least the minimum size, no larger than the page
// (unless the page is smaller than the minimum), inside the page and snapped. An empty page
// size skips the page's limits.
QRect PlaceNormal(const QRect& bounds, const QSize& page, const TPlacementRules& rules);
// Bounds of a window of fixed size (collapsed to its caption): only pulled inside the page.
QRect PlaceFixed(const QRect& bounds, const QSize& page);

// Tiling n windows on a page: one rect per window, most recently activated first.
std::vector<QRect> TileBounds(int count, const QSize& page, const TPlacementRules& rules);
// Cascading n windows: one rect per window, most recently activated first (it ends on top).
std::vector<QRect> CascadeBounds(int count, const QSize& page, const TPlacementRules& rules);

// Where a new window of the size goes on a page: the corner of an empty page, else the top-most,
// left-most place where it covers no other window, else one cascade step (two discrete steps)
// right of and below the last window (others: the page's windows, most recently activated first).
// A corner another window already has is passed over; a stair that would leave the page starts
// again at the top, one step further right each time.
QPoint FreePlace(const QSize& size, const std::vector<QRect>& others, const QSize& page, const TPlacementRules& rules);
