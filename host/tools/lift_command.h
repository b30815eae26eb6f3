// terrain-host lift: a flight's camera raised where it is too close to the ground, or held a
// clearance above it all along; each target rises with its camera.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dem/terrain_options.h"
#include "host/kit/film_steps.h"

struct TLiftOptions {
    std::string Script;
    TTerrainOptions Terrain;
    TClearanceOptions Clearance;
    std::string Out;  // the new script
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values, a missing script or output,
// neither or both of the minimum and the terrain following, and clearances out of range.
// The options over the script's film recipe, whose bytes `bytes` gets.
TLiftOptions ParseLiftOptions(const std::vector<std::string>& arguments, std::string& bytes);

int RunLiftCommand(const std::vector<std::string>& arguments);
