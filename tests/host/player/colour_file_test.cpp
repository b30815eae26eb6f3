// Colour files: the ground's colours from one agree with what gdaldem color-relief makes of the same
// file and elevations; the lines GDAL's format has no meaning for, stops that go down and files
// without stops are refused, naming the line.
#include "host/player/colour_file.h"

#include <cmath>
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "host/kit/host_error.h"
#include "host_test_support.h"
#include "render/ground_palette.h"

namespace {

// Checks colour files from two sides: one test runs gdaldem on a file and compares its raster with
// the ground palette cell by cell, the other feeds short texts through ErrorOf and looks for the
// words of the refusal. Both parse first and then call ColourTableFor with a lowest and a highest
// elevation, because a percentage becomes an elevation only once that range is known. ErrorOf
// turns either outcome into a string, "read" or the error's text, so that accepted and refused
// texts fit one table. The comparison is skipped where gdaldem is not found.
std::string ErrorOf(const std::string& text)
{
    try {
        const TColourFile file = ParseColourFile(text, "c.txt");
        // Percentages in the cases are taken of 200 to 1200, so 50% stands for 700. An order
        // broken by a percentage can come to light only here, which is why this call is inside the
        // try as well.
        ColourTableFor(file, 200, 1200, 1);
        return "read";
    } catch (const THostError& error) {
        return error.what();
    }
}

TEST(ColourFile, TheGroundTakesTheColoursGdaldemGivesTheSameFile)
{
    if (RunHostless("command -v gdaldem").ExitCode != 0)
        GTEST_SKIP() << "gdaldem is not installed (scripts/install-deps installs it)";
    TTempDir dir;
    // 245 to 1075 m over rolling ground, 10 m cells.
    TRasterSpec dem;
    dem.Width = 120;
    dem.Height = 90;
    dem.GeoTransform = {500000, 10, 0, 4000000, 0, -10};
    dem.Srs = "EPSG:32633";
    for (int row = 0; row < dem.Height; ++row)
        for (int column = 0; column < dem.Width; ++column)
            dem.Values.push_back(float(660 + 415 * std::sin(column * 0.05) * std::cos(row * 0.07)));
    // The percentages in the file are shares of the range the raster really has, so the extremes
    // are taken from the values written and not from the formula. With about 245 and 1075, 80%
    // lies near 909, between the stops at 750 and 1500.
    const auto [low, high] = std::minmax_element(dem.Values.begin(), dem.Values.end());
    WriteRaster(dir.File("dem.tif"), "GTiff", dem);
    // Percentages and elevations, the format's separators, a name, a comment, no data, and stops
    // beyond the range at both ends.
    WriteText(dir.File("colours.txt"), "# relief\n"
                                       "0% 20 80 30\n"
                                       "400,90,140,60\n"
                                       "600:160:150:90\n"
                                       "750\tbrown\n"
                                       "80% 200 200 200 255\n"
                                       "1500 255 255 255\n"
                                       "nv 0 0 0 0\n");
    ASSERT_EQ(RunHostless("gdaldem color-relief -q " + dir.File("dem.tif") + " " + dir.File("colours.txt") + " " +
                          dir.File("relief.tif"))
                  .ExitCode,
              0);
    GDALAllRegister();
    GDALDataset* relief = GDALDataset::Open(dir.File("relief.tif").c_str(), GDAL_OF_RASTER);
    ASSERT_NE(relief, nullptr);
    // Three bytes a cell, interleaved: RasterIO is told to step 3 bytes from cell to cell, 3 *
    // Width from row to row and 1 from band to band. The colour of a cell therefore starts at 3 *
    // cell.
    std::vector<uint8_t> rgb(size_t(dem.Width) * dem.Height * 3);
    ASSERT_EQ(relief->RasterIO(GF_Read, 0, 0, dem.Width, dem.Height, rgb.data(), dem.Width, dem.Height, GDT_Byte, 3,
                               nullptr, 3, 3 * dem.Width, 1),
              CE_None);
    GDALClose(relief);

    // The colour pass of the renderer at each cell's centre, before light and haze.
    const TColourTable table = ColourTableFor(ReadColourFile(dir.File("colours.txt")), *low, *high, 1);
    TGridView view{dem.Width, dem.Height, dem.Values.data(), 0, 1200, 0, 900, *low, *high};
    const TGroundPalette palette(view, TGroundColours::Ramp, &table);
    int agreeing = 0;
    for (int row = 0; row < dem.Height; ++row)
        for (int column = 0; column < dem.Width; ++column) {
            const size_t cell = size_t(row) * dem.Width + column;
            const TColour colour = palette.At(dem.Values[cell], {0, 1, 0}, column * 10 + 5, row * 10 + 5);
            const uint8_t* expected = &rgb[3 * cell];
            agreeing += std::abs(colour.Red - expected[0]) <= 3 && std::abs(colour.Green - expected[1]) <= 3 &&
                        std::abs(colour.Blue - expected[2]) <= 3;
        }
    // Of 10800 cells at least 10692 must agree, so at most 108 may differ by more than 3 in some
    // channel.
    EXPECT_GE(agreeing, 0.99 * dem.Width * dem.Height) << "of " << dem.Width * dem.Height << " cells";
}

TEST(ColourFile, LinesWithoutAMeaningAndStopsGoingDownAreRefused)
{
    const struct {
        const char* Text;
        const char* Message;  // nullptr: read
    } cases[] = {
        {"100 10 20 30\n200 40 50 60 128\n", nullptr},
        {"100 10 20 30\n\n# a comment\n50% red\n", nullptr},
        {"100 10 20 30\nhigh 1 2 3\n", "--colours c.txt: line 2: the first field must be an elevation"},
        {"100 10 20\n", "--colours c.txt: line 1: a stop is VALUE R G B [A] or VALUE COLOURNAME in '100 10 20'"},
        {"100 10 20 256\n", "line 1: red, green, blue and alpha must be whole numbers from 0 to 255"},
        {"100 10 20 2.5\n", "line 1: red, green, blue and alpha must be whole numbers from 0 to 255"},
        {"100 mauve\n", "line 1: 'mauve' is no colour name"},
        {"500 10 20 30\n100 40 50 60\n", "--colours c.txt: line 2 goes down from line 1"},
        // 90 % of 200 .. 1200 is 1100, above the next stop's 1000.
        {"90% 10 20 30\n1000 40 50 60\n", "--colours c.txt: line 2 goes down from line 1"},
        {"", "--colours c.txt: no colour stops in it"},
        {"# nothing\nnv 0 0 0\n", "--colours c.txt: no colour stops in it"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.Text);
        // An accepted text must give exactly "read", while a refusal is searched for its message,
        // so a case may give just the telling part of the line.
        if (c.Message == nullptr)
            EXPECT_EQ(error, "read") << c.Text;
        else
            EXPECT_NE(error.find(c.Message), std::string::npos) << c.Text << ": " << error;
    }
}

}  // namespace
