// The terrain of a command that works on a script. A script a tool writes records the terrain it was
// made on ([Terrain], flight/terrain_record.h); a command given a terrain checks it against that
// record and refuses another (unless --other-terrain), and a command given none serves the recorded
// one. A script without a record gets the terrain given, or the demo, as it always did.
#pragma once

#include <string>
#include <string_view>

#include "flight/terrain_record.h"
#include "host/dem/host_terrain.h"
#include "host/dem/terrain_options.h"
#include "host/kit/script_paths.h"

// `options` with the recorded terrain filled in where they name none: the file (found from the
// script's folder) and, where `options` keep the defaults, the recorded serving options. Unchanged
// when they name a terrain or the script records none. Throws THostError for a record that does not
// read.
TTerrainOptions WithRecordedTerrain(const TTerrainOptions& options, std::string_view scriptBytes,
                                    const std::string& script);

// The terrain for the script: WithRecordedTerrain's, loaded, and checked against the script's record.
// Throws THostError for a terrain that cannot be loaded and, unless OtherTerrain, for one that is not
// the recorded one: "SCRIPT was made on FILE (cells, checksum), not on OTHER (...)". `used` gets the
// options that served it.
THostTerrain LoadScriptTerrain(const TTerrainOptions& options, std::string_view scriptBytes, const std::string& script,
                               TTerrainOptions* used = nullptr);

// The record of `terrain`, served by `options`, for a script written at `scriptPath` (its file relative
// to that script's folder; "-" or empty: the working folder).
TTerrainRecord TerrainRecordOf(const THostTerrain& terrain, const TTerrainOptions& options,
                               const std::string& scriptPath);

// `bytes` of a script written at `scriptPath` with the terrain's record.
std::string WithTerrainRecordOf(std::string_view bytes, const THostTerrain& terrain, const TTerrainOptions& options,
                                const std::string& scriptPath);
