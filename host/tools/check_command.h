// terrain-host check: a script's frames measured against the terrain.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct TCheckOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::optional<double> MinClearance;  // the camera's least clearance: exit code 3 below it
    bool Json = false;                   // the report as one JSON document
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values and a missing script.
// The options over the script's film recipe (its terrain), whose bytes `bytes` gets.
TCheckOptions ParseCheckOptions(const std::vector<std::string>& arguments, std::string& bytes);

int RunCheckCommand(const std::vector<std::string>& arguments);
