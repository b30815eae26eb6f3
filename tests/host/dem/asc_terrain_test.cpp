// Our ESRI ASCII grid reader: header variants and the messages for malformed files.
#include <gtest/gtest.h>

#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"
#include "host_test_support.h"

namespace {

// Heights carries no length of its own, so CellCount() marks the end. The copy lets a whole grid
// be compared at once, in row order.
std::vector<float> Cells(const THostTerrain& terrain)
{
    return std::vector<float>(terrain.Heights.get(), terrain.Heights.get() + terrain.CellCount());
}

// The centre variant must come out half a cell lower on both axes: 105 - 10 / 2 = 100 and 205 - 5
// = 200. World Z is the northing negated, so the first row of text, the northernmost, lies along
// WorldMinZ.
TEST(AscTerrain, HeaderVariantsGiveTheSameGridAndEdges)
{
    // Each grid is 3 x 2 with its lower-left corner at (100, 200) and 10 m cells.
    const struct {
        const char* Name;
        const char* Text;
    } cases[] = {
        {"corner", "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\n1 2 3\n4 5 6\n"},
        {"centre, upper case, CRLF",
         "NCOLS 3\r\nNROWS 2\r\nXLLCENTER 105\r\nYLLCENTER 205\r\nCELLSIZE 10\r\n1 2 3\r\n4 5 6\r\n"},
        {"dx and dy, wrapped rows, plus signs", "nrows 2\nncols 3\ndx 10\ndy 10\nxllcorner 100\nyllcorner 200\n"
                                                "1 2\n+3 4 5\n6"},
        {"no-data value, tabs", "ncols\t3\nnrows\t2\nxllcorner\t100\nyllcorner\t200\ncellsize\t10\n"
                                "NODATA_value\t-9999\n1\t2\t3\n4\t5\t6\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case, so no grid is read from an earlier one.
        TTempDir dir;
        WriteText(dir.File("grid.asc"), c.Text);
        const THostTerrain terrain = LoadTerrainFile(dir.File("grid.asc"), {});
        EXPECT_EQ(terrain.Width, 3);
        EXPECT_EQ(terrain.Depth, 2);
        EXPECT_EQ(Cells(terrain), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(terrain.WorldMinX, 100);
        EXPECT_EQ(terrain.WorldMaxX, 130);
        EXPECT_EQ(terrain.WorldMinZ, -220);  // the top edge: northing 200 + 2 * 10
        EXPECT_EQ(terrain.WorldMaxZ, -200);
    }
}

// The lowest is taken over the cells that hold data, here 25 and 40. The marker -9999 must not
// count, though it is the smallest number in the file.
TEST(AscTerrain, NoDataValueIsFilledWithTheLowestOnRequest)
{
    TTempDir dir;
    WriteText(dir.File("holes.asc"),
              "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n-9999 40\n25 -9999\n");
    const THostTerrain terrain = LoadTerrainFile(dir.File("holes.asc"), {.NoData = TNoDataRule::Lowest});
    EXPECT_EQ(Cells(terrain), (std::vector<float>{25, 40, 25, 25}));
    EXPECT_EQ(terrain.FilledCells, 2);
}

TEST(AscTerrain, MalformedFilesAreReportedWithLineAndProblem)
{
    const std::string header = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    // In the last cases, bytes C2 9B are the UTF-8 form of U+009B and are quoted as a code point,
    // while a lone 9B is not valid UTF-8 and is quoted as a byte. The literal is split before "2J"
    // because a hex escape takes in every hex digit that follows, and the 2 would join it.
    const struct {
        std::string Text;
        // Only a part of the full message, so the folder's path may stand before the file name.
        std::string Message;
    } cases[] = {
        {"", "bad.asc: the file is empty"},
        {"ncols 2\nrows 2\n", "bad.asc:2: unknown header keyword 'rows'"},
        {"ncols 2\nnrows\n1 2\n", "bad.asc:2: 'nrows' has no value"},
        {"ncols two\n", "bad.asc:1: the value of 'ncols' is not a number: 'two'"},
        {"ncols 0\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1\n", "bad.asc:1: 'ncols' must be a whole number"},
        {"ncols 2\nncols 2\n", "bad.asc:2: 'ncols' is given twice"},
        {"ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\n1 2\n3 4\n", "bad.asc:5: the header has no 'cellsize'"},
        {"ncols 2\nnrows 2\ncellsize 1\nyllcorner 0\n1 2\n3 4\n", "the header has no 'xllcorner' or 'xllcenter'"},
        {"ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize -1\n1 2\n3 4\n",
         "bad.asc:5: the cell size must be greater than 0"},
        {header, "bad.asc:5: the file ends before the grid values"},
        {header + "1 2\n3 x\n", "bad.asc:7: 'x' is not a number"},
        {header + "1 2\n3\n", "bad.asc:7: the grid ends after 3 of its 4 values (2 x 2)"},
        {header + "1 2\n3 4\n5\n", "bad.asc:8: more values than ncols x nrows (2 x 2)"},
        // Text from the file reaches the terminal quoted.
        {"ncols 2\n\x1b]0;x\x07 2\n", "bad.asc:2: unknown header keyword '\\x1B]0;x\\x07'"},
        {"ncols \xc2\x9b"
         "2J\n",
         "bad.asc:1: the value of 'ncols' is not a number: '\\u009B2J'"},
        {header + "1 2\n3 \x9b\n", "bad.asc:7: '\\x9B' is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        TTempDir dir;
        WriteText(dir.File("bad.asc"), c.Text);
        try {
            LoadTerrainFile(dir.File("bad.asc"), {});
            // Reached only if the load did not throw. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << "loaded";
        } catch (const THostError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
