/*
 * Checks the layout functions with plain numbers and no widgets: the cascade's offsets and
 * restart, tiles that fill the area, and icon rows built up from the bottom edge.
 */
#include "core/arrange.h"

#include <gtest/gtest.h>

using namespace larnowe;

namespace {

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

} // namespace

TEST(Cascade, StepsDownRightAndRestartsWhenTheNextWouldNotFit) {
    const Rect size{0, 0, 475, 221};
    const auto r = cascadeLayout({size, size, size}, 1000, 700, 24);
    EXPECT_EQ(r[0], (Rect{0, 0, 475, 221}));
    EXPECT_EQ(r[1], (Rect{24, 24, 475, 221}));
    EXPECT_EQ(r[2], (Rect{48, 48, 475, 221}));
    const auto small = cascadeLayout({size, size, size}, 500, 300, 24);
    // The second window still fits the width of 500, since 24 + 475 = 499.
    EXPECT_EQ(small[1], (Rect{24, 24, 475, 221}));
    EXPECT_EQ(small[2].x, 0); // 48 + 475 > 500
}

struct TileCase {
    int n, w, h, minRow;
    int columns;
};

class Tile : public ::testing::TestWithParam<TileCase> {};

TEST_P(Tile, CoversTheAreaWithoutOverlap) {
    const TileCase& c = GetParam();
    const auto r = tileHorizontalLayout(c.n, c.w, c.h, c.minRow);
    ASSERT_EQ(int(r.size()), c.n);
    long area = 0;
    int columns = 0, lastX = -1;
    for (std::size_t i = 0; i < r.size(); ++i) {
        area += long(r[i].w) * r[i].h;
        // Counting changes of x gives the number of columns as long as the tiles are listed column
        // by column.
        if (r[i].x != lastX) {
            ++columns;
            lastX = r[i].x;
        }
        if (c.columns == 1) {
            EXPECT_EQ(r[i].w, c.w) << "full width in one column";
        }
        // The minimum gives way when the area is too low: 50 / 3 allows rows of 16 although 100 is
        // asked for.
        EXPECT_GE(r[i].h, std::min(c.minRow, c.h / c.n));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlaps(r[i], r[j])) << i << " " << j;
    }
    // Since no tiles overlap, an equal sum also means no gaps, provided they stay inside the area.
    EXPECT_EQ(area, long(c.w) * c.h);
    EXPECT_EQ(columns, c.columns);
}

// Seven rows in 600 would be 85 high, below 100, so two columns are needed. A height of 300 takes
// three such rows, so ten windows need four columns.
INSTANTIATE_TEST_SUITE_P(Cases, Tile,
                         ::testing::Values(TileCase{1, 800, 600, 100, 1},
                                           TileCase{2, 800, 600, 100, 1},
                                           TileCase{6, 800, 600, 100, 1},
                                           TileCase{7, 800, 600, 100, 2},
                                           TileCase{10, 800, 300, 100, 4},
                                           TileCase{3, 800, 50, 100, 3}));

TEST(Tile, TwoWindowsOneAboveTheOther) {
    const auto r = tileHorizontalLayout(2, 800, 601, 80);
    // The odd pixel of 601 goes to the lower row.
    EXPECT_EQ(r[0], (Rect{0, 0, 800, 300}));
    EXPECT_EQ(r[1], (Rect{0, 300, 800, 301}));
}

TEST(Icons, RowsAlongTheBottomFromTheLeft) {
    const auto r = iconLayout(5, 350, 400, 160, 30);
    EXPECT_EQ(r[0], (Rect{0, 370, 160, 30}));
    EXPECT_EQ(r[1], (Rect{160, 370, 160, 30}));
    EXPECT_EQ(r[2], (Rect{0, 340, 160, 30})); // two per row fit
    // The fifth icon starts the third row: 400 - 3 * 30 = 310.
    EXPECT_EQ(r[4], (Rect{0, 310, 160, 30}));
}
