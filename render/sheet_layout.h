// Which frames a contact sheet shows and where: at most 64 frames chosen evenly from first to last,
// in rows of up to 8 tiles.
#pragma once

#include <vector>

inline constexpr int SheetMaxTiles = 64;
inline constexpr int SheetColumns = 8;
// A tile's bounds: wide enough for its frame number, never larger than this on either side, so that a
// sheet stays a few thousand pixels square whatever the frames' size and proportions.
inline constexpr int SheetMinTileWidth = 48;
inline constexpr int SheetMinTileHeight = 16;
inline constexpr int SheetMaxTileSide = 512;

struct TSheetLayout {
    std::vector<int> Frames;  // positions in the rendered sequence (0-based), ascending, no repeats
    int Columns = 0;
    int Rows = 0;
    int TileWidth = 0;
    int TileHeight = 0;
    int PictureWidth = 0;   // the frame's thumbnail, centred in its tile
    int PictureHeight = 0;  // (the tile itself unless the frame is very narrow or very flat)
    int Gap = 0;            // pixels between tiles and around the sheet
    int SheetWidth() const { return Columns * (TileWidth + Gap) + Gap; }
    int SheetHeight() const { return Rows * (TileHeight + Gap) + Gap; }
    // Top-left corner of tile `tile` (an index into Frames).
    int TileLeft(int tile) const { return Gap + (tile % Columns) * (TileWidth + Gap); }
    int TileTop(int tile) const { return Gap + (tile / Columns) * (TileHeight + Gap); }
    int PictureLeft(int tile) const { return TileLeft(tile) + (TileWidth - PictureWidth) / 2; }
    int PictureTop(int tile) const { return TileTop(tile) + (TileHeight - PictureHeight) / 2; }
};

// The layout for `frameCount` frames of frameWidth x frameHeight: every frame when there are at most
// 64, else 64 frames at evenly spaced positions including the first and the last. Thumbnails are a
// quarter of the frame's width (at least 48 pixels), keeping its proportions, and shrunk further to
// at most 512 pixels on either side; a tile is its thumbnail, widened to 48 and heightened to 16
// pixels where the thumbnail is smaller.
TSheetLayout LayOutSheet(int frameCount, int frameWidth, int frameHeight);
