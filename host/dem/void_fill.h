// Fills the voids (NaN cells) of a served grid with GDAL's no-data filling: each void cell gets the
// inverse-distance weighted mean of the valid cells found from it in every direction, so a filled
// cell lies between the elevations around its void. A few passes of GDAL's smoothing over the filled
// cells soften the streaks of its search directions in large voids.
#pragma once

#include <cstdint>
#include <string>

// Fills every NaN cell of `cells` (width x depth, row-major) in place and returns how many were
// filled. Cells that GDAL leaves empty (none while one cell is valid) stay NaN. Throws THostError,
// naming `name`, when GDAL fails.
int64_t FillVoids(float* cells, int width, int depth, const std::string& name);
