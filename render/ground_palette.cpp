#include "render/ground_palette.h"

#include <algorithm>
#include <cmath>

#include "grid/height_ramp.h"

namespace {

// 0 below `low`, 1 above `high`, and a curve without corners between, so that zones blend.
double SmoothStep(double low, double high, double value)
{
    const double t = std::clamp((value - low) / (high - low), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The natural palette's zones, as fractions of the elevation range.
constexpr TColour Meadow{104, 128, 66};
constexpr TColour Forest{78, 104, 56};
constexpr TColour Alpine{128, 120, 84};
constexpr TColour Rock{126, 118, 108};
constexpr TColour Scree{150, 142, 130};
constexpr TColour Snow{238, 242, 248};
constexpr TColour Grey{200, 200, 200};

}  // namespace

TGroundPalette::TGroundPalette(const TGridView& view, TGroundColours colours) : FColours(colours)
{
    const double low = std::clamp(std::nearbyint(view.MinElevation), -2147483648.0, 2147483646.0);
    const double high = std::clamp(std::nearbyint(view.MaxElevation), low + 1, 2147483647.0);
    // One entry per whole elevation; a range wider than the ramp's own table is sampled more coarsely.
    const double entries = std::min(high - low + 1, double(THeightRamp::MaxTableSize));
    FRampLow = low;
    FRampStep = (high - low) / (entries - 1);
    const THeightRamp ramp{int32_t(low), int32_t(high)};
    FRamp.resize(size_t(entries));
    for (size_t i = 0; i < FRamp.size(); ++i)
        FRamp[i] = ramp.Argb(int32_t(std::nearbyint(low + double(i) * FRampStep)));
    FLow = view.MinElevation;
    FRange = std::max(view.MaxElevation - view.MinElevation, 1e-9);
}

uint32_t TGroundPalette::RampColour(double elevation) const
{
    const double index = std::nearbyint((std::nearbyint(elevation) - FRampLow) / FRampStep);
    const double last = double(FRamp.size() - 1);
    return FRamp[size_t(std::clamp(std::isnan(index) ? 0.0 : index, 0.0, last))];
}

TColour TGroundPalette::Natural(double elevation, const TVector3& normal) const
{
    const double height = (elevation - FLow) / FRange;
    const double steepness = 1 - std::clamp(normal.Y, 0.0, 1.0);  // 0 flat, 0.29 at 45 degrees
    TColour colour = Mix(Meadow, Forest, SmoothStep(0.05, 0.35, height));
    colour = Mix(colour, Alpine, SmoothStep(0.45, 0.7, height));
    // Bare rock where slopes pass about 35 degrees, paler scree higher up.
    const TColour rock = Mix(Rock, Scree, SmoothStep(0.5, 0.9, height));
    colour = Mix(colour, rock, SmoothStep(0.14, 0.32, steepness));
    // Snow above about four fifths of the range, except where it is too steep to lie.
    const double snow = SmoothStep(0.74, 0.86, height) * (1 - SmoothStep(0.3, 0.5, steepness));
    return Mix(colour, Snow, snow);
}

TColour TGroundPalette::At(double elevation, const TVector3& normal) const
{
    switch (FColours) {
    case TGroundColours::Natural: return Natural(elevation, normal);
    case TGroundColours::Grey: return Grey;
    case TGroundColours::Ramp: break;
    }
    return Unpack(RampColour(elevation));
}
