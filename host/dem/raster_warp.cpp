#include "host/dem/raster_warp.h"

#include <gdal_priv.h>
#include <gdalwarper.h>

namespace {

// An eighth of a pixel: where the linear reprojection may stray, as GDAL's own warp tool allows.
constexpr double ApproximationError = 0.125;
// Room for the source and target windows of one chunk; larger chunks mean fewer passes.
constexpr double WarpMemory = 256.0 * 1024 * 1024;

}  // namespace

bool WarpInto(GDALWarpOptions& options, GDALDataset& source, const std::string& sourceWkt, GDALDataset& target,
              const std::string& targetWkt)
{
    options.hSrcDS = &source;
    options.hDstDS = &target;
    void* exact = GDALCreateGenImgProjTransformer(&source, sourceWkt.c_str(), &target, targetWkt.c_str(), FALSE, 0, 1);
    if (exact == nullptr) return false;
    void* approximate = GDALCreateApproxTransformer(GDALGenImgProjTransform, exact, ApproximationError);
    GDALApproxTransformerOwnsSubtransformer(approximate, TRUE);
    options.pTransformerArg = approximate;
    options.pfnTransformer = GDALApproxTransform;
    options.dfWarpMemoryLimit = WarpMemory;
    options.papszWarpOptions = CSLSetNameValue(options.papszWarpOptions, "NUM_THREADS", "ALL_CPUS");
    GDALWarpOperation warp;
    CPLErr result = warp.Initialize(&options);
    if (result == CE_None) result = warp.ChunkAndWarpMulti(0, 0, target.GetRasterXSize(), target.GetRasterYSize());
    GDALDestroyApproxTransformer(approximate);
    options.pTransformerArg = nullptr;
    return result == CE_None;
}
