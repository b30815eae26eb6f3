// What the flight tests measure a flight's frames by: the camera's steps and the pitch of its look.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "flight/path_records.h"

// The camera's steps, frame to frame, in world units.
inline std::vector<double> CameraSteps(const std::vector<TScriptFrame>& frames)
{
    std::vector<double> steps;
    for (size_t m = 1; m < frames.size(); ++m)
        steps.push_back(std::sqrt(std::pow(double(frames[m].CameraX) - frames[m - 1].CameraX, 2) +
                                  std::pow(double(frames[m].CameraY) - frames[m - 1].CameraY, 2) +
                                  std::pow(double(frames[m].CameraZ) - frames[m - 1].CameraZ, 2)));
    return steps;
}

// The pitch of a frame's view in degrees above the horizontal; a target without a height looks level.
inline double PitchOf(const TScriptFrame& f)
{
    if (!HasTargetHeight(f)) return 0;
    const double across = std::hypot(double(f.TargetX) - f.CameraX, double(f.TargetZ) - f.CameraZ);
    return std::atan2(double(f.TargetY) - f.CameraY, across) * 180 / std::numbers::pi;
}
