/*
 * Picks the frames of a contact sheet, then derives the rows and columns from the number picked
 * and the thumbnail and tile from the frame's proportions.
 */
#include "render/sheet_layout.h"

#include <algorithm>
#include <cstdint>

TSheetLayout LayOutSheet(int frameCount, int frameWidth, int frameHeight)
{
    TSheetLayout layout;
    const int tiles = std::min(frameCount, SheetMaxTiles);
    // With 100 frames and 64 tiles, k = 2 takes frame 2 * 99 / 63 = 3.
    for (int k = 0; k < tiles; ++k)
        // Evenly spaced, rounded down; exact at both ends. Distinct as long as frameCount >= tiles.
        layout.Frames.push_back(tiles == 1 ? 0 : int(int64_t(k) * (frameCount - 1) / (tiles - 1)));
    // No frames still give one column and one row, since TileLeft and TileTop divide by Columns.
    layout.Columns = std::max(1, std::min(tiles, SheetColumns));
    layout.Rows = std::max(1, (tiles + SheetColumns - 1) / SheetColumns);

    const int64_t frameW = std::max(1, frameWidth), frameH = std::max(1, frameHeight);
    int64_t width = std::max<int64_t>(SheetMinTileWidth, frameW / 4);
    int64_t height = std::max<int64_t>(1, width * frameH / frameW);
    // A 4000 x 3000 frame starts at 1000 x 750 and ends at 512 x 384.
    if (width > SheetMaxTileSide || height > SheetMaxTileSide) {
        // The longer side at the bound, the other in proportion.
        if (frameW >= frameH) {
            width = SheetMaxTileSide;
            height = std::max<int64_t>(1, SheetMaxTileSide * frameH / frameW);
        } else {
            height = SheetMaxTileSide;
            width = std::max<int64_t>(1, SheetMaxTileSide * frameW / frameH);
        }
    }
    layout.PictureWidth = int(width);
    layout.PictureHeight = int(height);
    layout.TileWidth = std::max(SheetMinTileWidth, layout.PictureWidth);
    layout.TileHeight = std::max(SheetMinTileHeight, layout.PictureHeight);
    layout.Gap = 4;
    return layout;
}
