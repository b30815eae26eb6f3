// terrain-host export: a script's frames for 3D suites and GIS tools.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flight/frame_export.h"
#include "host/dem/terrain_options.h"
#include "host/kit/view_options.h"
#include "render/sun.h"

struct TExportFormat;

struct TExportOptions {
    std::string Script;
    TTerrainOptions Terrain;  // its Origin (--script-origin) is how the run that made the script served it
    const TExportFormat* Format = nullptr;  // nullptr: none given
    std::optional<int> Fps;  // frames per second for the times: the script's recorded rate or 30 when not given
    std::string Out;         // empty (or "-"): standard output
    std::optional<TOriginRule> Origin;  // the coordinates written (--origin); none given: local
    std::optional<TUpAxis> Up;          // chan's vertical axis; none given: DefaultChanUp
    std::optional<double> Fov;          // the camera's horizontal field of view, degrees; none given: play's
    std::optional<TFrameSize> Size;     // the picture: its sides turn the field of view into chan's vertical one
    bool WithTerrain = false;           // blender: the terrain as a mesh and the sun as a light
    std::optional<TSunAngles> Sun;      // blender: the sun's azimuth and altitude; none given: play's
    std::string Drape;                  // blender: the image laid over the terrain's mesh; empty: none
    std::optional<TSolarTime> SunAt;    // blender: the sun at that time over the terrain's centre
    std::optional<double> Exaggerate;   // blender: heights scaled about the lowest elevation, as play's
    bool Help = false;
};

// Throws THostError for unknown options, malformed or missing values, a missing script or format, and
// options that the format has no use for.
// The options over the script's film recipe, whose bytes `bytes` gets.
TExportOptions ParseExportOptions(const std::vector<std::string>& arguments, std::string& bytes);

// The host's one line on the command: the formats it writes.
std::string ExportSummary();

int RunExportCommand(const std::vector<std::string>& arguments);
