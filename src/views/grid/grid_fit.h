#pragma once

// Fitting columns to a grid's width: each visible column keeps its share of the width.

#include <vector>

// Each visible column's share of the visible widths; hidden columns get 0.
std::vector<double> FitRatios(const std::vector<int>& widths, const std::vector<bool>& visible);
// The widths for a grid that wide: the floor of width x share, the first visible column taking
// up the rounding so that the visible widths add up to width - 2 once they reach it. Hidden
// columns keep their width.
std::vector<int> FitWidths(const std::vector<int>& widths, const std::vector<double>& ratios,
                           const std::vector<bool>& visible, int gridWidth);
