/*
 * Checks how a sheet of thumbnails picks its frames and sizes its tiles. The tests pass
 * LayOutSheet a frame count and a frame size, then read the layout it returns; no image is drawn
 * and no state is shared. The first varies the count at one size, the other two vary the size at a
 * fixed count.
 */
#include "render/sheet_layout.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct TSheetCase {
    int Frames;
    int Tiles;
    int Columns;
    int Rows;
};

TEST(SheetLayout, OneTilePerFrameUpTo64ThenEvenlyChosen)
{
    // Columns stop at 8, so a ninth tile opens a second row; from 65 frames on, the sheet stays at
    // 64 tiles.
    const TSheetCase cases[] = {
        {1, 1, 1, 1},   {4, 4, 4, 1},   {8, 8, 8, 1},    {9, 9, 8, 2},
        {64, 64, 8, 8}, {65, 64, 8, 8}, {122, 64, 8, 8}, {721, 64, 8, 8},
    };
    for (const TSheetCase& c : cases) {
        const TSheetLayout layout = LayOutSheet(c.Frames, 640, 360);
        // Fatal on a mismatch, since front() and back() below need a non-empty list.
        ASSERT_EQ(int(layout.Frames.size()), c.Tiles) << c.Frames;
        EXPECT_EQ(layout.Columns, c.Columns) << c.Frames;
        EXPECT_EQ(layout.Rows, c.Rows) << c.Frames;
        EXPECT_EQ(layout.Frames.front(), 0) << c.Frames;
        EXPECT_EQ(layout.Frames.back(), c.Frames - 1) << c.Frames;
        // Starting at 1 also keeps the single-frame case away from the division by Tiles - 1,
        // which would be zero.
        for (size_t i = 1; i < layout.Frames.size(); ++i) {
            EXPECT_GT(layout.Frames[i], layout.Frames[i - 1]) << c.Frames;
            // Evenly: neighbouring picks differ by the mean spacing, rounded either way.
            const double spacing = double(c.Frames - 1) / (c.Tiles - 1);
            // With 721 frames the spacing is 720 / 63, about 11.43, so steps of 11 and 12 both
            // pass.
            EXPECT_LE(std::abs(layout.Frames[i] - layout.Frames[i - 1] - spacing), 1.0) << c.Frames;
        }
        // One more gap than columns: the tiles have a gap on both outer sides too.
        EXPECT_EQ(layout.SheetWidth(), layout.Columns * (layout.TileWidth + layout.Gap) + layout.Gap);
        EXPECT_LE(layout.TileLeft(int(layout.Frames.size()) - 1) + layout.TileWidth + layout.Gap, layout.SheetWidth());
        EXPECT_LE(layout.TileTop(int(layout.Frames.size()) - 1) + layout.TileHeight + layout.Gap, layout.SheetHeight());
    }
}

TEST(SheetLayout, TilesKeepTheFramesProportions)
{
    const TSheetLayout wide = LayOutSheet(10, 640, 360);
    EXPECT_EQ(wide.TileWidth, 160);
    EXPECT_EQ(wide.TileHeight, 90);
    // A quarter, as for the 640 wide frame, would be 25 pixels here; the tile is kept at 48.
    const TSheetLayout small = LayOutSheet(10, 100, 50);
    EXPECT_EQ(small.TileWidth, 48);
    EXPECT_EQ(small.TileHeight, 24);
}

TEST(SheetLayout, TilesStayWithinBoundsWhateverTheFramesProportions)
{
    const struct {
        int Width, Height;
    } frames[] = {{2, 16384}, {1, 16384}, {16384, 1}, {16384, 2}, {16384, 16384}, {1, 1}, {4096, 2160}};
    for (const auto& f : frames) {
        const TSheetLayout layout = LayOutSheet(64, f.Width, f.Height);
        EXPECT_GE(layout.TileWidth, 1) << f.Width << "x" << f.Height;
        EXPECT_GE(layout.TileHeight, 1) << f.Width << "x" << f.Height;
        EXPECT_LE(layout.TileWidth, SheetMaxTileSide) << f.Width << "x" << f.Height;
        EXPECT_LE(layout.TileHeight, SheetMaxTileSide) << f.Width << "x" << f.Height;
        // The thumbnail lies in its tile and keeps the frame's proportions to within a pixel.
        EXPECT_LE(layout.PictureWidth, layout.TileWidth);
        EXPECT_LE(layout.PictureHeight, layout.TileHeight);
        EXPECT_GE(layout.PictureWidth, 1);
        EXPECT_GE(layout.PictureHeight, 1);
        // Cross products compare the proportions without dividing. One pixel of rounding in the
        // picture's height moves `down` by the frame's width, and one in its width moves `across`
        // by the frame's height, hence the longer side as tolerance.
        const int64_t across = int64_t(layout.PictureWidth) * f.Height, down = int64_t(layout.PictureHeight) * f.Width;
        EXPECT_LE(std::abs(across - down), std::max(f.Width, f.Height)) << f.Width << "x" << f.Height;
    }
    // Frames of ordinary proportions fill their tiles, as before the bounds.
    const TSheetLayout ordinary = LayOutSheet(64, 1280, 720);
    EXPECT_EQ(ordinary.TileWidth, 320);
    EXPECT_EQ(ordinary.TileHeight, 180);
    EXPECT_EQ(ordinary.PictureWidth, 320);
    EXPECT_EQ(ordinary.PictureHeight, 180);
}

}  // namespace
