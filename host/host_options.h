// The command line of a plain run: serve a terrain and run the plug-in once.
#pragma once

#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct THostOptions {
    TTerrainOptions Terrain;
    std::string PluginPath;  // empty: DefaultPluginPath(), beside the executable or installed
    bool CloseWhenShown = false;
    bool Preview = false;  // each script saved into the working folder shown in a player window
    bool Verbose = false;  // the plug-in's description, the terrain and timings on stderr
    bool Help = false;
    bool Version = false;
};

// Parses the arguments after the program name. Throws THostError for an unknown option, a missing
// value or a value that is not a whole number of at least 1.
THostOptions ParseHostOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string HostUsage();
