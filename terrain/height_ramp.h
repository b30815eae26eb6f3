// The colour ramp of the height map: blue (low) through pale green to red (high).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/rgb.h"

// The colour of an integer elevation for the ramp from minHeight (blue) to maxHeight (red):
// t := (elevation - minHeight) / (maxHeight - minHeight) clamped to 0..1, a := pi * t,
// red := Round(sin(a / 2) * 255), green := Round(sin(a) * 255), blue := Round(cos(a / 2) * 255).
// The differences are taken in 64 bits so that no elevation overflows. maxHeight must exceed minHeight.
TRgb RampColour(int32_t elevation, int32_t minHeight, int32_t maxHeight);

// RampColour as 0xffRRGGBB, tabulated for every integer elevation of the ramp's range when that
// range is small enough, so that colouring a grid costs a table lookup per cell.
class THeightRamp {
public:
    THeightRamp(int32_t minHeight, int32_t maxHeight);

    uint32_t Argb(int32_t elevation) const
    {
        if (Table.empty()) return Compute(elevation);
        if (elevation <= MinHeight) return Table.front();
        if (elevation >= MaxHeight) return Table.back();
        return Table[static_cast<size_t>(static_cast<int64_t>(elevation) - MinHeight)];
    }

    // The integer elevation a grid value stands for: rounded half to even and held within int32;
    // NaN counts as the low end of the ramp.
    static int32_t ElevationOf(float value);

    // Tables are built for ranges up to this many elevations; wider ranges compute each colour.
    static constexpr int64_t MaxTableSize = int64_t{1} << 22;

private:
    uint32_t Compute(int32_t elevation) const;

    int32_t MinHeight;
    int32_t MaxHeight;
    std::vector<uint32_t> Table;
};
