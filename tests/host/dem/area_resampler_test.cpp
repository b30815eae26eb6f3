// Area-average resampling to the served size.
#include "host/dem/area_resampler.h"

#include <cmath>
#include <gtest/gtest.h>

#include "host/dem/load_progress.h"

namespace {

std::vector<float> Resample(int width, int height, std::vector<float> cells, int servedWidth, int servedHeight)
{
    TMemoryRasterSource source("test", width, height, std::move(cells));
    std::vector<float> served(size_t(servedWidth) * servedHeight);
    TLoadProgress progress("test");
    TGridStats stats;
    ReadAreaAverage(source, servedWidth, servedHeight, served.data(), stats, progress);
    return served;
}

TEST(AreaResampler, ServedSizeScalesTheLongerSideToTheLimit)
{
    const struct {
        int Width, Height, MaxSize, ServedWidth, ServedHeight;
    } cases[] = {
        {513, 385, 0, 513, 385},    // no limit
        {513, 385, 513, 513, 385},  // already within
        {8193, 8193, 2049, 2049, 2049},
        {513, 385, 200, 200, 150},  // 385 * 200 / 513 = 150.1
        {385, 513, 200, 150, 200},
        {1000, 3, 10, 10, 1},  // the short side keeps at least one cell
        {7, 5, 2, 2, 1},       // 5 * 2 / 7 = 1.43
    };
    for (const auto& c : cases) {
        int width, height;
        ServedSize(c.Width, c.Height, c.MaxSize, width, height);
        EXPECT_EQ(width, c.ServedWidth) << c.Width << "x" << c.Height << " to " << c.MaxSize;
        EXPECT_EQ(height, c.ServedHeight) << c.Width << "x" << c.Height << " to " << c.MaxSize;
    }
}

TEST(AreaResampler, FourByFourToTwoByTwoAveragesEachQuarter)
{
    std::vector<float> cells;
    for (int i = 1; i <= 16; ++i) cells.push_back(float(i));
    EXPECT_EQ(Resample(4, 4, cells, 2, 2), (std::vector<float>{3.5f, 5.5f, 11.5f, 13.5f}));
}

TEST(AreaResampler, ACellStraddlingTwoServedCellsCountsInEachByItsShare)
{
    // 3 x 3 to 2 x 2: the middle row and column split half and half.
    //   1 2 3
    //   4 5 6
    //   7 8 9
    // Top left: (1*1 + 2*0.5 + 4*0.5 + 5*0.25) / 2.25; top right: (2*0.5 + 3*1 + 5*0.25 + 6*0.5) / 2.25.
    const std::vector<float> served = Resample(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2, 2);
    EXPECT_FLOAT_EQ(served[0], 5.25f / 2.25f);
    EXPECT_FLOAT_EQ(served[1], 8.25f / 2.25f);
    EXPECT_FLOAT_EQ(served[2], (4 * 0.5f + 5 * 0.25f + 7 * 1 + 8 * 0.5f) / 2.25f);
    EXPECT_FLOAT_EQ(served[3], (5 * 0.25f + 6 * 0.5f + 8 * 0.5f + 9 * 1) / 2.25f);
}

TEST(AreaResampler, NoDataCellsAreLeftOutOfTheAverage)
{
    const float nan = std::nanf("");
    const std::vector<float> served = Resample(4, 2,
                                               {nan, 2, nan, nan,  //
                                                4, 6, nan, nan},
                                               2, 1);
    EXPECT_FLOAT_EQ(served[0], 4.0f);  // (2 + 4 + 6) / 3
    EXPECT_TRUE(std::isnan(served[1]));
}

TEST(AreaResampler, UnevenRowsAndColumnsStillCoverEverySourceCell)
{
    // 5 x 7 of ones except one cell: each served cell is 1 unless it covers part of that cell, and the
    // weighted total of the source is kept: 35 + 9 = 44 spread over served cells of 5/3 x 7/3 cells.
    std::vector<float> cells(35, 1.0f);
    cells[3 * 5 + 2] = 10.0f;  // row 3, column 2: the centre
    const std::vector<float> served = Resample(5, 7, cells, 3, 3);
    double total = 0;
    for (float value : served) total += value * (5.0 / 3) * (7.0 / 3);
    EXPECT_NEAR(total, 44.0, 1e-4);
    EXPECT_FLOAT_EQ(served[0], 1.0f);
    EXPECT_GT(served[4], 1.0f);
}

}  // namespace
