/*
 * Settles which terrain goes with a script: the one named in the options, otherwise the one in the
 * script's own record. LoadScriptTerrain reads that record once, completes the options from it,
 * loads the terrain, then describes what it loaded as a second record and compares the two.
 * WithRecordedTerrain stops once the options are complete. TerrainRecordOf serves both the
 * comparison and WithTerrainRecordOf, so a stored record and a fresh one are made in the same way.
 */
#include "host/dem/script_terrain.h"

#include "flight/flight_error.h"
#include "host/kit/host_error.h"

namespace {

bool IsDemoFile(const std::string& file)
{
    return file.empty() || file == "demo";
}

// Turns a TFlightError into a THostError, the type the rest of this code catches and throws. An
// empty result means the script has no record, which is not an error.
std::optional<TTerrainRecord> RecordOf(std::string_view bytes, const std::string& script)
{
    try {
        return ReadTerrainRecord(bytes, script);
    } catch (const TFlightError& error) {
        throw THostError(error.what());
    }
}

// WithRecordedTerrain of the script's record, read once.
TTerrainOptions WithRecord(const TTerrainOptions& options, const std::optional<TTerrainRecord>& record,
                           const std::string& script)
{
    // A terrain named by the user wins outright: none of the recorded options are mixed into it.
    if (!options.TerrainFile.empty() || !record) return options;
    TTerrainOptions recorded;
    try {
        ReadServingOptions(record->Options, recorded);
    } catch (const THostError& error) {
        // Adds the script and section, because the faulty option stands in the script and not on
        // the command line.
        throw THostError(script + ": [" + TerrainSection + "] Options: " + error.what());
    }
    const TTerrainOptions defaults;
    TTerrainOptions chosen = options;
    chosen.TerrainFile = IsDemoFile(record->File) ? "demo" : FromScriptFolder(record->File, script);
    // A field still equal to its default counts as not given and takes the recorded value; any
    // other value from the user stays. KeepCells is a flag, so the record can turn it on but not
    // off.
    if (chosen.Band == defaults.Band) chosen.Band = recorded.Band;
    if (chosen.MaxSize == defaults.MaxSize) chosen.MaxSize = recorded.MaxSize;
    if (!chosen.KeepCells) chosen.KeepCells = recorded.KeepCells;
    if (chosen.NoData == defaults.NoData) chosen.NoData = recorded.NoData;
    if (chosen.Origin == defaults.Origin) chosen.Origin = recorded.Origin;
    return chosen;
}

}  // namespace

TTerrainOptions WithRecordedTerrain(const TTerrainOptions& options, std::string_view scriptBytes,
                                    const std::string& script)
{
    // Returns before the record is read, so a script whose record cannot be read raises no error
    // here when a terrain is named.
    if (!options.TerrainFile.empty()) return options;
    return WithRecord(options, RecordOf(scriptBytes, script), script);
}

THostTerrain LoadScriptTerrain(const TTerrainOptions& options, std::string_view scriptBytes, const std::string& script,
                               TTerrainOptions* used)
{
    const std::optional<TTerrainRecord> record = RecordOf(scriptBytes, script);
    const TTerrainOptions chosen = WithRecord(options, record, script);
    // Set before loading, so the caller has the options even when the load throws.
    if (used != nullptr) *used = chosen;
    const auto load = [&] {
        // Tests `options` and not `chosen`, whose TerrainFile has been filled from the record by
        // now and no longer tells who named the terrain.
        if (!options.TerrainFile.empty() || !record) return LoadChosenTerrain(chosen);
        // The user named no terrain: the line says which one was looked for, and why.
        try {
            return LoadChosenTerrain(chosen);
        } catch (const THostError& error) {
            throw THostError(script + ": [" + TerrainSection + "] File=" + record->File +
                             ", the terrain it was made on: " + error.what() + " (give --terrain FILE)");
        }
    };
    THostTerrain terrain = load();
    // Without a record there is nothing to compare with, and OtherTerrain accepts whatever was
    // loaded.
    if (!record || chosen.OtherTerrain) return terrain;
    const TTerrainRecord served = TerrainRecordOf(terrain, chosen, script);
    if (served.SameGround(*record)) return terrain;
    // The same elevations placed elsewhere (another origin, another spatial reference) say so.
    const std::string placed = ServedText(served) == ServedText(*record) ? ", placed in other world coordinates" : "";
    throw THostError(script + " was made on " + (IsDemoFile(record->File) ? "demo terrain" : record->File) + " (" +
                     ServedText(*record) + "), not on " + TerrainSourceName(chosen) + " (" + ServedText(served) +
                     placed + "): give --terrain " + FromScriptFolder(record->File, script) +
                     ", or --other-terrain to go on with this one");
}

TTerrainRecord TerrainRecordOf(const THostTerrain& terrain, const TTerrainOptions& options,
                               const std::string& scriptPath)
{
    TTerrainRecord record;
    // The path is stored by way of ToScriptFolder, and WithRecord reads it back through
    // FromScriptFolder; the two must stay a pair. An empty name is stored as "demo".
    record.File = IsDemoFile(options.TerrainFile) ? "demo" : ToScriptFolder(options.TerrainFile, scriptPath);
    record.Options = ServingOptionsText(options);
    record.Width = terrain.Width;
    record.Depth = terrain.Depth;
    record.WorldMinX = terrain.WorldMinX;
    record.WorldMinZ = terrain.WorldMinZ;
    record.WorldMaxX = terrain.WorldMaxX;
    record.WorldMaxZ = terrain.WorldMaxZ;
    record.SpatialReference = terrain.SpatialReferenceWkt;
    // Taken over the grid as loaded, not over the file's bytes, so serving options that change the
    // elevations change the checksum too.
    record.Checksum = ElevationChecksum(terrain.GridView());
    return record;
}

std::string WithTerrainRecordOf(std::string_view bytes, const THostTerrain& terrain, const TTerrainOptions& options,
                                const std::string& scriptPath)
{
    return WithTerrainRecord(bytes, TerrainRecordOf(terrain, options, scriptPath));
}
