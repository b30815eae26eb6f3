#include "host/dem/terrain_loader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "host/dem/area_resampler.h"
#include "host/dem/asc_terrain.h"
#include "host/dem/float_scan.h"
#include "host/dem/gdal_setup.h"
#include "host/dem/gdal_terrain.h"
#include "host/dem/georeference.h"
#include "host/dem/input_file.h"
#include "host/dem/load_progress.h"
#include "host/dem/square_cells.h"
#include "host/dem/void_fill.h"
#include "host/kit/host_error.h"

namespace {

void FillWithLowest(float* cells, int64_t count, float lowest)
{
    for (int64_t i = 0; i < count; ++i)
        if (std::isnan(cells[i])) cells[i] = lowest;
}

// Fills the NaN cells as `rule` says and sets the elevation bounds. False when no cell is valid.
bool FillNoData(THostTerrain& terrain, TGridStats stats, TNoDataRule rule, const std::string& name)
{
    const int64_t count = terrain.CellCount();
    // With no valid cell there is no lowest elevation to fill with, so the heights stay as they
    // are and the caller throws.
    if (stats.Missing == count) return false;
    float* cells = terrain.Heights.get();
    if (stats.Missing > 0) {
        // Outside the data nothing is invented: a flat floor, which the map shows as the lowest ground.
        if (rule == TNoDataRule::FillInside)
            terrain.FlooredCells = FloorEdgeVoids(cells, terrain.Width, terrain.Depth, stats.Lowest);
        // Flooring ran first, so the voids left are enclosed ones. With 100 missing cells of which
        // 30 were floored, FillVoids gets the other 70; with all 100 floored, neither branch runs.
        // Under Fill nothing was floored, so every void comes here.
        if (rule != TNoDataRule::Lowest && terrain.FlooredCells < stats.Missing) {
            terrain.VoidsInterpolated = true;
            FillVoids(cells, terrain.Width, terrain.Depth, name);
            // Interpolated cells stay within the valid range; the scan confirms it and finds any
            // cell left empty.
            TGridStats filled;
            filled.Add(cells, size_t(count));
            if (filled.Missing > 0) FillWithLowest(cells, count, filled.Lowest);
            stats.Lowest = std::min(stats.Lowest, filled.Lowest);
            stats.Highest = std::max(stats.Highest, filled.Highest);
        } else if (rule == TNoDataRule::Lowest) {
            FillWithLowest(cells, count, stats.Lowest);
        }
    }
    // stats.Missing still holds the count from before any filling, so FilledCells includes the
    // floored cells; TerrainNotes subtracts them again.
    terrain.FilledCells = stats.Missing;
    terrain.MinElevation = stats.Lowest;
    terrain.MaxElevation = stats.Highest;
    return true;
}

}  // namespace

THostTerrain LoadTerrain(TRasterSource& source, const TTerrainChoices& choices)
{
    int width, depth;
    ServedSize(source.Width(), source.Height(), choices.MaxSize, width, depth);
    CheckGridSize(width, depth, source.Name());

    TRasterSource* level = source.LevelFor(width, depth);
    if (level == nullptr) {
        std::ostringstream message;
        message << source.Name() << ": " << source.Width() << " x " << source.Height()
                << " cells are too many to read for --max-size " << choices.MaxSize << " (at most " << MaxAveragedCells
                << " cells, in rows of at most " << MaxAveragedWidth
                << ", are averaged) and it has no overview that small; give it overviews (gdaladdo) or serve a part "
                   "of it";
        throw THostError(message.str());
    }

    THostTerrain terrain;
    AllocateHeights(terrain, width, depth);
    TGridStats stats;
    {
        TLoadProgress progress(source.Name());
        ReadAreaAverage(*level, width, depth, terrain.Heights.get(), stats, progress);
    }
    if (!FillNoData(terrain, stats, choices.NoData, source.Name()))
        throw THostError(source.Name() + ": no cell holds a valid elevation (every cell is no-data)");
    CheckRelief(terrain, source.Name());
    // The georeference belongs to the source's full grid, so that grid's size goes with it, not
    // the served size or that of the level read.
    SetWorldExtents(terrain, source.Georeference(), source.Width(), source.Height(), source.Name());
    PlaceOrigin(terrain, choices.Origin);
    return terrain;
}

THostTerrain LoadTerrainFile(const std::string& path, const TTerrainChoices& choices)
{
    // Whatever GDAL opens from here on is checked too (gdal_setup.h, raster_file.h); this check comes
    // first, with a message that names the file, for our own reader as for GDAL.
    RegisterGdal();
    const TInputCheck input = InspectInputFile(path);
    if (input.Kind != TInputCheck::Regular) throw THostError(path + ": " + input.Reason);

    std::unique_ptr<TRasterSource> source;
    bool warped = false;
    if (IsAsciiGridName(path)) {
        if (choices.Band > 1)
            throw THostError(path + ": --band " + std::to_string(choices.Band) +
                             " asked for, but an ASCII grid has 1 band");
        auto grid = std::make_unique<TAscRasterSource>(path);
        if (!choices.KeepCells && CellsNeedSquaring(grid->Georeference(), grid->Height())) {
            // Our reader checks the grid; GDAL's warper then works on a copy in memory, made once the
            // warped grid is known to fit the plug-in interface and the file to hold its values.
            const TSquareCellGrid square = SquareCellGrid(grid->Georeference(), grid->Width(), grid->Height(), path);
            int width, depth;
            ServedSize(square.Width, square.Height, choices.MaxSize, width, depth);
            CheckGridSize(width, depth, path);
            grid->CheckFileHoldsTheValues();
            auto copy = std::make_unique<TGdalRasterSource>(CopyToGdalMemory(*grid), path, 1, false);
            warped = copy->Warped();
            source = std::move(copy);
        } else {
            int width, depth;
            ServedSize(grid->Width(), grid->Height(), choices.MaxSize, width, depth);
            CheckGridSize(width, depth, path);
            grid->CheckFileHoldsTheValues();
            source = std::move(grid);
        }
    } else {
        auto raster = std::make_unique<TGdalRasterSource>(path, choices.Band, choices.KeepCells);
        warped = raster->Warped();
        source = std::move(raster);
    }
    THostTerrain terrain = LoadTerrain(*source, choices);
    terrain.SquaredCells = warped;
    return terrain;
}

THostTerrain LoadTerrainFile(const std::string& path, int band, int maxSize)
{
    TTerrainChoices choices;
    choices.Band = band;
    choices.MaxSize = maxSize;
    return LoadTerrainFile(path, choices);
}
