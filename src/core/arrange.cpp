#include "core/arrange.h"

#include <algorithm>

namespace larnowe {

std::vector<Rect> cascadeLayout(const std::vector<Rect>& sizes, int areaW, int areaH, int step) {
    std::vector<Rect> out;
    out.reserve(sizes.size());
    int offset = 0;
    for (const Rect& s : sizes) {
        if (offset > 0 && (offset + s.w > areaW || offset + s.h > areaH))
            offset = 0;
        out.push_back({offset, offset, s.w, s.h});
        offset += std::max(step, 1);
    }
    return out;
}

std::vector<Rect> tileHorizontalLayout(int n, int areaW, int areaH, int minRowHeight) {
    std::vector<Rect> out;
    if (n <= 0)
        return out;
    const int rowsFit = std::max(1, areaH / std::max(minRowHeight, 1));
    const int columns = std::min(n, (n + rowsFit - 1) / rowsFit);
    out.reserve(std::size_t(n));
    // Earlier columns take the extra window when n does not divide evenly.
    int placed = 0;
    for (int c = 0; c < columns; ++c) {
        const int x = areaW * c / columns;
        const int w = areaW * (c + 1) / columns - x;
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
