// Holding a flight's camera a clearance above the ground all along it, on a height profile fit to
// film: it climbs and sinks at no steeper grade than one given (height per unit of horizontal flight,
// which holds whatever the speed), and it bends gently where its grade changes. Each target rises
// and sinks with its camera, so that every frame keeps its look.
#pragma once

#include <vector>

#include "flight/path_records.h"
#include "grid/ground.h"

// A climb or descent of one in two (26.6 degrees), as the lift's eases climb.
inline constexpr double DefaultFollowGrade = 0.5;

struct TTerrainFollow {
    std::vector<TScriptFrame> Frames;
    double LowestClearance = 0;  // of the cameras over the grid
    double HighestClearance = 0;
    double SteepestGrade = 0;  // the largest change of camera height over the horizontal step, frame to frame
    int FramesOffGrid = 0;     // cameras with no ground under them: held level with the ground's nearest
};

// The frames with the camera on the lowest profile that keeps it at least `clearance` above the
// ground under every frame and along the track between them, and that climbs and sinks by at most
// `maxGrade` times the horizontal distance flown, smoothed: the profile is eased by two moving
// averages over 15 mean steps either side, its floor raised beforehand by the largest of the ground
// within their reach so that the averages never bring it below. Only the heights change; frames off
// the grid are held at the floor of the nearest place over it. Throws TFlightError when no camera
// lies over the grid, or when a height would pass the largest number a script holds.
TTerrainFollow FollowTerrain(const std::vector<TScriptFrame>& frames, const TGround& ground, double clearance,
                             double maxGrade);
