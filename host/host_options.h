// The host's command line.
#pragma once

#include <string>
#include <vector>

struct THostOptions {
    std::string TerrainFile; // empty: the demo terrain
    int Band = 0;            // 1-based; 0 when not chosen
    int MaxSize = 0;         // longest side of the served grid; 0 for the raster's own size
    std::string PluginPath;  // empty: corvane.kpl beside the executable
    bool CloseWhenShown = false;
    bool Help = false;
    bool Version = false;
};

// Parses the arguments after the program name. Throws THostError for an unknown option, a missing
// value or a value that is not a whole number of at least 1.
THostOptions ParseHostOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string HostUsage();
