// terrain-host export: a script's frames for 3D suites and GIS tools.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct TExportFormat;

struct TExportOptions {
    std::string Script;
    TTerrainOptions Terrain;
    const TExportFormat* Format = nullptr;  // nullptr: none given
    std::optional<int> Fps;  // frames per second for the times: the script's recorded rate or 30 when not given
    std::string Out;         // empty (or "-"): standard output
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values, a missing script or format.
TExportOptions ParseExportOptions(const std::vector<std::string>& arguments);

// The host's one line on the command: the formats it writes.
std::string ExportSummary();

int RunExportCommand(const std::vector<std::string>& arguments);
