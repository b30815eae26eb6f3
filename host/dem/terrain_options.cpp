/*
 * Turns command-line words into terrain options, loads the terrain they choose and words the
 * messages about it. One table of rows drives the parsing, the help and the reading back of stored
 * options, so a new row reaches all three. ServingOptionsText and ReadServingOptions are a pair:
 * what the first writes, the second takes apart and parses through that same table.
 * LoadChosenTerrain checks the options before it loads, and TerrainNotes afterwards reports from
 * the loaded terrain alone.
 */
#include "host/dem/terrain_options.h"

#include <algorithm>
#include <cstdio>

#include "host/dem/demo_terrain.h"
#include "host/dem/georeference.h"
#include "host/dem/raster_inputs.h"
#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"

namespace {

// The match is exact, so "Demo" is taken as a file name, and a file that is really called demo has
// to be given with a path, such as "./demo".
bool IsDemo(const TTerrainOptions& options)
{
    return options.TerrainFile.empty() || options.TerrainFile == "demo";
}

// The values go through C varargs unchecked, so each must have the very type its format names;
// this is why callers cast 64-bit counts to long long for %lld. Text beyond 511 characters is cut
// off.
std::string Format(const char* format, auto... values)
{
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

}  // namespace

const TOptionTable<TTerrainOptions>& TerrainOptionRows()
{
    using TRow = TOptionRow<TTerrainOptions>;
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const TOptionTable<TTerrainOptions> rows = {
        TRow{"--terrain", "FILE",
             "serve the elevations of FILE instead of the demo terrain (\"demo\"\n"
             "names the demo terrain)",
             ValueInto(&TTerrainOptions::TerrainFile)},
        TRow{"--band", "N", "the band of FILE that holds the elevations (for files with several)",
             WholeNumberInto(&TTerrainOptions::Band)},
        TRow{"--max-size", "N", "resample (area average) so that the longer side is at most N cells",
             WholeNumberInto(&TTerrainOptions::MaxSize)},
        TRow{"--keep-cells", "",
             "serve the raster's own cells; without it, a geographic raster (or\n"
             "one whose two cell sizes differ by more than 1 %) is warped onto\n"
             "square cells in a transverse Mercator centred on it",
             FlagInto(&TTerrainOptions::KeepCells)},
        TRow{"--nodata", "RULE",
             "what no-data cells become: fill-inside (default: voids enclosed by\n"
             "data interpolated from their edges, and no-data that reaches the\n"
             "raster's edge a floor at the lowest valid elevation), fill (every\n"
             "void interpolated) or lowest (the lowest valid elevation)",
             ChoiceInto(&TTerrainOptions::NoData, {{"fill-inside", TNoDataRule::FillInside},
                                                   {"fill", TNoDataRule::Fill},
                                                   {"lowest", TNoDataRule::Lowest}})},
        TRow{"--origin", "RULE",
             "local (default: world coordinates from the north-west corner rounded\n"
             "to a kilometre when a bound exceeds 100000 m) or native (the file's\n"
             "own coordinates)",
             ChoiceInto(&TTerrainOptions::Origin, {{"local", TOriginRule::Local}, {"native", TOriginRule::Native}})},
    };
    return rows;
}

const TOptionTable<TTerrainOptions>& ScriptTerrainOptionRows()
{
    // The shared rows come first, so --other-terrain is listed last. ReadTerrainOption looks only
    // in the shared rows and does not take it.
    static const TOptionTable<TTerrainOptions> rows =
        Joined<TTerrainOptions>({TerrainOptionRows(),
                                 {{"--other-terrain", "",
                                   "go on with a terrain other than the one the script records (its\n"
                                   "[Terrain]); without it such a terrain is refused",
                                   FlagInto(&TTerrainOptions::OtherTerrain)}}});
    return rows;
}

// Each option written here needs a row in TerrainOptionRows, or ReadServingOptions would refuse
// the text. TerrainFile and OtherTerrain are left out, as neither says how a file is served.
std::string ServingOptionsText(const TTerrainOptions& options)
{
    const TTerrainChoices defaults;
    std::string text;
    const auto add = [&text](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
    if (options.Band != defaults.Band) add("--band " + std::to_string(options.Band));
    if (options.MaxSize != defaults.MaxSize) add("--max-size " + std::to_string(options.MaxSize));
    if (options.KeepCells) add("--keep-cells");
    // The defaults, fill-inside here and local for the origin below, add nothing to the text.
    if (options.NoData == TNoDataRule::Fill) add("--nodata fill");
    if (options.NoData == TNoDataRule::Lowest) add("--nodata lowest");
    if (options.Origin == TOriginRule::Native) add("--origin native");
    return text;
}

// Options that the text does not name keep the value they already have in `options`, so pass
// defaults to get back exactly what was written.
void ReadServingOptions(const std::string& text, TTerrainOptions& options)
{
    std::vector<std::string> words;
    for (size_t start = 0; start < text.size();) {
        // Without a further space, find gives npos and min turns it into the text's end, which
        // finishes the loop. In "--band 2" the words are [0, 7) and [7 + 1, 8). Doubled spaces
        // give end == start and add no word.
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    TArgumentReader reader(words);
    // --terrain has a row in the table, so it must be refused before ReadTerrainOption can take it
    // and change the file.
    while (reader.Next())
        if (!reader.IsOption() || reader.Name() == "--terrain" || !ReadTerrainOption(reader, options)) reader.Unknown();
}

bool ReadTerrainOption(TArgumentReader& arguments, TTerrainOptions& options)
{
    return ReadOption(TerrainOptionRows(), arguments, options);
}

void CheckTerrainOptions(const TTerrainOptions& options)
{
    // Band 0 stands for no band chosen, so an explicit "--band 0" passes with the demo terrain.
    if (IsDemo(options) && options.Band != 0) throw THostError("--band needs --terrain FILE");
}

std::string TerrainSourceName(const TTerrainOptions& options)
{
    return IsDemo(options) ? "demo terrain" : options.TerrainFile;
}

THostTerrain LoadChosenTerrain(const TTerrainOptions& options)
{
    CheckTerrainOptions(options);
    // Of the serving options, only MaxSize reaches the demo terrain.
    if (IsDemo(options)) return MakeDemoTerrain(options.MaxSize);
    THostTerrain terrain = LoadTerrainFile(options.TerrainFile, options);
    // Reached only once the load has succeeded, as a failed one throws before it.
    NoteRasterInputs(options.TerrainFile, "the terrain");
    return terrain;
}

std::string TerrainOptionsUsage()
{
    return OptionLines(TerrainOptionRows());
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
    // FilledCells includes the floored cells. With 500 filled and 300 floored, 200 were
    // interpolated; without interpolation this is 0, and the branch for the lowest elevation below
    // reports all 500.
    const int64_t interpolated = terrain.VoidsInterpolated ? terrain.FilledCells - terrain.FlooredCells : 0;
    if (interpolated > 0)
        text += Format("terrain-host: %lld no-data cells filled from the edges of their voids\n",
                       static_cast<long long>(interpolated));
    if (terrain.FlooredCells > 0)
        text += Format("terrain-host: %lld no-data cells reaching the raster's edge made a floor at the lowest "
                       "elevation, %g m (--nodata fill fills them from the data)\n",
                       static_cast<long long>(terrain.FlooredCells), terrain.MinElevation);
    else if (terrain.FilledCells > interpolated)
        text += Format("terrain-host: %lld no-data cells given the lowest elevation, %g m\n",
                       static_cast<long long>(terrain.FilledCells - interpolated), terrain.MinElevation);
    // An origin of 0, 0 means the coordinates were not shifted, so there is nothing to tell.
    if (terrain.OriginX != 0 || terrain.OriginZ != 0) {
        text += Format("terrain-host: world coordinates are relative to the origin X %.0f, Z %.0f m", terrain.OriginX,
                       terrain.OriginZ);
        // In the map's own units; a raster without a projection has no easting or northing.
        if (!terrain.SpatialReferenceWkt.empty()) {
            const TMapPoint origin = MetresToMap(terrain, {terrain.OriginX, terrain.OriginZ});
            // Plain %g keeps six digits and would show a northing of 5400000 as 5.4e+06.
            text += Format(" (easting %.15g, northing %.15g)", origin.Easting, origin.Northing);
        }
        text += "; --origin native keeps the file's own\n";
    }
    return text;
}
