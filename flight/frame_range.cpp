/*
 * Stops at the first camera or target value that is not finite and throws an error naming its
 * frame and coordinate.
 */
#include "flight/frame_range.h"

#include <cmath>
#include <limits>

#include "flight/export_text.h"

TFlightError BeyondScriptRange(int64_t frame, const std::string& cause, const std::string& value)
{
    return TFlightError("FRAME-" + std::to_string(frame) + ": " + cause + " takes the " + value +
                        " beyond the largest number a script holds (" + NineDigits(std::numeric_limits<float>::max()) +
                        ")");
}

void RequireFramesInRange(std::span<const TScriptFrame> frames, const std::string& cause)
{
    // These names are paired with `values` by index, so both lists must keep the same order.
    static const char* const Names[] = {"camera X", "camera Y", "camera Z", "target X", "target Y", "target Z"};
    for (size_t m = 0; m < frames.size(); ++m) {
        const TScriptFrame& f = frames[m];
        const float values[] = {f.CameraX, f.CameraY, f.CameraZ, f.TargetX, f.TargetY, f.TargetZ};
        // The frame number is the index within `frames`, counted from 0.
        for (int k = 0; k < 6; ++k)
            if (!std::isfinite(values[k])) throw BeyondScriptRange(static_cast<int64_t>(m), cause, Names[k]);
    }
}
