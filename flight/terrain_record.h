// The terrain a script's frames were made on, recorded in the script by every tool that writes one,
// so that a later run can tell whether it is given the same ground, and can find it when given none.
//
//   [Terrain]
//   File=../dem/jacksboro.tif
//   Options=--max-size 2048
//   Cells=1201x1201
//   Bounds=0 0 102030 102030
//   SpatialReference=PROJCS["unknown",...]
//   Checksum=5c0ffee1d2a3b4c5
//
// File is the terrain as it was given, relative to the script's folder ("demo": the demo terrain);
// Options the other terrain options it was served with, as on the command line. Cells, Bounds (world
// X and Z of the west, north, east and south edges), SpatialReference (WKT, empty for none) and
// Checksum (of the elevations served, cell by cell) say what was served.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "grid/grid_view.h"

inline constexpr const char* TerrainSection = "Terrain";

struct TTerrainRecord {
    std::string File;
    std::string Options;
    int32_t Width = 0;
    int32_t Depth = 0;
    double WorldMinX = 0, WorldMinZ = 0, WorldMaxX = 0, WorldMaxZ = 0;
    std::string SpatialReference;
    uint64_t Checksum = 0;

    // The same ground served the same way: cells, bounds, spatial reference and elevations.
    bool SameGround(const TTerrainRecord& other) const;
};

// The record of the script's bytes, or nothing when they hold none. Throws TFlightError naming the
// file and the entry when an entry is missing or does not read.
std::optional<TTerrainRecord> ReadTerrainRecord(std::string_view bytes, const std::string& fileName);

// The script's bytes with the record in place of any earlier one, at the end; every other line stays.
std::string WithTerrainRecord(std::string_view bytes, const TTerrainRecord& record);

// A checksum of the grid's elevations, as their bits row by row: equal grids give equal sums, and a
// changed cell a different one but by chance.
uint64_t ElevationChecksum(const TGridView& grid);

// The record's what was served, for messages: "1201 x 1201 cells, checksum 5c0ffee1".
std::string ServedText(const TTerrainRecord& record);
