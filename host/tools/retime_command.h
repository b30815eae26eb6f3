// terrain-host retime: a generated flight at constant camera speed, or timed to a speed or a length
// in seconds for a frame rate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct TRetimeOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::string Out;     // the new script
    int FrameCount = 0;  // frames of the new flight, 1 to FrameCapacity; 0: as many as the script has
    // A timed flight: the whole curve at Speed (world units a second along the camera's curve) or in
    // Duration seconds, at Fps frames a second (given, or the script's recorded rate, or 30), eased
    // from and to rest over Ease seconds at either end.
    std::optional<double> Speed;
    std::optional<double> Duration;
    std::optional<int> Fps;
    std::optional<double> Ease;
    bool Help = false;

    bool Timed() const { return Speed || Duration; }
};

// Throws THostError for unknown options, malformed or missing values, a missing script or output,
// and options that do not go together.
TRetimeOptions ParseRetimeOptions(const std::vector<std::string>& arguments);

int RunRetimeCommand(const std::vector<std::string>& arguments);
