// terrain-host retime: a generated flight at constant camera speed.
#pragma once

#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct TRetimeOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::string Out;     // the new script
    int FrameCount = 0;  // frames of the new flight, 1 to FrameCapacity; 0: as many as the script has
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values, a missing script or output.
TRetimeOptions ParseRetimeOptions(const std::vector<std::string>& arguments);

int RunRetimeCommand(const std::vector<std::string>& arguments);
