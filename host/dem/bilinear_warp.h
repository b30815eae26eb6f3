// A drape's colour bands warped bilinearly on every core: the reprojection taken exactly at the
// corners of a coarse grid over the target and interpolated between them (smooth at this scale, and
// most of a warp's time when taken at every texel), the source read once into memory and each texel
// the weighted mean of the valid ones of its four source pixels, as GDAL's bilinear warp weighs them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class GDALDataset;

// Warps `bands` (1-based, one or three) of `source` in `sourceWkt` into all of `target` (its size and
// georeference, in `targetWkt`), writing interleaved colours to `rgb` (3 a texel) and 255 to `alpha`
// where a texel has a valid source pixel, leaving the rest as they are. A source pixel is left out
// where every band equals its `noData` value, when there are such values (one a band). False when
// GDAL cannot read the source or project between the two (its last error says why).
bool WarpBilinear(GDALDataset& source, const std::vector<int>& bands, const std::optional<std::vector<double>>& noData,
                  const std::string& sourceWkt, GDALDataset& target, const std::string& targetWkt,
                  std::vector<uint8_t>& rgb, std::vector<uint8_t>& alpha);
