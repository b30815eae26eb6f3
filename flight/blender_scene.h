// A script's flight as a Python file that Blender runs (`blender -b -P FILE.py`, or from its text
// editor): a scene of its own with the camera keyed at every frame, the frame rate and range, the
// picture's size and field of view, a clip range that holds the whole terrain, and, when asked, the
// terrain as a mesh coloured as play colours it (or with a drape), lit by the sun. Positions are
// those of the export map (the local origin taken off), in Blender's frame: X east, Y north, Z up;
// the origin is kept in the scene's custom properties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flight/frame_export.h"
#include "flight/path_records.h"

// An image laid over the whole grid, row 0 along its north edge: four bytes a texel (RGBA, alpha 0
// where the ground keeps its own colours).
struct TBlenderDrape {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
};

// The most texels a side of the drape has in the file: a larger image is averaged down (a 4096^2
// drape is some 90 MB of the file).
inline constexpr int MostDrapeSide = 4096;

// The drape of `rgb`, width x height texels of three bytes each with three zeros for a transparent
// one, averaged down to at most MostDrapeSide a side: each texel the mean of the opaque ones it
// covers, its alpha their share.
TBlenderDrape BlenderDrapeOf(int width, int height, const std::vector<uint8_t>& rgb);

struct TBlenderSceneSettings {
    std::string Name;                      // the scene's, the camera's and the terrain's names: the script's file name
    int Fps = 30;                          // the scene's frame rate
    int Width = 640;                       // the render's size in pixels
    int Height = 360;                      //
    double FieldOfView = 60;               // horizontal, degrees
    bool WithTerrain = false;              // the terrain as a mesh and the sun as a light
    double SunAzimuth = 315;               // degrees clockwise from north
    double SunAltitude = 45;               // degrees above the horizon
    const TBlenderDrape* Drape = nullptr;  // the mesh's texture; none: the height ramp's colours
};

// The most vertices a side of the terrain's mesh has (a 2049 x 2049 mesh is about 4 M vertices, which
// Blender handles and a Python file holds in some 50 MB): a larger grid is sampled at every k-th
// centre, its last row and column kept.
inline constexpr int MostMeshSide = 2049;

// The cells whose centres make the mesh's vertices along a side of `cells` cells (at least 1), in
// order: the first cell again for the rim at the grid's edge, every k-th cell with the last one, and
// the last again for the rim at the other edge, which takes the outermost centres' heights out to
// the edge as the ground does. At most MostMeshSide in all.
std::vector<int32_t> MeshCells(int32_t cells);

// The camera's clip range: from close enough for a camera a metre above the ground to beyond the
// farthest corner of the terrain (its box from the lowest to the highest elevation) that any camera
// sees.
struct TClipRange {
    double Start;
    double End;
};
TClipRange ClipRangeOf(const std::vector<TScriptFrame>& frames, const TExportMap& map);

// The Python file. Strings from outside (names, the spatial reference) are written as bytes literals
// of printable ASCII and \x escapes, so that no quote or line break in them can become code.
std::string BlenderScript(const std::vector<TScriptFrame>& frames, const TExportMap& map,
                          const TBlenderSceneSettings& settings);

// `bytes` as a Python bytes literal (b'...'): printable ASCII but the quote and the backslash as they
// are, every other byte as \xNN.
std::string PythonBytes(const std::string& bytes);
