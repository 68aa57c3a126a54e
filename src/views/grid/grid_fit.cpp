/*
 * FitRatios gives each visible column its fraction of the visible total, and FitWidths turns those
 * fractions into whole pixels for a given grid width.
 */
#include "views/grid/grid_fit.h"

#include <cmath>

std::vector<double> FitRatios(const std::vector<int>& widths, const std::vector<bool>& visible) {
    std::vector<double> ratios(widths.size(), 0.0);
    double sum = 0;
    for (size_t i = 0; i < widths.size(); ++i)
        if (visible[i]) sum += widths[i];
    // With no visible width, every share stays 0.
    if (sum <= 0) return ratios;
    for (size_t i = 0; i < widths.size(); ++i)
        if (visible[i]) ratios[i] = widths[i] / sum;
    return ratios;
}

std::vector<int> FitWidths(const std::vector<int>& widths, const std::vector<double>& ratios,
                           const std::vector<bool>& visible, int gridWidth) {
    std::vector<int> out = widths;
    int sum = 0, first = -1;
    for (size_t i = 0; i < out.size(); ++i) {
        if (!visible[i]) continue;
        out[i] = static_cast<int>(std::floor(gridWidth * ratios[i]));
        sum += out[i];
        if (first < 0) first = static_cast<int>(i);
    }
    // Example: width 300 and shares 0.5 and 0.5 give 150 + 150 = 300, which reaches 298, so the
    // first column becomes 148.
    if (first >= 0 && sum + 2 >= gridWidth) out[static_cast<size_t>(first)] += gridWidth - 2 - sum;
    return out;
}
