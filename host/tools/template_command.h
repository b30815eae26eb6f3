// terrain-host template: a script to start a panorama (or a flight) from in the dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flight/script_template.h"
#include "host/dem/terrain_options.h"

// A point of the plan view in pixels: X to the right, Z down from its top-left corner.
struct TPlanPoint {
    double X, Z;
};

struct TTemplateOptions {
    TTerrainOptions Terrain;
    std::optional<int32_t> PathType;  // ptFlight, ptOutPanorama or ptInPanorama
    std::optional<TPlanPoint> At;     // a panorama's point
    int Height = DefaultHeightAboveSurface;
    std::string Out;
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values, a missing type or output, and a
// point missing from a panorama or given to a flight.
TTemplateOptions ParseTemplateOptions(const std::vector<std::string>& arguments);

int RunTemplateCommand(const std::vector<std::string>& arguments);
