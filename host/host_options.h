// The command line of a plain run: serve a terrain and run the plug-in once.
#pragma once

#include <string>
#include <vector>

#include "host/dem/terrain_options.h"
#include "host/player/film_command.h"

struct THostOptions {
    TTerrainOptions Terrain;
    std::string PluginPath;  // empty: DefaultPluginPath(), beside the executable or installed
    bool CloseWhenShown = false;
    bool Preview = false;  // each script saved into the working folder shown in a player window
    // The film the preview shows, as the arguments give it (each script's recipe gives the rest): the
    // arguments themselves, read again over each recipe, and the options they give.
    std::vector<std::string> FilmArguments;
    TFilmOptions Film;
    bool Verbose = false;  // the plug-in's description, the terrain and timings on stderr
    bool Help = false;
    bool Version = false;
};

// Parses the arguments after the program name by the plain run's option table. Throws THostError for
// an unknown option or argument, a missing or malformed value and terrain options that do not go
// together; --help ends the reading.
THostOptions ParseHostOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string HostUsage();
