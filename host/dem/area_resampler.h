// Reads a raster source into a float grid of the served size, averaging areas when it is smaller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "host/dem/raster_source.h"

class TLoadProgress;

// Bounds of the valid cells and the count of no-data (NaN) cells, gathered while the grid is filled,
// when each strip is still in the cache.
struct TGridStats {
    float Lowest = std::numeric_limits<float>::infinity();
    float Highest = -std::numeric_limits<float>::infinity();
    int64_t Missing = 0;
    void Add(const float* cells, size_t count);
};

// The served size: the raster's own, or scaled down so that its longer side is `maxSize` cells
// (the shorter side rounded, at least 1). maxSize 0 means no limit.
void ServedSize(int width, int height, int maxSize, int& servedWidth, int& servedHeight);

// Fills `cells` (servedWidth x servedHeight, row-major) from the whole source. Each served cell is the
// area-weighted mean of the valid source cells under it (a source cell straddling two served cells
// counts in each with the part that lies there); a served cell over no valid cell is NaN.
// Reads the source top to bottom in strips of bounded size: no full-size copy besides `cells`.
void ReadAreaAverage(TRasterSource& source, int servedWidth, int servedHeight, float* cells, TGridStats& stats,
                     TLoadProgress& progress);
