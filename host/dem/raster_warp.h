// A GDAL warp run the quick way for pictures and land seen from afar: the exact reprojection of
// every pixel (two inverse projections and their trigonometry, most of a warp's time) replaced by a
// linear one along each row, exact at points where it strays by at most an eighth of a pixel, and
// the rows shared among every core.
#pragma once

#include <gdalwarper.h>
#include <memory>
#include <string>

class GDALDataset;

// A dataset closed (GDALClose) when it goes, such as a warp's target in memory.
struct TDatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using TOwnedDataset = std::unique_ptr<GDALDataset, TDatasetCloser>;

// Warps with `options` (bands, no-data, alpha and resampling set by the caller) from `source` in
// `sourceWkt` into all of `target` in `targetWkt`; the options' transformer is made and freed here.
// False when GDAL fails (its last error says why).
bool WarpInto(GDALWarpOptions& options, GDALDataset& source, const std::string& sourceWkt, GDALDataset& target,
              const std::string& targetWkt);
