#pragma once

#include <vector>

namespace larnowe {

struct Rect final {
    int x = 0, y = 0, w = 0, h = 0;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Geometry of the Window commands inside a client area of areaW × areaH.

// Cascade for windows of the given sizes, back to front: each one a step down
// and to the right of the one behind it, starting again at the top-left when
// a window would no longer fit.
std::vector<Rect> cascadeLayout(const std::vector<Rect>& sizesBackToFront, int areaW, int areaH,
                                int step);

// Horizontal tiling: n windows stacked one above another, each the full
// width. When the rows would be lower than minRowHeight, the area is split
// into as few columns as keep every row at least that high.
std::vector<Rect> tileHorizontalLayout(int n, int areaW, int areaH, int minRowHeight);

// Minimized windows (icons of iconW × iconH) in rows along the bottom, left to
// right, each new row above the last.
std::vector<Rect> iconLayout(int n, int areaW, int areaH, int iconW, int iconH);

} // namespace larnowe
