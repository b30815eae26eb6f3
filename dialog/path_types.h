// Records of the path being edited and of the frames generated from it.
#pragma once

#include <cstdint>

// A point of the camera or target path: X and Z are plan-view pixels, Y an absolute height.
struct TPathPoint {
    float X = 0.0f;  // plan-view column, 0 at the left edge
    float Y = 0.0f;  // height in the grid's elevation units
    float Z = 0.0f;  // plan-view row, 0 at the top edge
};
static_assert(sizeof(TPathPoint) == 12, "TPathPoint is three singles");

// One frame of an animation script: world X/Z and heights of the camera and its target.
// -1.0 in a Y field marks a height that generation has not filled.
struct TScriptFrame {
    float CameraX;
    float CameraY;
    float CameraZ;
    float TargetX;
    float TargetY;
    float TargetZ;
};
static_assert(sizeof(TScriptFrame) == 24, "TScriptFrame is six singles");

// Path types as stored in FPathType and named in script files.
enum : int32_t {
    ptFlight = 0,
    ptOutPanorama = 1,
    ptInPanorama = 2,
};

inline constexpr int MaxPathPoints = 32;  // point indices 1..32; 0 means no point
inline constexpr int FrameCapacity = 721; // frame indices 0..720
inline constexpr int LastFrameIndex = FrameCapacity - 1;

// Mouse button of a press or release.
enum class TMouseButton { Left, Right, Middle };

// Keys and buttons held during a pointer event; Double marks the second press of a double-click.
struct TShiftState {
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;
    bool Left = false;
    bool Right = false;
    bool Middle = false;
    bool Double = false;
};
