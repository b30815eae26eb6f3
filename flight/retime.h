// A generated flight at constant camera speed, or timed to a speed and a length in seconds: the
// script's B-splines evaluated again at parameters chosen by arc length along the camera's curve,
// paired and raised as generation pairs and raises them.
#pragma once

#include <string>
#include <vector>

#include "flight/path_records.h"
#include "flight/script_codec.h"
#include "flight/speed_profile.h"
#include "grid/plan_mapping.h"
#include "util/file_bytes.h"

// The most frames a timed flight may have. A frame's line is at most 152 bytes (six numbers of 21
// characters at most, the colons, the zeros, "FRAME-999999=" and a CRLF), so the script stays within
// what the tools read.
inline constexpr int MostTimedFrames = 1000000;
static_assert(MostTimedFrames * 152LL < static_cast<long long>(ScriptSizeLimit));

// Why `path` cannot be retimed (a panorama, fewer than 4 points), or "" when it can.
std::string RetimeRefusal(const TScriptPath& path);

// `frameCount` frames (1..FrameCapacity) along the stretch of the curves that generation turns into
// frames: the whole curve, or as much of it as the frame buffer holds. Frame m's camera stands at
// parameter u(m), where the camera curve's length from the start is m / frameCount of the stretch's.
// Each frame looks where the dialog's frame at its place looks: its target's X and Z are the view
// curve's at u(m) + 1/s, s the script's frames per span (one generated step ahead, past the end along
// the last span's cubic), and its Y the view curve's at u(m), as in generation. The camera's Y is
// raised to the script's MinHeight (brought within 0 to 9999, as the dialog loads it). Lengths are in
// world units: X and Z through `mapping`, Y as it is.
std::vector<TScriptFrame> RetimeFlight(const TScriptPath& path, const TPlanMapping& mapping, int frameCount);

// The length of the whole camera curve, from the start of its first span to the end of its last, in
// the world units of RetimeFlight and with its MinHeight rule.
double CameraCurveLength(const TScriptPath& path, const TPlanMapping& mapping);

// The whole curve flown as `timing` times it (its profile's length the curve's): frame m's camera
// stands where the flight has come at m / fps, and its target is the dialog's at that place, as in
// RetimeFlight, so an eased camera at rest looks ahead all the same. Not held to the dialog's frame
// buffer: as many frames as the timing has.
std::vector<TScriptFrame> RetimeFlightTimed(const TScriptPath& path, const TPlanMapping& mapping,
                                            const TFlightTiming& timing);
