// A generated flight at constant camera speed: the script's B-splines evaluated again at parameters
// of equal arc length along the camera's curve, paired and raised as generation pairs and raises them.
#pragma once

#include <string>
#include <vector>

#include "flight/path_records.h"
#include "flight/script_codec.h"
#include "grid/plan_mapping.h"

// Why `path` cannot be retimed (a panorama, fewer than 4 points), or "" when it can.
std::string RetimeRefusal(const TScriptPath& path);

// `frameCount` frames (1..FrameCapacity) along the stretch of the curves that generation turns into
// frames: the whole curve, or as much of it as the frame buffer holds. Frame m's camera stands at
// parameter u(m), where the camera curve's length from the start is m / frameCount of the stretch's;
// its target's X and Z are the view curve's at u(m + 1), one frame later, and its Y the view curve's
// at u(m), as in generation. The camera's Y is raised to the script's MinHeight (brought within 0 to
// 9999, as the dialog loads it). Lengths are in world units: X and Z through `mapping`, Y as it is.
std::vector<TScriptFrame> RetimeFlight(const TScriptPath& path, const TPlanMapping& mapping, int frameCount);
