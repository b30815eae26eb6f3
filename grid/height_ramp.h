// The colour ramp of the height map: blue (low) through pale green to red (high).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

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
        if (FTable.empty()) return Compute(elevation);
        return FTable[TableIndex(elevation)];
    }

    // Argb(ElevationOf(value)) for a ramp with a table: the per-cell step of colouring a grid.
    bool Tabulated() const { return !FTable.empty(); }
    uint32_t TabulatedArgbOf(float value) const { return FTable[TableIndex(ElevationOf(value))]; }

    // The integer elevation a grid value stands for: rounded half to even and held within int32;
    // NaN counts as the low end of the ramp. Inline, as it runs once per grid cell.
    static int32_t ElevationOf(float value)
    {
        if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
#if defined(__SSE__) || defined(_M_X64)
        // Rounds in the current mode (to nearest, halves to even, as nearbyint does); NaN and values
        // at or below -2^31 give the "integer indefinite" 0x80000000, which is int32's minimum.
        return _mm_cvtss_si32(_mm_set_ss(value));
#else
        if (std::isnan(value) || value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(std::nearbyint(value));
#endif
    }

    // Tables are built for ranges up to this many elevations; wider ranges compute each colour.
    static constexpr int64_t MaxTableSize = int64_t{1} << 22;

private:
    uint32_t Compute(int32_t elevation) const;

    // Elevations at or below MinHeight take the first entry, at or above MaxHeight the last.
    size_t TableIndex(int32_t elevation) const
    {
        int64_t i = static_cast<int64_t>(elevation) - FMinHeight;
        i = i < 0 ? 0 : i;
        i = i > FLastIndex ? FLastIndex : i;
        return static_cast<size_t>(i);
    }

    int32_t FMinHeight;
    int32_t FMaxHeight;
    int64_t FLastIndex = 0;
    std::vector<uint32_t> FTable;
};
