// The numbers a script can hold: a frame's values are singles, and one past the largest single is
// saved as INF, which neither the tools nor the dialog read back as a frame. Every tool that writes
// frames checks them here first, so that it refuses the file rather than writes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "flight/flight_error.h"
#include "flight/path_records.h"

// "FRAME-m: <cause> takes the <value> beyond the largest number a script holds (3.40282347e+38)".
TFlightError BeyondScriptRange(int64_t frame, const std::string& cause, const std::string& value);

// Throws BeyondScriptRange for the first camera or target value of `frames` that is not finite.
void RequireFramesInRange(std::span<const TScriptFrame> frames, const std::string& cause);
