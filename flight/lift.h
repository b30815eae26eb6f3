// Raising a flight's camera where it passes too close to the ground, as a smooth lift: the added
// height holds over each low run of frames and rises and falls over the frames around it. The target
// rises with its camera, so that every frame looks the way it looked.
#pragma once

#include <string>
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
};

// The frames with every camera at least `minimum` above the ground under it (frames off the grid
// have no clearance and are left alone). A stretch's lift is the largest shortfall of its low run,
// held over the run and eased in and out with half a cosine over R frames on either side, R = 8 or,
// for a steep lift, the frames its climb needs at a grade of one in two, at most 90. Runs whose rises
// would meet become one stretch. Each target rises by its camera's lift (see KeepTheLook). Frames
// outside every stretch are not touched.
TLift LiftFlight(const std::vector<TScriptFrame>& frames, const TGround& ground, double minimum);

// `after`, whose camera has been moved up or down from `before`'s, with its target moved by the
// same height, so that the camera looks in the same direction. A target without a height (-1, a
// level look) keeps its -1, and a moved target never lands on -1, which would unset it.
void KeepTheLook(const TScriptFrame& before, TScriptFrame& after);

// `after` with its camera at `height`, or the smallest single above it (so that it keeps at least
// the clearance reckoned in double), and its target moved with it (KeepTheLook). Throws TFlightError
// "FRAME-m: <cause> takes the camera beyond the largest number a script holds" when the camera or the
// target would pass the largest single, which a script would hold as INF.
void StoreRaisedHeight(const TScriptFrame& before, TScriptFrame& after, double height, int frame,
                       const std::string& cause);
