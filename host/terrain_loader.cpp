/*
 * Loads a raster in two stages: the file function checks the path and picks a reader by file name,
 * and the source function turns what that reader delivers into a finished terrain. The second
 * stage runs in a fixed order, since the averaging pass yields the statistics from which gaps are
 * filled and bounds are set.
 */
#include "host/terrain_loader.h"

#include "host/area_resampler.h"
#include "host/asc_terrain.h"
#include "host/gdal_terrain.h"
#include "host/host_error.h"
#include "host/load_progress.h"
#include "host/world_mapping.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

// Replaces NaN cells by the lowest valid elevation; sets the bounds. False when no cell is valid.
bool FillNoData(THostTerrain& terrain, const TGridStats& stats)
{
    const int64_t count = terrain.CellCount();
    // Leaves before anything is written: without a valid cell there is no lowest elevation to fill
    // with.
    if (stats.Missing == count)
        return false;
    if (stats.Missing > 0) {
        float* cells = terrain.Heights.get();
        for (int64_t i = 0; i < count; ++i)
            if (std::isnan(cells[i]))
                cells[i] = stats.Lowest;
    }
    terrain.FilledCells = stats.Missing;
    terrain.MinElevation = stats.Lowest;
    terrain.MaxElevation = stats.Highest;
    return true;
}

} // namespace

THostTerrain LoadTerrain(TRasterSource& source, int maxSize)
{
    int width, depth;
    ServedSize(source.Width(), source.Height(), maxSize, width, depth);
    // Checked before the allocation, so a grid that is too large costs no memory.
    CheckGridSize(width, depth, source.Name());

    THostTerrain terrain;
    AllocateHeights(terrain, width, depth);
    TGridStats stats;
    {
        // The block ends the progress object's life before the checks below can throw.
        TLoadProgress progress(source.Name());
        ReadAreaAverage(source, width, depth, terrain.Heights.get(), stats, progress);
    }
    if (!FillNoData(terrain, stats))
        throw THostError(source.Name() + ": no cell holds a valid elevation (every cell is no-data)");
    CheckRelief(terrain, source.Name());
    // Takes the raster's own size, not the served one, because the georeference belongs to the
    // original cells.
    SetWorldExtents(terrain, source.Georeference(), source.Width(), source.Height(), source.Name());
    return terrain;
}

THostTerrain LoadTerrainFile(const std::string& path, int band, int maxSize)
{
    // The error_code overloads return false instead of throwing, so a failed lookup also ends in a
    // THostError.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw THostError(path + ": no such file");
    if (std::filesystem::is_directory(path, error))
        throw THostError(path + ": is a directory, not a raster file");
    if (access(path.c_str(), R_OK) != 0)
        throw THostError(path + ": cannot read the file (" + std::strerror(errno) + ")");

    std::unique_ptr<TRasterSource> source;
    if (IsAsciiGridName(path)) {
        // Band 0 (not chosen) and band 1 both mean the single band; 2 and above are refused.
        if (band > 1)
            throw THostError(path + ": --band " + std::to_string(band) + " asked for, but an ASCII grid has 1 band");
        source = std::make_unique<TAscRasterSource>(path);
    } else {
        source = std::make_unique<TGdalRasterSource>(path, band);
    }
    return LoadTerrain(*source, maxSize);
}
