// Raising a flight's camera where it passes too close to the ground, as a smooth lift: the added
// height holds over each low run of frames and rises and falls over the frames around it.
#pragma once

#include <vector>

#include "flight/clearance.h"
#include "flight/path_records.h"
#include "grid/ground.h"

struct TLiftedStretch {
    TFrameRun Low;      // the frames below the minimum clearance (runs close together are one)
    TFrameRun Changed;  // those and the frames of the rise before and the fall after them
    double Added = 0;   // the height added over the low frames
};

struct TLift {
    std::vector<TScriptFrame> Frames;
    std::vector<TLiftedStretch> Stretches;
    int TargetsRaised = 0;  // targets below the ground, raised onto it
};

// The frames with every camera at least `minimum` above the ground under it (frames off the grid
// have no clearance and are left alone) and every target at least on the ground. A stretch's lift is
// the largest shortfall of its low run, held over the run and eased in and out with half a cosine
// over R frames on either side, R = 8 or, for a steep lift, the frames its climb needs at a grade of
// one in two, at most 90. Runs whose rises would meet become one stretch. Frames outside every
// stretch, and targets above the ground or without a height, are not touched.
TLift LiftFlight(const std::vector<TScriptFrame>& frames, const TGround& ground, double minimum);
