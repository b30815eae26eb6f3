// terrain-host retime: a generated flight at constant camera speed, or timed to a speed or a length
// in seconds for a frame rate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dem/terrain_options.h"
#include "host/kit/film_steps.h"

struct TRetimeOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::string Out;        // the new script
    int FrameCount = 0;     // frames of the new flight, 1 to FrameCapacity; 0: as many as the script has
    TTimingOptions Timing;  // or a timed flight
    bool Help = false;
};

// The options of the arguments over the script's film recipe, whose bytes `bytes` gets. Throws
// THostError for unknown options, malformed or missing values, a missing script or output, and
// options that do not go together.
TRetimeOptions ParseRetimeOptions(const std::vector<std::string>& arguments, std::string& bytes);

int RunRetimeCommand(const std::vector<std::string>& arguments);
