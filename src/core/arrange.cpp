/*
 * Window geometry worked out in integer arithmetic from counts and sizes alone. The three
 * functions share no state and can be called in any order. The cascade answers by index with an
 * empty optional for a minimized window, while the tiling and icon layouts return one rectangle
 * per window and an empty list when n is zero or negative.
 */
#include "core/arrange.h"

#include <algorithm>

namespace larnowe {

std::vector<std::optional<Rect>> cascadeLayout(const std::vector<CascadeWindow>& windows, int areaW,
                                               int areaH, const CascadeRules& rules) {
    std::vector<std::optional<Rect>> out(windows.size());
    const auto shown = std::count_if(windows.begin(), windows.end(),
                                     [](const CascadeWindow& w) { return !w.minimized; });
    // At least 1 here, and step at least minStep below, so std::clamp gets a lower bound that does
    // not exceed its upper one.
    const int minStep = std::max(rules.minStep, 1);
    int step = std::max(rules.step, minStep);
    if (shown > 1) {
        // The front window still needs its minimum size at the last offset.
        const int room = std::min(areaW - rules.minW, areaH - rules.minH);
        // With 11 windows in 800 × 300 and the default rules, room is min(640, 228) = 228 and 228
        // / 10 gives a step of 22 instead of 24.
        step = std::clamp(room / int(shown - 1), minStep, step);
    }
    int offset = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const CascadeWindow& w = windows[i];
        if (w.minimized)
            continue;
        const int width = std::max(std::min(w.w, areaW - offset), rules.minW);
        const int height = std::max(std::min(w.h, areaH - offset), rules.minH);
        out[i] = Rect{offset, offset, width, height};
        offset += step;
    }
    return out;
}

std::vector<Rect> tileHorizontalLayout(int n, int areaW, int areaH, int minRowHeight) {
    std::vector<Rect> out;
    if (n <= 0)
        return out;
    const int rowsFit = std::max(1, areaH / std::max(minRowHeight, 1));
    // Division rounded up: 5 windows with room for 3 rows need (5 + 2) / 3 = 2 columns.
    const int columns = std::min(n, (n + rowsFit - 1) / rowsFit);
    out.reserve(std::size_t(n));
    // Earlier columns take the extra window when n does not divide evenly.
    int placed = 0;
    for (int c = 0; c < columns; ++c) {
        // Each width is the distance to the next column's start, so rounding leaves no gap: 100
        // over 3 columns gives 33, 33 and 34.
        const int x = areaW * c / columns;
        const int w = areaW * (c + 1) / columns - x;
        // The windows left, shared over the columns left and rounded up: 5 in 2 columns gives 3,
        // then 2.
        const int inColumn = (n - placed + (columns - c) - 1) / (columns - c);
        for (int r = 0; r < inColumn; ++r) {
            const int y = areaH * r / inColumn;
            const int h = areaH * (r + 1) / inColumn - y;
            out.push_back({x, y, w, h});
        }
        placed += inColumn;
    }
    return out;
}

std::vector<Rect> iconLayout(int n, int areaW, int areaH, int iconW, int iconH) {
    std::vector<Rect> out;
    if (n <= 0)
        return out;
    const int perRow = std::max(1, areaW / std::max(iconW, 1));
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int row = i / perRow;
        const int col = i % perRow;
        out.push_back({col * iconW, areaH - (row + 1) * iconH, iconW, iconH});
    }
    return out;
}

} // namespace larnowe
