// GDAL's virtual rasters (VRT) are XML that names other files: a VRT is read by the host only when all
// it reaches is data of the user's, at a cost in proportion to its size. Checked before GDAL opens it:
//   - no raw band (VRTRawRasterBand serves any file's bytes as elevations);
//   - every source (SourceFilename, SourceDataset) is a regular file, not one of GDAL's virtual file
//     systems (/vsi...), a connection string or a subdataset, a VRT or a raster of a format the host
//     reads (gdal_setup.h), and its sidecars are regular files;
//   - no VRT is among its own sources, however far down;
//   - VRTs nested at most MaxVrtDepth deep, at most MaxVrtSources sources in all (each counted as
//     often as it is reached), and each cell of the raster read through at most MaxVrtReadsPerCell
//     sources (a VRT whose sources each cover it whole, ten over ten, costs without bound).
#pragma once

#include <string>

inline constexpr int MaxVrtDepth = 8;
inline constexpr long long MaxVrtSources = 100000;
inline constexpr double MaxVrtReadsPerCell = 16;

class TOpenedInput;
class TPinnedFiles;

// Checks the raster at `path`, open as `file` (a regular file), as above when it is a VRT, and its
// sources' sidecars; does nothing for other files. Every VRT it reads (`file` among them) is pinned in
// `pins`, so that GDAL reads the VRTs that were checked. Throws THostError naming the VRT (or the
// source) and what is wrong: a VRT among its own sources "refers to itself".
void CheckVrt(const std::string& path, TOpenedInput& file, TPinnedFiles& pins);
