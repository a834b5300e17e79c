/*
 * Checks the arithmetic that places child windows: a cascade, a tiling and rows of icons. The
 * layout functions take counts, sizes and limits and return rectangles in the order of the input,
 * so the tests need no real windows. The cascade and tile tables check general properties for many
 * sizes, and the single tests after them pin exact rectangles.
 */
#include "casenames.h"
#include "core/arrange.h"

#include <gtest/gtest.h>

using namespace larnowe;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

// The comparisons are strict, so rectangles that only share an edge do not overlap: one ending at
// y 300 and one starting there are neighbours.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct CascadeCase {
    const char* name;
    std::vector<CascadeWindow> windows; // back to front
    int areaW, areaH;
    int step; // the step expected between the windows shown
};

class Cascade : public ::testing::TestWithParam<CascadeCase> {};

// 24 is the step where there is room and 8 the smallest step; 160 by 72 is the least window size.
constexpr CascadeRules kRules{24, 8, 160, 72};

// Every window shown gets a place one step further down and to the right,
// inside the area as long as the minimum size allows, never below it; a
// window keeps its size where it fits.
TEST_P(Cascade, LeavesEveryTitleBarInView) {
    const CascadeCase& c = GetParam();
    const auto r = cascadeLayout(c.windows, c.areaW, c.areaH, kRules);
    ASSERT_EQ(r.size(), c.windows.size());
    int offset = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const CascadeWindow& w = c.windows[i];
        // A minimized window gets an empty entry that keeps the indexes in line with the input.
        // The continue also skips the step, so it leaves no gap in the cascade.
        if (w.minimized) {
            EXPECT_FALSE(r[i]) << i;
            continue;
        }
        ASSERT_TRUE(r[i]) << i;
        EXPECT_EQ(r[i]->x, offset) << i;
        EXPECT_EQ(r[i]->y, offset) << i;
        EXPECT_GE(r[i]->w, kRules.minW) << i;
        EXPECT_GE(r[i]->h, kRules.minH) << i;
        // The exact width is checked only where the least width still fits at this offset. In an
        // area 150 wide, 160 does not fit even at offset 0, and just the lower bound above
        // applies.
        if (offset + kRules.minW <= c.areaW) {
            EXPECT_EQ(r[i]->w, std::min(w.w, c.areaW - offset)) << i;
        }
        if (offset + kRules.minH <= c.areaH) {
            EXPECT_EQ(r[i]->h, std::min(w.h, c.areaH - offset)) << i;
        }
        offset += c.step;
    }
}

const CascadeWindow kRecipe{475, 221, false};
const CascadeWindow kTiled{1280, 357, false};
const CascadeWindow kMinimized{475, 221, true};

// The step is the room left beyond the least size, shared among the steps and kept within 8 to 24.
// For three windows in 200 by 90 that is (200 - 160) / 2 = 20 across and (90 - 72) / 2 = 9 down,
// and the smaller, 9, is used. Ten windows in 528 by 230 get (230 - 72) / 9 = 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cascade,
    ::testing::Values(
        CascadeCase{"ThreeWithRoomKeepTheirSize", {kRecipe, kRecipe, kRecipe}, 1000, 700, 24},
        CascadeCase{"LargerThanTheAreaShrink", {kTiled, kTiled}, 1280, 700, 24},
        CascadeCase{"RestoredMainWindowThreeShrink", {kRecipe, kRecipe, kRecipe}, 528, 230, 24},
        CascadeCase{"TooSmallForTwoStepsStepShrinks", {kRecipe, kRecipe, kRecipe}, 200, 90, 9},
        CascadeCase{"TooSmallForTheMinimumStepStaysAtLeast", {kRecipe, kRecipe}, 150, 60, 8},
        CascadeCase{"TenWindows", std::vector<CascadeWindow>(10, kRecipe), 1000, 400, 24},
        CascadeCase{"TenWindowsInARestoredMainWindow", std::vector<CascadeWindow>(10, kRecipe), 528,
                    230, 17},
        CascadeCase{
            "MinimizedAreSkipped", {kRecipe, kMinimized, kRecipe, kMinimized}, 1000, 700, 24}),
    caseName);

TEST(Cascade, TiledWindowsNoLongerShareAPlace) {
    const auto r = cascadeLayout({kTiled, kTiled}, 1280, 700, kRules);
    EXPECT_EQ(*r[0], (Rect{0, 0, 1280, 357}));
    // The width shrinks to 1280 - 24 = 1256, while the height of 357 fits in the 676 left and
    // stays.
    EXPECT_EQ(*r[1], (Rect{24, 24, 1256, 357}));
}

struct TileCase {
    const char* name;
    int n, w, h, minRow;
    int columns;
};

class Tile : public ::testing::TestWithParam<TileCase> {};

TEST_P(Tile, CoversTheAreaWithoutOverlap) {
    const TileCase& c = GetParam();
    const auto r = tileHorizontalLayout(c.n, c.w, c.h, c.minRow);
    ASSERT_EQ(int(r.size()), c.n);
    long area = 0;
    // Columns are counted as changes of x from one window to the next, which relies on the windows
    // of a column following one another. Starting at -1 makes the first window, at x 0, count.
    int columns = 0, lastX = -1;
    for (std::size_t i = 0; i < r.size(); ++i) {
        area += long(r[i].w) * r[i].h;
        if (r[i].x != lastX) {
            ++columns;
            lastX = r[i].x;
        }
        if (c.columns == 1) {
            EXPECT_EQ(r[i].w, c.w) << "full width in one column";
        }
        EXPECT_GE(r[i].h, std::min(c.minRow, c.h / c.n));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlaps(r[i], r[j])) << i << " " << j;
    }
    // Works with the overlap check: a gap would make the sum too small, and an overlap that made
    // up for it would fail above.
    EXPECT_EQ(area, long(c.w) * c.h);
    EXPECT_EQ(columns, c.columns);
}

// A column takes as many rows of the minimum height as fit, and at least one. Height 600 holds six
// rows of 100, so seven windows need two columns; 300 holds three, so ten need four; 50 holds
// none, so three windows stand side by side.
INSTANTIATE_TEST_SUITE_P(Cases, Tile,
                         ::testing::Values(TileCase{"OneWindow", 1, 800, 600, 100, 1},
                                           TileCase{"TwoWindows", 2, 800, 600, 100, 1},
                                           TileCase{"SixInOneColumn", 6, 800, 600, 100, 1},
                                           TileCase{"SevenInTwoColumns", 7, 800, 600, 100, 2},
                                           TileCase{"TenInFourColumns", 10, 800, 300, 100, 4},
                                           TileCase{"ThreeSideBySideInALowArea", 3, 800, 50, 100,
                                                    3}),
                         caseName);

TEST(Tile, TwoWindowsOneAboveTheOther) {
    // The odd pixel of 601 goes to the lower window, so the heights 300 and 301 fill the area.
    const auto r = tileHorizontalLayout(2, 800, 601, 80);
    EXPECT_EQ(r[0], (Rect{0, 0, 800, 300}));
    EXPECT_EQ(r[1], (Rect{0, 300, 800, 301}));
}

// 350 / 160 gives two icons a row. Rows start at 400 - 30 = 370 and move up by 30, so the fifth
// icon opens the third row at 310.
TEST(Icons, RowsAlongTheBottomFromTheLeft) {
    const auto r = iconLayout(5, 350, 400, 160, 30);
    EXPECT_EQ(r[0], (Rect{0, 370, 160, 30}));
    EXPECT_EQ(r[1], (Rect{160, 370, 160, 30}));
    EXPECT_EQ(r[2], (Rect{0, 340, 160, 30})); // two per row fit
    EXPECT_EQ(r[4], (Rect{0, 310, 160, 30}));
}

} // namespace
