// Fills the voids (NaN cells) of a served grid with GDAL's no-data filling: each void cell gets the
// inverse-distance weighted mean of the valid cells found from it in every direction, so a filled
// cell lies between the elevations around its void. A few passes of GDAL's smoothing over the filled
// cells soften the streaks of its search directions in large voids. No-data that reaches the grid's
// edge (the land beyond a country's border, say) lies outside the data rather than in a hole of it,
// and can be made a flat floor first, so that nothing is invented there.
#pragma once

#include <cstdint>
#include <string>

// Fills every NaN cell of `cells` (width x depth, row-major) in place and returns how many were
// filled. Cells that GDAL leaves empty (none while one cell is valid) stay NaN. Throws THostError,
// naming `name`, when GDAL fails.
int64_t FillVoids(float* cells, int width, int depth, const std::string& name);

// Gives `floor` to every NaN cell of `cells` (width x depth, row-major) whose void reaches the grid's
// edge, cell to cell through NaN cells side by side or corner to corner, and returns how many. The
// voids left are enclosed by valid cells all round, so a search from inside them meets valid cells
// before any floor.
int64_t FloorEdgeVoids(float* cells, int width, int depth, float floor);
