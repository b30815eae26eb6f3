// What a flight's frames say is wrong with the terrain they are played over: cameras with no ground
// under them (most of them, when the script was made on another terrain) and cameras under the
// ground. The commands that render or rework a script say so as check measures it.
#pragma once

#include <string>
#include <vector>

#include "flight/clearance.h"

struct TFlightWarnings {
    int Frames = 0;                      // the frames looked at
    int OutsideTerrain = 0;              // of them, the cameras with no ground under them
    std::vector<TFrameRun> UnderGround;  // runs of frames whose camera is below the ground

    // More than half the cameras have no ground under them.
    bool MostlyOutside() const { return OutsideTerrain * 2 > Frames; }
    bool Any() const { return MostlyOutside() || !UnderGround.empty(); }
};

TFlightWarnings FlightWarningsOf(const TFlightCheck& check);

// For frames made anew from a script's: whether the script's own frames lie on the terrain (a new
// flight mapped onto another terrain lies on it all the same), and where the new ones go under it.
TFlightWarnings FlightWarningsOf(const TFlightCheck& scriptFrames, const TFlightCheck& newFrames);

// The warnings for the user, a line each without its end; `terrain` names the terrain, frames are
// numbered from `firstNumber`.
std::vector<std::string> WarningLines(const TFlightWarnings& warnings, const std::string& terrain, int firstNumber = 0);

// What a summary line says of them, "150 of 160 cameras outside the terrain, 9 frames with the camera
// under the ground"; empty when there are none.
std::string WarningCounts(const TFlightWarnings& warnings);
