// GDAL's no-data filling of a served grid: every void cell filled, within the elevations around it,
// valid cells untouched; large grids with large voids take the coarse path. The floor of the voids
// that reach the grid's edge.
#include "host/dem/void_fill.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct TVoid {
    int FirstColumn, FirstRow, Columns, Rows;
    bool Contains(int column, int row) const
    {
        return column >= FirstColumn && column < FirstColumn + Columns && row >= FirstRow && row < FirstRow + Rows;
    }
};

TEST(VoidFill, LargeVoidsOfLargeGridsAreFilledWithinTheirSurroundings)
{
    // Longer than 1024 cells: a short search, then the rest from coarser grids.
    constexpr int Width = 1500, Depth = 1100;
    const struct {
        const char* Name;
        TVoid Void;
    } cases[] = {
        {"inside", {400, 300, 500, 400}},
        {"at the north-west corner", {0, 0, 600, 500}},
        {"along the east edge", {1300, 0, 200, 1100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A tilted plane with a ripple: the ring around a void spans a known range.
        auto ground = [](int column, int row) {
            return float(200 + 0.5 * column + 0.3 * row + 20 * std::sin(column / 37.0));
        };
        std::vector<float> cells(size_t(Width) * Depth);
        float low = INFINITY, high = -INFINITY;
        for (int row = 0; row < Depth; ++row)
            for (int column = 0; column < Width; ++column) {
                const bool inVoid = c.Void.Contains(column, row);
                cells[size_t(row) * Width + column] = inVoid ? NAN : ground(column, row);
                bool touches = false;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) touches = touches || c.Void.Contains(column + dc, row + dr);
                if (touches && !inVoid) {
                    low = std::min(low, ground(column, row));
                    high = std::max(high, ground(column, row));
                }
            }

        EXPECT_EQ(FillVoids(cells.data(), Width, Depth, "grid"), int64_t(c.Void.Columns) * c.Void.Rows);
        for (int row = 0; row < Depth; ++row)
            for (int column = 0; column < Width; ++column) {
                const float value = cells[size_t(row) * Width + column];
                if (c.Void.Contains(column, row)) {
                    ASSERT_FALSE(std::isnan(value)) << column << ", " << row;
                    ASSERT_GE(value, low) << column << ", " << row;
                    ASSERT_LE(value, high) << column << ", " << row;
                } else {
                    ASSERT_EQ(value, ground(column, row)) << column << ", " << row;
                }
            }
    }
}

TEST(VoidFill, OnlyVoidsThatReachTheEdgeBecomeTheFloor)
{
    // '#' data, '.' a void reaching the edge (through voids side by side or corner to corner), 'o' a
    // void enclosed by data. The void at column 8 of row 3 reaches the edge only by a corner.
    const std::vector<std::string> map = {
        "...#######",  //
        "..#######.",  //
        ".###oo####",  //
        ".#######.#",  //
        "#########.",  //
        "#oo#######",  //
        "####..####",  //
        "###....###",  //
    };
    const int width = int(map[0].size()), depth = int(map.size());
    std::vector<float> cells;
    int64_t reaching = 0;
    for (const std::string& line : map)
        for (const char c : line) {
            cells.push_back(c == '#' ? 50.0f : NAN);
            reaching += c == '.';
        }
    EXPECT_EQ(FloorEdgeVoids(cells.data(), width, depth, -7.5f), reaching);
    for (int row = 0; row < depth; ++row)
        for (int column = 0; column < width; ++column) {
            const float value = cells[size_t(row) * width + column];
            switch (map[row][column]) {
            case '#': EXPECT_EQ(value, 50.0f) << column << ", " << row; break;
            case '.': EXPECT_EQ(value, -7.5f) << column << ", " << row; break;
            default: EXPECT_TRUE(std::isnan(value)) << column << ", " << row;
            }
        }

    std::vector<float> allVoid(6, NAN);
    EXPECT_EQ(FloorEdgeVoids(allVoid.data(), 3, 2, 1.0f), 6);
    EXPECT_EQ(allVoid, std::vector<float>(6, 1.0f));
}

TEST(VoidFill, AGridWithoutVoidsIsLeftAlone)
{
    std::vector<float> cells = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(FillVoids(cells.data(), 3, 2, "grid"), 0);
    EXPECT_EQ(FloorEdgeVoids(cells.data(), 3, 2, 0.0f), 0);
    EXPECT_EQ(cells, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
