// The records a path and its frames are made of, shared by the dialog, the script file and the flight
// tools of the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

inline constexpr float UnfilledHeight = -1.0f;

// Whether the frame's target has a height. Panorama frames keep the unfilled TargetY: no target
// height, the camera looks level (at a target at the camera's own height).
inline bool HasTargetHeight(const TScriptFrame& frame)
{
    return frame.TargetY != UnfilledHeight;
}

// Path types as stored in FPathType and named in script files.
enum : int32_t {
    ptFlight = 0,
    ptOutPanorama = 1,
    ptInPanorama = 2,
};

inline constexpr int MaxPathPoints = 32;   // point indices 1..32; 0 means no point
inline constexpr int FrameCapacity = 721;  // frame indices 0..720
inline constexpr int LastFrameIndex = FrameCapacity - 1;

// The name a script file gives a path type ("Flight", "OutPanorama", "InPanorama"); nullptr for a value
// that is none of them.
const char* PathTypeName(int32_t pathType);

// The path type a script file's name stands for, compared exactly and with case.
std::optional<int32_t> PathTypeOf(std::string_view name);
