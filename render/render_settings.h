// How the player's frames look: samples per pixel, the sun and its shadows, the sky, the light the
// terrain hides, the earth's curvature, the ground's colours, the haze, a water surface and a drape. The defaults are the ones `play` uses without options.
#pragma once

#include <cstdint>

class TColourTable;
class TDrapeTexture;
class THeightField;

enum class TGroundColours {
    Ramp,     // the plan view's height ramp
    Natural,  // meadow, forest, dry grass, bare ground, rock and snow by elevation, slope, aspect, curvature
    Grey,     // one light grey, for the relief alone
};

enum class TSkyLook {
    Clear,  // the sky, the sun's colour, the sky's light and the haze from a clear atmosphere
    Flat,   // one gradient of blue, white light, a fixed haze colour: for maps
};

struct TRenderSettings {
    static constexpr int MaxSamples = 64;

    int Samples = 4;          // rays per pixel on a fixed stratified pattern, 1 to MaxSamples
    double SunAzimuth = 315;  // degrees clockwise from north: the sun in the north-west
    double SunAltitude = 45;  // degrees above the horizon, 0 to 90
    bool Shadows = true;      // the terrain casts shadows
    TSkyLook Sky = TSkyLook::Clear;
    bool Occlusion = true;  // the terrain around a point hides part of the sky's light from it
    // The earth's radius as light bends round it, in world units, for a ground that drops below each
    // camera's level as distance grows; 0 for a flat earth.
    double EarthRadius = 0;
    TGroundColours Colours = TGroundColours::Ramp;
    const TColourTable* ColourTable = nullptr;  // a colour file's colours over Colours, by their opacity
    double Haze = 1;                            // haze strength: 0 none, 1 the usual, 2 twice as thick
    bool Water = false;                         // a flat water surface at WaterLevel
    double WaterLevel = 0;
    const TDrapeTexture* Drape = nullptr;  // an image laid over the ground instead of the colours
    // Coarser ground around the grid, in the same world coordinates, drawn wherever the grid ends;
    // none: the grid's edges fade into the sky behind them.
    const THeightField* Surround = nullptr;
    // The depth pass's value where no ray of a pixel meets ground: 0, or 65535 (the farthest) for
    // compositors that take the sky as far away.
    uint16_t SkyDepth = 0;
};
