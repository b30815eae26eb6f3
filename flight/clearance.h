// How a flight's frames lie over the ground: each frame's clearances and step, and the figures a
// user checks a flight by.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flight/path_records.h"
#include "grid/ground.h"

struct TFrameClearance {
    std::optional<double> Camera;  // camera Y minus the ground under it; nothing outside the grid
    std::optional<double> Target;  // the same for the target; nothing also when LevelLook
    bool LevelLook = false;        // the target's height is unfilled: the camera looks level
    double Step = 0;               // distance of the camera from the previous frame's; 0 for frame 0
};

// Frames First to Last, both included.
struct TFrameRun {
    int First = 0;
    int Last = 0;
};

struct TFlightCheck {
    std::vector<TFrameClearance> Frames;
    std::optional<double> LowestClearance;     // of the camera, over the frames on the grid
    int LowestFrame = -1;                      // its frame; -1 when no camera frame is on the grid
    std::vector<TFrameRun> CameraBelowGround;  // runs of frames with a negative camera clearance
    std::vector<TFrameRun> TargetBelowGround;  // the same for the target
    int FramesOutsideGrid = 0;                 // frames whose camera has no ground under it
    int LevelLookFrames = 0;                   // frames whose target has no height (never below ground)
    double PathLength = 0;                     // the sum of the steps
    // Over the steps from frame 1 on; all 0 for a flight of one frame.
    double SmallestStep = 0;
    double MeanStep = 0;
    double LargestStep = 0;
    int LargestStepFrame = -1;
    // The largest change of step length from one frame to the next, and the frame it ends at; -1
    // for fewer than three frames.
    double LargestStepChange = 0;
    int LargestStepChangeFrame = -1;
};

TFlightCheck CheckFlight(const std::vector<TScriptFrame>& frames, const TGround& ground);

// Runs of consecutive frames whose camera clearance is below `minimum` (frames off the grid break a
// run and are never below).
std::vector<TFrameRun> RunsBelow(const TFlightCheck& check, double minimum);

// The runs as check lists them: "3-10, 40", "none" when there are none; frame numbers counted from
// `firstNumber` (the script's number of the first frame given).
std::string RunsText(const std::vector<TFrameRun>& runs, int firstNumber = 0);

// How many frames the runs hold.
int FramesIn(const std::vector<TFrameRun>& runs);

// The runs of frames for which `below(i)` holds.
template <typename Predicate> std::vector<TFrameRun> RunsWhere(int count, Predicate below)
{
    std::vector<TFrameRun> runs;
    for (int i = 0; i < count; ++i) {
        if (!below(i)) continue;
        if (!runs.empty() && runs.back().Last == i - 1)
            runs.back().Last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}
