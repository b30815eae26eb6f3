// The options that choose the served terrain, shared by a plain run and every subcommand, so that a
// script's frames are read against the world mapping they were made on.
#pragma once

#include <string>

#include "host/dem/host_terrain.h"
#include "host/dem/terrain_loader.h"
#include "host/kit/option_table.h"

// The file and how it is served (Band, MaxSize, KeepCells, NoData, Origin: see TTerrainChoices).
struct TTerrainOptions : TTerrainChoices {
    std::string TerrainFile;    // empty (or "demo"): the demo terrain
    bool OtherTerrain = false;  // a script's commands: go on with a terrain other than the one it records
};

// The terrain options (--terrain, --band, --max-size, --keep-cells, --nodata, --origin), in the order
// --help lists them: the rows a command's table takes them from.
const TOptionTable<TTerrainOptions>& TerrainOptionRows();

// The terrain options of a command that works on a script: the above and --other-terrain.
const TOptionTable<TTerrainOptions>& ScriptTerrainOptionRows();

// The options of `options` beyond the file, as on the command line ("--max-size 2048 --keep-cells");
// empty for the defaults.
std::string ServingOptionsText(const TTerrainOptions& options);

// The serving options of `text` (ServingOptionsText's) into `options`. Throws THostError for text
// that is none.
void ReadServingOptions(const std::string& text, TTerrainOptions& options);

// Takes the current argument when it is a terrain option and returns true; false leaves it to the
// caller.
bool ReadTerrainOption(TArgumentReader& arguments, TTerrainOptions& options);

// Throws THostError for combinations that make no sense (--band without a file).
void CheckTerrainOptions(const TTerrainOptions& options);

// "demo terrain" or the file's name, for messages.
std::string TerrainSourceName(const TTerrainOptions& options);

// The terrain the options choose, as the host serves it to the plug-in. Throws THostError.
THostTerrain LoadChosenTerrain(const TTerrainOptions& options);

// The lines of --help that describe the terrain options.
std::string TerrainOptionsUsage();

// What became of a raster on its way to the served terrain, one line each ("terrain-host: " first):
// the warp onto square cells, the voids filled and the local origin; empty when nothing did.
std::string TerrainNotes(const THostTerrain& terrain);
