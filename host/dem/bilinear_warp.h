// A drape's colour bands warped bilinearly on every core: the reprojection taken exactly at the
// corners of a coarse grid over the target and interpolated between them (smooth at this scale, and
// most of a warp's time when taken at every texel), the source read once into memory and each texel
// the weighted mean of the valid ones of its four source pixels, as GDAL's bilinear warp weighs them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class GDALDataset;

// Warps `bands` (1-based, one or three) of `source` in `sourceWkt` into all of `target` (its size and
// georeference, in `targetWkt`), making `rgb` the target's texels, 3 bytes each: the colours where a
// texel has a valid source pixel (a grey band made grey, black marked covered as TDrapeTexture keeps
// it), zeros elsewhere. A source pixel is left out
// where every band equals its `noData` value, when there are such values (one a band). False when
// GDAL cannot read the source or project between the two (its last error says why).
//
// `openAgain` opens the source once more (null when it cannot; the caller closes it): the source is
// then read in bands of rows on several threads at once, beside the projection.
bool WarpBilinear(GDALDataset& source, const std::function<GDALDataset*()>& openAgain, const std::vector<int>& bands,
                  const std::optional<std::vector<double>>& noData, const std::string& sourceWkt, GDALDataset& target,
                  const std::string& targetWkt, std::vector<uint8_t>& rgb);
