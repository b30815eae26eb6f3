// The cell scans behind no-data marking and the elevation bounds, across the four-cell lanes and the tail.
#include "host/dem/float_scan.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

const float Nan = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

TEST(FloatScan, MarkNoDataTurnsTheMarkerAndNonFiniteCellsIntoNaN)
{
    std::vector<float> cells = {-9999, 3, Inf, 5, -Inf, Nan, 7, -9999, 8, -9999, 1e38f};
    MarkNoData(cells.data(), cells.size(), true, -9999);
    const bool expectedNan[] = {true, false, true, false, true, true, false, true, false, true, false};
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(std::isnan(cells[i]), expectedNan[i]) << "cell " << i;
    EXPECT_EQ(cells[1], 3);
    EXPECT_EQ(cells[10], 1e38f);

    std::vector<float> keep = {-9999, 2, 3, 4, -9999};
    MarkNoData(keep.data(), keep.size(), false, -9999);
    EXPECT_EQ(keep, (std::vector<float>{-9999, 2, 3, 4, -9999}));
}

TEST(FloatScan, ScanBoundsSkipsNaNInEveryPosition)
{
    // Lowest and highest in the vector lanes and in the scalar tail; NaN first, inside and last.
    const struct {
        std::vector<float> Cells;
        float Lowest, Highest;
        int64_t Missing;
    } cases[] = {
        {{Nan, 5, 2, 9, 4, Nan, 3, 8, -1}, -1, 9, 2},
        {{Nan, Nan, Nan, Nan, 6}, 6, 6, 4},
        {{4, 5, 6, 7, 1, 2, 3, 10, 0.5f, Nan}, 0.5f, 10, 1},
        {{-3}, -3, -3, 0},
    };
    for (const auto& c : cases) {
        float lowest = Inf, highest = -Inf;
        EXPECT_EQ(ScanBounds(c.Cells.data(), c.Cells.size(), lowest, highest), c.Missing);
        EXPECT_EQ(lowest, c.Lowest);
        EXPECT_EQ(highest, c.Highest);
    }
    float lowest = Inf, highest = -Inf;
    const float none[] = {Nan, Nan, Nan, Nan, Nan};
    EXPECT_EQ(ScanBounds(none, 5, lowest, highest), 5);
    EXPECT_EQ(lowest, Inf);
}

}  // namespace
