// Which frames a contact sheet shows and where: at most 64 frames chosen evenly from first to last,
// in rows of up to 8 tiles.
#pragma once

#include <vector>

inline constexpr int SheetMaxTiles = 64;
inline constexpr int SheetColumns = 8;

struct TSheetLayout {
    std::vector<int> Frames;  // positions in the rendered sequence (0-based), ascending, no repeats
    int Columns = 0;
    int Rows = 0;
    int TileWidth = 0;
    int TileHeight = 0;
    int Gap = 0;  // pixels between tiles and around the sheet
    int SheetWidth() const { return Columns * (TileWidth + Gap) + Gap; }
    int SheetHeight() const { return Rows * (TileHeight + Gap) + Gap; }
    // Top-left corner of tile `tile` (an index into Frames).
    int TileLeft(int tile) const { return Gap + (tile % Columns) * (TileWidth + Gap); }
    int TileTop(int tile) const { return Gap + (tile / Columns) * (TileHeight + Gap); }
};

// The layout for `frameCount` frames of frameWidth x frameHeight: every frame when there are at most
// 64, else 64 frames at evenly spaced positions including the first and the last. Tiles are a quarter
// of the frame's width (at least 48 pixels), keeping its proportions.
TSheetLayout LayOutSheet(int frameCount, int frameWidth, int frameHeight);
