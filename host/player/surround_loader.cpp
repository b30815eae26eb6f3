/*
 * Turns an elevation raster into a second terrain that shares the first one's world frame.
 * LoadSurround checks the file and both spatial references, has GDAL suggest a grid in the
 * terrain's reference, tests that the two overlap and caps the grid's size. Warp then resamples
 * band 1 into floats, with NaN where there is no data. Voids are filled before the heights are
 * scaled, and the map edges are last turned into world coordinates by the terrain's own origin and
 * unit.
 */
#include "host/player/surround_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gdal_priv.h>
#include <gdalwarper.h>
#include <limits>
#include <memory>
#include <vector>

#include "host/dem/gdal_setup.h"
#include "host/dem/gdal_terrain.h"
#include "host/dem/georeference.h"
#include "host/dem/raster_file.h"
#include "host/dem/raster_warp.h"
#include "host/dem/void_fill.h"
#include "host/kit/host_error.h"

namespace {

// The largest side of the warped surround: land far around a grid needs no finer posts than this.
constexpr int MaxSurroundSide = 4096;

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw THostError("--surround " + path + ": " + why);
}

// The warp of band 1 of `source` into `width` x `height` floats over `transform` (the terrain's map
// coordinates), no data as NaN.
std::vector<float> Warp(GDALDataset& source, const std::string& sourceWkt, const std::string& targetWkt,
                        const double transform[6], int width, int height, const std::string& path)
{
    // The target raster below uses this vector's memory as its band, so the vector must not be
    // resized while that dataset is open.
    std::vector<float> cells(size_t(width) * size_t(height), std::numeric_limits<float>::quiet_NaN());
    char pointer[64];
    std::snprintf(pointer, sizeof pointer, "DATAPOINTER=%p", static_cast<void*>(cells.data()));
    char* bandOptions[] = {pointer, nullptr};
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    // Created with no bands, because the DATAPOINTER option that attaches existing memory is given
    // to AddBand.
    TOwnedDataset target(memory->Create("", width, height, 0, GDT_Float32, nullptr));
    target->AddBand(GDT_Float32, bandOptions);
    target->SetGeoTransform(const_cast<double*>(transform));
    target->SetProjection(targetWkt.c_str());
    target->GetRasterBand(1)->SetNoDataValue(std::numeric_limits<double>::quiet_NaN());

    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->nBandCount = 1;
    // These arrays come from CPLMalloc because GDALDestroyWarpOptions frees them along with the
    // options.
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panSrcBands[0] = options->panDstBands[0] = 1;
    int hasNoData = FALSE;
    const double noData = source.GetRasterBand(1)->GetNoDataValue(&hasNoData);
    if (hasNoData) {
        options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        options->padfSrcNoDataReal[0] = noData;
    }
    options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    options->padfDstNoDataReal[0] = std::numeric_limits<double>::quiet_NaN();
    // Starts the target from its no-data value, here NaN, so cells the source doesn't reach stay
    // recognisable as voids.
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "NO_DATA");
    options->eResampleAlg = GRA_Bilinear;
    const bool warped = WarpInto(*options, source, sourceWkt, *target, targetWkt);
    // Freed before the result is tested, since Refuse throws.
    GDALDestroyWarpOptions(options);
    if (!warped) Refuse(path, "cannot be warped into the terrain's spatial reference (" + LastGdalError() + ")");
    target.reset();
    return cells;
}

}  // namespace

THostTerrain LoadSurround(const std::string& path, const THostTerrain& terrain, double heightFactor)
{
    std::unique_ptr<TRasterFile> file;
    try {
        file = std::make_unique<TRasterFile>(path);
    } catch (const THostError& error) {
        throw THostError("--surround " + std::string(error.what()));
    }
    GDALDataset& source = file->Dataset();
    if (source.GetRasterCount() < 1) Refuse(path, "the raster has no bands");
    const TRasterGeoreference georeference = GeoreferenceOf(source);
    try {
        CheckGeoreference(georeference, source.GetRasterXSize(), source.GetRasterYSize(), path);
    } catch (const THostError& error) {
        throw THostError("--surround " + std::string(error.what()));
    }
    if (terrain.SpatialReferenceWkt.empty())
        Refuse(path, "the terrain has no map projection to lay the land around it by");
    if (georeference.Units == TRasterGeoreference::TUnits::None || georeference.SpatialReferenceWkt.empty())
        Refuse(path, "has no spatial reference to lay it around the terrain by");

    // Its own resolution, in the terrain's spatial reference, within MaxSurroundSide.
    void* suggest = GDALCreateGenImgProjTransformer(&source, georeference.SpatialReferenceWkt.c_str(), nullptr,
                                                    terrain.SpatialReferenceWkt.c_str(), FALSE, 0, 1);
    // A null transformer means GDAL found no way between the two references.
    if (suggest == nullptr)
        Refuse(path, "cannot be warped into the terrain's spatial reference (" + LastGdalError() + ")");
    double suggested[6];
    int width = 0, height = 0;
    // Gives a size and a geotransform in the terrain's map units: [0] and [3] are the west and
    // north edges, [1] and [5] the cell steps, the latter negative as rows run south.
    const CPLErr fit = GDALSuggestedWarpOutput(&source, GDALGenImgProjTransform, suggest, suggested, &width, &height);
    GDALDestroyGenImgProjTransformer(suggest);
    if (fit != CE_None || width < 1 || height < 1)
        Refuse(path, "cannot be warped into the terrain's spatial reference (" + LastGdalError() + ")");
    const double unit = terrain.MetresPerMapUnit;
    const double west = suggested[0], north = suggested[3];
    const double east = west + width * suggested[1], south = north + height * suggested[5];
    // World coordinates are metres from the origin, with Z growing southwards, hence the sign
    // change for north. With a unit of 1, OriginZ -5000000 and WorldMinZ -1000, the north edge is
    // 5001000.
    const double terrainWest = (terrain.WorldMinX + terrain.OriginX) / unit;
    const double terrainEast = (terrain.WorldMaxX + terrain.OriginX) / unit;
    const double terrainNorth = -(terrain.WorldMinZ + terrain.OriginZ) / unit;
    const double terrainSouth = -(terrain.WorldMaxZ + terrain.OriginZ) / unit;
    // Strict comparisons: rasters that only touch along an edge don't overlap.
    if (!(std::min(east, terrainEast) > std::max(west, terrainWest) &&
          std::min(north, terrainNorth) > std::max(south, terrainSouth)))
        Refuse(path, "does not overlap the terrain");
    // One scale for both sides keeps the cells' proportions, and its floor of 1 prevents
    // enlarging. A 10000 x 3000 suggestion gives 2.44, so 4096 x 1229.
    const double scale = std::max({1.0, double(width) / MaxSurroundSide, double(height) / MaxSurroundSide});
    width = std::clamp(int(std::lround(width / scale)), 2, MaxSurroundSide);
    height = std::clamp(int(std::lround(height / scale)), 2, MaxSurroundSide);
    // The edges stay put and the cell steps are worked out again from the reduced size.
    const double transform[6] = {west, (east - west) / width, 0, north, 0, (south - north) / height};
    std::vector<float> cells =
        Warp(source, georeference.SpatialReferenceWkt, terrain.SpatialReferenceWkt, transform, width, height, path);

    // Where the raster has no data at its rim (a warped raster's corners), flat ground at its lowest;
    // holes within it filled from around them, as a terrain's are.
    float lowest = std::numeric_limits<float>::infinity();
    // Taken before any filling, so it is a measured height. It stays infinite when every cell is a
    // void.
    for (const float cell : cells)
        if (std::isfinite(cell)) lowest = std::min(lowest, cell);
    if (!std::isfinite(lowest)) Refuse(path, "holds no elevation over the terrain's surroundings");
    // The rim goes first, leaving the enclosed holes to FillVoids.
    FloorEdgeVoids(cells.data(), width, height, lowest);
    FillVoids(cells.data(), width, height, "--surround " + path);

    THostTerrain surround;
    AllocateHeights(surround, width, height);
    float* heights = surround.Heights.get();
    // Scaling about the terrain's lowest point leaves that height unchanged, so both surfaces use
    // the same reference level. With low 200 and factor 2, 350 becomes 500 and 150 becomes 100.
    const double low = terrain.MinElevation;
    double minimum = std::numeric_limits<double>::infinity(), maximum = -minimum;
    for (size_t i = 0; i < cells.size(); ++i) {
        // A cell still without a finite value takes the lowest height, so no NaN reaches the
        // heights or their range.
        const double value = std::isfinite(cells[i]) ? cells[i] : lowest;
        heights[i] = float(low + (value - low) * heightFactor);
        // The range is taken from the stored floats, after scaling and rounding.
        minimum = std::min(minimum, double(heights[i]));
        maximum = std::max(maximum, double(heights[i]));
    }
    surround.MinElevation = minimum;
    surround.MaxElevation = maximum;
    // The inverse of the conversion used for the overlap test; the north edge becomes the smallest
    // Z.
    surround.WorldMinX = west * unit - terrain.OriginX;
    surround.WorldMaxX = east * unit - terrain.OriginX;
    surround.WorldMinZ = -north * unit - terrain.OriginZ;
    surround.WorldMaxZ = -south * unit - terrain.OriginZ;
    // Divided by the full count, not one less, because the extent runs between the outer edges of
    // the cells.
    surround.CellSizeX = (surround.WorldMaxX - surround.WorldMinX) / width;
    surround.CellSizeZ = (surround.WorldMaxZ - surround.WorldMinZ) / height;
    surround.OriginX = terrain.OriginX;
    surround.OriginZ = terrain.OriginZ;
    surround.MetresPerMapUnit = unit;
    surround.SpatialReferenceWkt = terrain.SpatialReferenceWkt;
    return surround;
}
