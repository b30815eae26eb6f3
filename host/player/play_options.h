// The options of `terrain-host play`.
#pragma once

#include <string>
#include <vector>

#include "host/dem/terrain_options.h"

struct TPlayOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::string OutDir;
    int Width = 640;
    int Height = 360;
    double Fov = 60;     // horizontal field of view, degrees
    int FirstFrame = 0;  // --frames A-B: script frame numbers, both included
    int LastFrame = -1;  // -1: the script's last frame
    bool FramesGiven = false;
    bool Depth = false;
    std::string Video;      // empty: no video
    int Fps = 30;           // the video's and the window's rate: --fps, else the rate the script records, else 30
    bool FpsGiven = false;  // --fps was given
    int Crf = 18;           // the video's constant quality: 0 lossless to 51
    bool Window = false;
    bool Help = false;
};

// Throws THostError for unknown options and malformed or missing values.
TPlayOptions ParsePlayOptions(const std::vector<std::string>& arguments);

std::string PlayUsage();
