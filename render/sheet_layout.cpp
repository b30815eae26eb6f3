#include "render/sheet_layout.h"

#include <algorithm>
#include <cstdint>

TSheetLayout LayOutSheet(int frameCount, int frameWidth, int frameHeight)
{
    TSheetLayout layout;
    const int tiles = std::min(frameCount, SheetMaxTiles);
    for (int k = 0; k < tiles; ++k)
        // Evenly spaced, rounded down; exact at both ends. Distinct as long as frameCount >= tiles.
        layout.Frames.push_back(tiles == 1 ? 0 : int(int64_t(k) * (frameCount - 1) / (tiles - 1)));
    layout.Columns = std::max(1, std::min(tiles, SheetColumns));
    layout.Rows = std::max(1, (tiles + SheetColumns - 1) / SheetColumns);
    layout.TileWidth = std::max(48, frameWidth / 4);
    layout.TileHeight = std::max(1, int(int64_t(layout.TileWidth) * frameHeight / std::max(1, frameWidth)));
    layout.Gap = 4;
    return layout;
}
