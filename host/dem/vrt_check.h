// GDAL's virtual rasters (VRT) are XML that names other files: a VRT is read by the host only when all
// it reaches is data of the user's, at a cost in proportion to its size. Checked before GDAL opens it:
//   - no raw band (VRTRawRasterBand serves any file's bytes as elevations);
//   - every source (SourceFilename, SourceDataset) is a regular file, not one of GDAL's virtual file
//     systems (/vsi...), a connection string or a subdataset, and its sidecars are regular files;
//   - VRTs nested at most MaxVrtDepth deep, at most MaxVrtSources sources in all (each counted as
//     often as it is reached), and each cell of the raster read through at most MaxVrtReadsPerCell
//     sources (a VRT whose sources each cover it whole, ten over ten, costs without bound).
#pragma once

#include <string>

inline constexpr int MaxVrtDepth = 8;
inline constexpr long long MaxVrtSources = 100000;
inline constexpr double MaxVrtReadsPerCell = 16;

// True when the file at `path` (a regular file) holds a VRT.
bool IsVrtFile(const std::string& path);

// Checks the VRT at `path` as above, and its sources' sidecars; does nothing for other files. Throws
// THostError naming the VRT (or the source) and what is wrong.
void CheckVrt(const std::string& path);
