// The options that choose the served terrain, shared by a plain run and every subcommand, so that a
// script's frames are read against the world mapping they were made on.
#pragma once

#include "host/argument_reader.h"
#include "host/host_terrain.h"

#include <string>

struct TTerrainOptions {
    std::string TerrainFile; // empty (or "demo"): the demo terrain
    int Band = 0;            // 1-based; 0 when not chosen
    int MaxSize = 0;         // longest side of the served grid; 0 for the raster's own size
};

// Takes the current argument when it is a terrain option (--terrain, --band, --max-size) and returns
// true; false leaves it to the caller.
bool ReadTerrainOption(TArgumentReader& arguments, TTerrainOptions& options);

// Throws THostError for combinations that make no sense (--band without a file).
void CheckTerrainOptions(const TTerrainOptions& options);

// "demo terrain" or the file's name, for messages.
std::string TerrainSourceName(const TTerrainOptions& options);

// The terrain the options choose, as the host serves it to the plug-in. Throws THostError.
THostTerrain LoadChosenTerrain(const TTerrainOptions& options);

// The lines of --help that describe the terrain options.
std::string TerrainOptionsUsage();
