#include "flight/blender_scene.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Text from outside reaches the Python file as bytes of printable ASCII and escapes, so that nothing
// in a name ends the literal or the line.
TEST(BlenderScene, NamesBecomeBytesLiteralsThatHoldNoCode)
{
    const struct {
        std::string Text;
        std::string Literal;
    } cases[] = {
        {"flight.srp", "b'flight.srp'"},     {"it's", "b'it\\x27s'"},
        {"a\\b\"c", "b'a\\x5cb\"c'"},        {"two\nlines\r", "b'two\\x0alines\\x0d'"},
        {"caf\xc3\xa9", "b'caf\\xc3\\xa9'"}, {"", "b''"},
    };
    for (const auto& c : cases) EXPECT_EQ(PythonBytes(c.Text), c.Literal) << c.Text;
}

// A side of the mesh: every centre of a grid that fits, every k-th of a larger one, the last always,
// and the rim's repeated first and last cells; never more than Blender is given.
TEST(BlenderScene, TheMeshKeepsTheGridsEndsAndFitsItsSide)
{
    EXPECT_EQ(MeshCells(1), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(MeshCells(3), (std::vector<int32_t>{0, 0, 1, 2, 2}));
    for (const int32_t cells : {2046, 2047, 2048, 4093, 4094, 8193, 100000}) {
        const std::vector<int32_t> picked = MeshCells(cells);
        EXPECT_LE(picked.size(), size_t(MostMeshSide)) << cells;
        EXPECT_GE(picked.size(), size_t(MostMeshSide / 2)) << cells;
        EXPECT_EQ(picked[0], 0) << cells;
        EXPECT_EQ(picked[1], 0) << cells;
        EXPECT_EQ(picked[picked.size() - 2], cells - 1) << cells;
        EXPECT_EQ(picked.back(), cells - 1) << cells;
        EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end())) << cells;
    }
    EXPECT_EQ(MeshCells(2047).size(), size_t(MostMeshSide)) << "a grid that fits keeps every centre";
}

// A drape wider than the file holds is averaged down: each texel the mean of the opaque ones under
// it, its alpha the share of them.
TEST(BlenderScene, ALargeDrapeIsAveragedDownKeepingItsTransparency)
{
    const int width = 2 * MostDrapeSide + 2;  // three texels to one, the last alone
    std::vector<uint8_t> rgb(size_t(width) * 3, 0);
    for (int x = 0; x < width; ++x)
        if (x % 3 != 2) rgb[size_t(x) * 3] = x % 3 == 0 ? 200 : 100;  // every third texel transparent
    const TBlenderDrape drape = BlenderDrapeOf(width, 1, rgb);
    ASSERT_EQ(drape.Width, (width + 2) / 3);
    ASSERT_EQ(drape.Height, 1);
    EXPECT_EQ(std::vector<uint8_t>(drape.Rgba.begin(), drape.Rgba.begin() + 4), (std::vector<uint8_t>{150, 0, 0, 170}));
    // The last texel covers one opaque texel alone.
    EXPECT_EQ(std::vector<uint8_t>(drape.Rgba.end() - 4, drape.Rgba.end()), (std::vector<uint8_t>{200, 0, 0, 255}));

    const TBlenderDrape small = BlenderDrapeOf(2, 1, {1, 2, 3, 0, 0, 0});
    EXPECT_EQ(small.Rgba, (std::vector<uint8_t>{1, 2, 3, 255, 0, 0, 0, 0})) << "a drape that fits stays as it is";
}

}  // namespace
