/*
 * Computes ramp colours from sine and cosine curves and packs them as opaque ARGB. The THeightRamp
 * constructor fills its table through Compute, the same path Argb takes without a table, so both
 * give equal colours.
 */
#include "grid/height_ramp.h"

#include <cmath>
#include <numbers>

namespace {
uint8_t Channel(double value)
{
    return static_cast<uint8_t>(std::nearbyint(value * 255.0));
}

uint32_t Pack(TRgb c)
{
    return 0xff000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
}
}  // namespace

TRgb RampColour(int32_t elevation, int32_t minHeight, int32_t maxHeight)
{
    const int64_t above = static_cast<int64_t>(elevation) - minHeight;
    const int64_t range = static_cast<int64_t>(maxHeight) - minHeight;
    double t = static_cast<double>(above) / static_cast<double>(range);
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    // Halfway up, t = 0.5 gives red 180, green 255 and blue 180.
    const double a = std::numbers::pi * t;
    return {Channel(std::sin(a / 2)), Channel(std::sin(a)), Channel(std::cos(a / 2))};
}

THeightRamp::THeightRamp(int32_t minHeight, int32_t maxHeight) : FMinHeight(minHeight), FMaxHeight(maxHeight)
{
    const int64_t size = static_cast<int64_t>(maxHeight) - minHeight + 1;
    // An empty table is the signal to compute each colour.
    if (size < 2 || size > MaxTableSize) return;
    FTable.resize(static_cast<size_t>(size));
    FLastIndex = size - 1;
    for (int64_t i = 0; i < size; ++i) FTable[static_cast<size_t>(i)] = Compute(static_cast<int32_t>(minHeight + i));
}

uint32_t THeightRamp::Compute(int32_t elevation) const
{
    // A flat or reversed range would break the division in RampColour, so it gets a two-colour
    // step.
    if (FMaxHeight <= FMinHeight) return Pack(elevation > FMinHeight ? TRgb{255, 0, 0} : TRgb{0, 0, 255});
    return Pack(RampColour(elevation, FMinHeight, FMaxHeight));
}
