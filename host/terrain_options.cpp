/*
 * Gathers the terrain options one argument at a time and later turns them into a loaded terrain.
 * One test decides between demo and file, and checking, naming and loading all go through it, so
 * they agree on the source.
 */
#include "host/terrain_options.h"

#include "host/demo_terrain.h"
#include "host/host_error.h"
#include "host/terrain_loader.h"

namespace {

// A file called exactly "demo" is therefore reached by another spelling, such as "./demo".
bool IsDemo(const TTerrainOptions& options)
{
    return options.TerrainFile.empty() || options.TerrainFile == "demo";
}

} // namespace

bool ReadTerrainOption(TArgumentReader& arguments, TTerrainOptions& options)
{
    const std::string& name = arguments.Name();
    if (name == "--terrain")
        options.TerrainFile = arguments.Value();
    else if (name == "--band")
        options.Band = arguments.Integer();
    else if (name == "--max-size")
        options.MaxSize = arguments.Integer();
    else
        return false;
    return true;
}

void CheckTerrainOptions(const TTerrainOptions& options)
{
    // Cannot be tested while reading, as --band may come before --terrain.
    if (IsDemo(options) && options.Band != 0)
        throw THostError("--band needs --terrain FILE");
}

std::string TerrainSourceName(const TTerrainOptions& options)
{
    return IsDemo(options) ? "demo terrain" : options.TerrainFile;
}

THostTerrain LoadChosenTerrain(const TTerrainOptions& options)
{
    // Repeated here so that a caller that skipped the check still gets the error before loading.
    CheckTerrainOptions(options);
    return IsDemo(options) ? MakeDemoTerrain(options.MaxSize)
                           : LoadTerrainFile(options.TerrainFile, options.Band, options.MaxSize);
}

std::string TerrainOptionsUsage()
{
    return "  --terrain FILE      serve the elevations of FILE instead of the demo terrain (\"demo\"\n"
           "                      names the demo terrain)\n"
           "  --band N            the band of FILE that holds the elevations (for files with several)\n"
           "  --max-size N        resample (area average) so that the longer side is at most N cells\n";
}
