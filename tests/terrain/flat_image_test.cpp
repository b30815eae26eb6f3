// The height-map image: its colour ramp, the fitting of the control to the grid, and the colouring of
// a whole grid at once, which must give every cell the colour that PlotHeight gives it.
#include "terrain/flat_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "grid/height_ramp.h"
#include "util/alloc_seam.h"

namespace {

TRgb PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qBlue(p))};
}

// The integer elevation of a grid value, worked out here in double: nearest, halves to even; NaN and
// everything at or below -2^31 is the lowest int32, everything at or above 2^31 the highest.
int32_t ExpectedElevation(float value)
{
    const double v = value;
    if (std::isnan(v) || v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    const double down = std::floor(v);
    const double rest = v - down;
    double r = rest < 0.5 ? down : rest > 0.5 ? down + 1 : (std::fmod(down, 2.0) == 0 ? down : down + 1);
    return static_cast<int32_t>(r);
}

TEST(FlatImageRamp, ColoursOfTheRampWithItsRangeFrom0To1000)
{
    struct Case {
        int Elevation;
        TRgb Colour;
    };
    const Case cases[] = {
        {std::numeric_limits<int>::min(), {0, 0, 255}},
        {-1, {0, 0, 255}},
        {0, {0, 0, 255}},
        {1, {0, 1, 255}},
        {2, {1, 2, 255}},
        {250, {98, 180, 236}},
        {500, {180, 255, 180}},
        {750, {236, 180, 98}},
        {998, {255, 2, 1}},
        {1000, {255, 0, 0}},
        {1001, {255, 0, 0}},
        {std::numeric_limits<int>::max(), {255, 0, 0}},
    };
    TFlatImage image;
    EXPECT_EQ(image.MinHeight(), 0);
    EXPECT_EQ(image.MaxHeight(), 1000);
    image.SetGridSize(QPoint(static_cast<int>(std::size(cases)), 1));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) image.PlotHeight(QPoint(i, 0), cases[i].Elevation);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].Elevation);
        EXPECT_EQ(PixelAt(image.OffscreenBitmap(), i, 0), cases[i].Colour);
    }
}

TEST(FlatImageRamp, PlotHeightOutsideTheBitmapChangesNothing)
{
    TFlatImage image;
    image.SetGridSize(QPoint(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) image.PlotHeight(QPoint(x, y), 500);
    const QImage before = image.OffscreenBitmap().copy();
    for (const QPoint cell : {QPoint(-1, 0), QPoint(0, -1), QPoint(2, 0), QPoint(0, 2)}) image.PlotHeight(cell, 0);
    EXPECT_EQ(image.OffscreenBitmap(), before);
}

// The control at (8, 8), 321 x 321 pixels, centre (168, 168), fitted with FixSide 321.
TEST(FlatImageFit, TheControlTakesTheGridsProportionsAboutItsCentre)
{
    struct Case {
        QPoint Grid;
        QRect Expected;
    };
    const Case cases[] = {
        {{200, 100}, {8, 88, 321, 160}},  // 160.5 rounds to the even 160
        {{100, 200}, {88, 8, 160, 321}},
        {{300, 300}, {8, 8, 321, 321}},
        {{1, 1}, {8, 8, 321, 321}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Grid.x() << " x " << c.Grid.y());
        TFlatImage image;
        image.setGeometry(8, 8, 321, 321);
        image.SetFixSide(321);
        image.SetGridSize(c.Grid);
        EXPECT_EQ(image.geometry(), c.Expected);
        EXPECT_EQ(image.OffscreenBitmap().size(), QSize(c.Grid.x(), c.Grid.y()));
    }
}

// Grid values that test the rounding and the ends of the ramp, repeated over a grid.
std::vector<float> AwkwardValues()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {0.0f,           -0.0f,         0.5f,           1.5f,       2.5f,        -0.5f,       -1.5f,  249.5f,
            250.5f,         499.5f,        998.5f,         999.5f,     1000.5f,     -100.5f,     -99.5f, 899.5f,
            900.5f,         nan,           -nan,           inf,        -inf,        1e10f,       -1e10f, 2147483648.0f,
            -2147483648.0f, 2147483520.0f, -2147483520.0f, 8388607.5f, -8388607.5f, 0.49999997f, 1e-30f, -1e-30f,
            123.456f,       750.0f,        33.3f};
}

// Fills a grid of the given size with the awkward values and with a slow ramp across the range.
std::vector<float> AwkwardGrid(int width, int depth, float low, float high)
{
    const std::vector<float> awkward = AwkwardValues();
    std::vector<float> grid(static_cast<size_t>(width) * depth);
    for (size_t i = 0; i < grid.size(); ++i) {
        if (i % 3 == 0)
            grid[i] = awkward[(i / 3) % awkward.size()];
        else
            grid[i] = low + (high - low) * static_cast<float>(i % 4099) / 4098.0f + 0.5f * static_cast<float>(i % 2);
    }
    return grid;
}

struct GridCase {
    int Width, Depth;
    int MinHeight, MaxHeight;
};

// Sizes on either side of the point where the grid is coloured on several threads (two for
// 1100 x 500); a range too wide
// for a table; a negative range.
const GridCase GridCases[] = {
    {7, 5, 0, 1000}, {700, 401, 0, 1000}, {1100, 500, -100, 900}, {97, 61, -3'000'000, 3'000'000},
    {33, 1, -5, 5},  {1, 33, 0, 1},
};

TEST(FlatImagePlotGrid, EveryCellHasTheColourThatPlotHeightGivesIt)
{
    for (const GridCase& c : GridCases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Depth << ", ramp " << c.MinHeight << " .. "
                                        << c.MaxHeight);
        const std::vector<float> grid = AwkwardGrid(c.Width, c.Depth, c.MinHeight - 20.0f, c.MaxHeight + 20.0f);

        TFlatImage byGrid, byCell;
        for (TFlatImage* image : {&byGrid, &byCell}) {
            image->SetMinHeight(c.MinHeight);
            image->SetMaxHeight(c.MaxHeight);
            image->SetGridSize(QPoint(c.Width, c.Depth));
        }
        byGrid.PlotGrid(grid.data(), c.Width, c.Depth);
        // The order of the run: column by column, each column top to bottom.
        for (int column = 0; column < c.Width; ++column)
            for (int row = 0; row < c.Depth; ++row)
                byCell.PlotHeight(QPoint(column, row),
                                  ExpectedElevation(grid[static_cast<size_t>(row) * c.Width + column]));

        int mismatches = 0;
        for (int row = 0; row < c.Depth && mismatches < 5; ++row)
            for (int column = 0; column < c.Width && mismatches < 5; ++column) {
                const QRgb got = byGrid.OffscreenBitmap().pixel(column, row);
                const QRgb want = byCell.OffscreenBitmap().pixel(column, row);
                if (got == want) continue;
                ++mismatches;
                ADD_FAILURE() << "cell (" << column << ", " << row << ") value "
                              << grid[static_cast<size_t>(row) * c.Width + column] << ": " << std::hex << got
                              << " instead of " << want;
            }
    }
}

TEST(FlatImagePlotGrid, HalvesRoundToTheEvenNeighbour)
{
    // Worked out from the ramp 0 .. 1000: 0 is (0, 0, 255), 1 is (0, 1, 255), 2 is (1, 2, 255),
    // 998 is (255, 2, 1) and 999 is (255, 1, 0).
    const float values[] = {0.5f, 1.5f, 2.5f, 998.5f, 999.5f, -0.5f};
    const TRgb expected[] = {{0, 0, 255}, {1, 2, 255}, {1, 2, 255}, {255, 2, 1}, {255, 0, 0}, {0, 0, 255}};
    TFlatImage image;
    image.SetGridSize(QPoint(6, 1));
    image.PlotGrid(values, 6, 1);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(PixelAt(image.OffscreenBitmap(), i, 0), expected[i]);
    }
}

TEST(FlatImagePlotGrid, ALargeGridIsColouredToItsLastCell)
{
    // Large enough (over 32 MB) for a bitmap of its own mapping and several threads; the last row is
    // the one the calling thread colours, the first is a worker's.
    const int width = 2901, depth = 2900;
    std::vector<float> grid(static_cast<size_t>(width) * depth, 250.0f);
    grid.front() = 1000.0f;
    grid.back() = 500.0f;
    grid[static_cast<size_t>(depth / 2) * width + width - 1] = -7.0f;
    TFlatImage image;
    image.SetGridSize(QPoint(width, depth));
    image.PlotGrid(grid.data(), width, depth);
    const QImage& bitmap = image.OffscreenBitmap();
    EXPECT_EQ(PixelAt(bitmap, 0, 0), (TRgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(bitmap, 1, 0), (TRgb{98, 180, 236}));
    EXPECT_EQ(PixelAt(bitmap, width - 1, depth / 2), (TRgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(bitmap, width - 2, depth - 1), (TRgb{98, 180, 236}));
    EXPECT_EQ(PixelAt(bitmap, width - 1, depth - 1), (TRgb{180, 255, 180}));

    // The map shown is the bitmap scaled over the control: a uniform grid stays uniform.
    image.resize(150, 150);
    image.DrawMap();
    EXPECT_EQ(image.Picture().size(), QSize(150, 150));
    EXPECT_EQ(PixelAt(image.Picture(), 75, 75), (TRgb{98, 180, 236}));
}

}  // namespace

namespace {
// A grid of the given size whose cell (column, row) holds (column * 7 + row * 13) % 1000.
std::vector<float> StripedGrid(int width, int depth)
{
    std::vector<float> grid(static_cast<size_t>(width) * depth);
    for (int row = 0; row < depth; ++row)
        for (int column = 0; column < width; ++column)
            grid[static_cast<size_t>(row) * width + column] = static_cast<float>((column * 7 + row * 13) % 1000);
    return grid;
}

// Makes the named allocations fail while it lives.
struct FailingAllocations {
    explicit FailingAllocations(std::vector<std::string> names)
    {
        SetAllocationFailHook(
            [names](std::string_view what) { return std::find(names.begin(), names.end(), what) != names.end(); });
    }
    ~FailingAllocations() { SetAllocationFailHook({}); }
};

// The number of distinct colours of a picture.
size_t ColourCount(const QImage& picture)
{
    std::vector<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) colours.push_back(picture.pixel(x, y));
    std::sort(colours.begin(), colours.end());
    return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}
}  // namespace

TEST(FlatImageSampled, AGridWhoseBitmapCannotBeHadIsSampledDownIntoOneOfItsProportions)
{
    struct Case {
        int Width, Depth;
        std::vector<std::string> Failing;
        QSize Bitmap;
    };
    const Case cases[] = {
        {40000, 3, {"bitmap"}, {16384, 1}},
        {5000, 20000, {"bitmap"}, {4096, 16384}},
        {3000, 2000, {"bitmap"}, {1024, 683}},  // smaller than 16384 and 4096 already: the 1024 one
        {20000, 10, {"bitmap"}, {16384, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Depth);
        const std::vector<float> grid = StripedGrid(c.Width, c.Depth);
        FailingAllocations failing(c.Failing);
        TFlatImage sampled, byCell;
        sampled.SetGridSize(QPoint(c.Width, c.Depth));
        ASSERT_FALSE(sampled.OffscreenBitmap().isNull());
        EXPECT_TRUE(sampled.Sampled());
        const QImage& bitmap = sampled.OffscreenBitmap();
        EXPECT_EQ(bitmap.size(), c.Bitmap);
        EXPECT_LE(std::max(bitmap.width(), bitmap.height()), 16384);
        sampled.PlotGrid(grid.data(), c.Width, c.Depth);

        // Each pixel has the colour PlotHeight gives the cell under the pixel's centre, and PlotHeight
        // on every cell (the run's order) paints the same picture.
        byCell.SetGridSize(QPoint(c.Width, c.Depth));
        const bool cellByCell = c.Width * static_cast<int64_t>(c.Depth) <= 20'000'000;  // else too slow
        if (cellByCell)
            for (int column = 0; column < c.Width; ++column)
                for (int row = 0; row < c.Depth; ++row)
                    byCell.PlotHeight(QPoint(column, row),
                                      ExpectedElevation(grid[static_cast<size_t>(row) * c.Width + column]));
        int mismatches = 0;
        for (int y = 0; y < bitmap.height() && mismatches < 5; y += std::max(1, bitmap.height() / 50))
            for (int x = 0; x < bitmap.width() && mismatches < 5; x += std::max(1, bitmap.width() / 200)) {
                const int column = static_cast<int>((2 * int64_t{x} + 1) * c.Width / (2 * int64_t{bitmap.width()}));
                const int row = static_cast<int>((2 * int64_t{y} + 1) * c.Depth / (2 * int64_t{bitmap.height()}));
                const TRgb want =
                    RampColour(ExpectedElevation(grid[static_cast<size_t>(row) * c.Width + column]), 0, 1000);
                if (PixelAt(bitmap, x, y) != want) {
                    ++mismatches;
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") does not show cell (" << column << ", " << row
                                  << ")";
                }
                if (cellByCell && byCell.OffscreenBitmap().pixel(x, y) != bitmap.pixel(x, y)) {
                    ++mismatches;
                    ADD_FAILURE() << "PlotHeight paints pixel (" << x << ", " << y << ") differently";
                }
            }

        // The picture shown is not blank: it holds the grid's colours.
        sampled.resize(321, std::max(1, 321 * c.Depth / c.Width));
        sampled.DrawMap();
        EXPECT_GT(ColourCount(sampled.Picture()), 10u);
    }
}

TEST(FlatImageSampled, AGridBeyondTheToolkitsWidestBitmapIsSampledDown)
{
    // QImage holds no RGB32 image wider than about 67 million pixels.
    const int width = 70'000'000;
    std::vector<float> grid(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) grid[static_cast<size_t>(i)] = i < width / 2 ? 0.0f : 1000.0f;
    TFlatImage image;
    image.SetFixSide(321);
    image.SetGridSize(QPoint(width, 1));
    ASSERT_FALSE(image.OffscreenBitmap().isNull());
    EXPECT_EQ(image.OffscreenBitmap().size(), QSize(16384, 1));
    image.PlotGrid(grid.data(), width, 1);
    EXPECT_EQ(PixelAt(image.OffscreenBitmap(), 0, 0), (TRgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(image.OffscreenBitmap(), 16383, 0), (TRgb{255, 0, 0}));
    image.DrawMap();
    EXPECT_EQ(image.Picture().size(), QSize(321, 1));
    EXPECT_EQ(PixelAt(image.Picture(), 2, 0), (TRgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(image.Picture(), 318, 0), (TRgb{255, 0, 0}));
}

TEST(FlatImageSampled, WhenNoBitmapCanBeHadAtAnySizeTheBitmapStaysEmpty)
{
    FailingAllocations failing({"bitmap", "sampled bitmap"});
    for (QPoint grid : {QPoint(7, 5), QPoint(40000, 3)}) {
        TFlatImage image;
        image.SetGridSize(grid);
        EXPECT_TRUE(image.OffscreenBitmap().isNull()) << grid.x() << " x " << grid.y();
        EXPECT_FALSE(image.Sampled());
    }
}

TEST(FlatImageSampled, ASmallGridHasNoSmallerSizeToFallBackOn)
{
    FailingAllocations failing({"bitmap"});
    TFlatImage small;
    small.SetGridSize(QPoint(7, 5));
    EXPECT_TRUE(small.OffscreenBitmap().isNull());
}
