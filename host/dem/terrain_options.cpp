#include "host/dem/terrain_options.h"

#include <cstdio>

#include "host/dem/demo_terrain.h"
#include "host/dem/host_error.h"
#include "host/dem/run_inputs.h"
#include "host/dem/terrain_loader.h"

namespace {

bool IsDemo(const TTerrainOptions& options)
{
    return options.TerrainFile.empty() || options.TerrainFile == "demo";
}

std::string Format(const char* format, auto... values)
{
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

}  // namespace

bool ReadTerrainOption(TArgumentReader& arguments, TTerrainOptions& options)
{
    const std::string& name = arguments.Name();
    if (name == "--terrain") {
        options.TerrainFile = arguments.Value();
    } else if (name == "--band") {
        options.Band = arguments.Integer();
    } else if (name == "--max-size") {
        options.MaxSize = arguments.Integer();
    } else if (name == "--keep-cells") {
        arguments.NoValue();
        options.KeepCells = true;
    } else if (name == "--nodata") {
        const std::string value = arguments.Value();
        if (value == "fill")
            options.NoData = TNoDataRule::Fill;
        else if (value == "lowest")
            options.NoData = TNoDataRule::Lowest;
        else
            throw THostError("--nodata takes fill or lowest, not '" + value + "'");
    } else if (name == "--origin") {
        const std::string value = arguments.Value();
        if (value == "local")
            options.Origin = TOriginRule::Local;
        else if (value == "native")
            options.Origin = TOriginRule::Native;
        else
            throw THostError("--origin takes local or native, not '" + value + "'");
    } else {
        return false;
    }
    return true;
}

void CheckTerrainOptions(const TTerrainOptions& options)
{
    if (IsDemo(options) && options.Band != 0) throw THostError("--band needs --terrain FILE");
}

std::string TerrainSourceName(const TTerrainOptions& options)
{
    return IsDemo(options) ? "demo terrain" : options.TerrainFile;
}

THostTerrain LoadChosenTerrain(const TTerrainOptions& options)
{
    CheckTerrainOptions(options);
    if (IsDemo(options)) return MakeDemoTerrain(options.MaxSize);
    THostTerrain terrain = LoadTerrainFile(options.TerrainFile, options);
    NoteTerrainInputs(options.TerrainFile);
    return terrain;
}

std::string TerrainOptionsUsage()
{
    return "  --terrain FILE      serve the elevations of FILE instead of the demo terrain (\"demo\"\n"
           "                      names the demo terrain)\n"
           "  --band N            the band of FILE that holds the elevations (for files with several)\n"
           "  --max-size N        resample (area average) so that the longer side is at most N cells\n"
           "  --keep-cells        serve the raster's own cells; without it, a geographic raster (or\n"
           "                      one whose two cell sizes differ by more than 1 %) is warped onto\n"
           "                      square cells in a transverse Mercator centred on it\n"
           "  --nodata RULE       what no-data cells become: fill (default: interpolated from the\n"
           "                      edges of each void) or lowest (the lowest valid elevation)\n"
           "  --origin RULE       local (default: world coordinates from the north-west corner rounded\n"
           "                      to a kilometre when a bound exceeds 100000 m) or native (the file's\n"
           "                      own coordinates)\n";
}

std::string TerrainNotes(const THostTerrain& terrain)
{
    std::string text;
    // Without a spatial reference there is no projection to warp into: the cells are squared in the
    // raster's own coordinates.
    if (terrain.SquaredCells)
        text += std::string("terrain-host: warped onto square cells ") +
                (terrain.SpatialReferenceWkt.empty() ? "in its own coordinates, as it has no spatial reference"
                                                     : "in a transverse Mercator centred on the raster") +
                " (--keep-cells serves its own cells)\n";
    if (terrain.FilledCells > 0) {
        if (terrain.VoidsInterpolated)
            text += Format("terrain-host: %lld no-data cells filled from the edges of their voids\n",
                           static_cast<long long>(terrain.FilledCells));
        else
            text += Format("terrain-host: %lld no-data cells given the lowest elevation, %g m\n",
                           static_cast<long long>(terrain.FilledCells), terrain.MinElevation);
    }
    if (terrain.OriginX != 0 || terrain.OriginZ != 0) {
        text += Format("terrain-host: world coordinates are relative to the origin X %.0f, Z %.0f m", terrain.OriginX,
                       terrain.OriginZ);
        // In the map's own units; a raster without a projection has no easting or northing.
        if (!terrain.SpatialReferenceWkt.empty())
            text += Format(" (easting %.15g, northing %.15g)", terrain.OriginX / terrain.MetresPerMapUnit,
                           -terrain.OriginZ / terrain.MetresPerMapUnit);
        text += "; --origin native keeps the file's own\n";
    }
    return text;
}
