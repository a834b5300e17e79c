#pragma once

#include <optional>
#include <vector>

namespace larnowe {

struct Rect final {
    int x = 0, y = 0, w = 0, h = 0;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Geometry of the Window commands inside a client area of areaW × areaH.

struct CascadeWindow final {
    int w = 0, h = 0;
    bool minimized = false;
};

struct CascadeRules final {
    int step = 24;   // offset between windows, down and to the right (a title bar)
    int minStep = 8; // the least of a title bar left in view when room is short
    int minW = 160;  // a window is never made smaller than this
    int minH = 72;
};

// Cascade, back to front: each window a step down and to the right of the one
// behind it, so every title bar stays in view. A window that would reach past
// the area at its offset is made smaller (not below the minimum size); when
// even that leaves no room for n steps, the step shrinks, down to minStep.
// Minimized windows get no place and keep theirs.
std::vector<std::optional<Rect>> cascadeLayout(const std::vector<CascadeWindow>& backToFront,
                                               int areaW, int areaH, const CascadeRules& rules);

// Horizontal tiling: n windows stacked one above another, each the full
// width. When the rows would be lower than minRowHeight, the area is split
// into as few columns as keep every row at least that high.
std::vector<Rect> tileHorizontalLayout(int n, int areaW, int areaH, int minRowHeight);

// Minimized windows (icons of iconW × iconH) in rows along the bottom, left to
// right, each new row above the last.
std::vector<Rect> iconLayout(int n, int areaW, int areaH, int iconW, int iconH);

} // namespace larnowe
