// The options of `terrain-host play`.
#pragma once

#include <string>
#include <vector>

#include "host/dem/terrain_options.h"
#include "host/kit/view_options.h"
#include "render/render_settings.h"
#include "render/sun.h"

struct TPlayOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::string OutDir;
    int Width = DefaultFrameWidth;
    int Height = DefaultFrameHeight;
    double Fov = DefaultFieldOfView;  // horizontal field of view, degrees
    int FirstFrame = 0;               // --frames A-B: script frame numbers, both included
    int LastFrame = -1;               // -1: the script's last frame
    bool FramesGiven = false;
    bool Depth = false;
    bool DepthSkyGiven = false;  // --depth-sky, into Render.SkyDepth
    std::string Video;           // empty: no video
    int Fps = 30;                // the video's and the window's rate: --fps, else the rate the script records, else 30
    bool FpsGiven = false;       // --fps was given
    int Crf = 18;                // the video's constant quality: 0 lossless to 51
    bool Window = false;
    bool Help = false;

    // How the frames look; Render.Drape is set once the drape is loaded.
    TRenderSettings Render;
    bool SunAtGiven = false;  // --sun-at: the sun at SunAt over the terrain's centre
    TSolarTime SunAt;
    std::string Drape;       // --drape IMAGE; empty: none
    double Exaggerate = 1;   // heights scaled about the lowest elevation
    bool FlatEarth = false;  // --flat-earth: no curvature even on a terrain with a map projection
};

// Throws THostError for unknown options and malformed or missing values.
TPlayOptions ParsePlayOptions(const std::vector<std::string>& arguments);

std::string PlayUsage();
