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

// The natural palette's covers.
constexpr TColour Meadow{128, 150, 76};       // open grass on level ground
constexpr TColour LushMeadow{110, 146, 70};   // valley floors, where water gathers
constexpr TColour Forest{56, 86, 46};         // woods on the slopes
constexpr TColour DryGrass{156, 146, 96};     // sunny, drained slopes and crests
constexpr TColour BareGround{152, 132, 104};  // worn ridges and the highest ground
constexpr TColour Rock{128, 122, 114};
constexpr TColour Scree{158, 152, 142};
constexpr TColour Snow{238, 242, 248};
constexpr TColour Grey{200, 200, 200};

// Ground below this height carries no lasting snow, whatever the terrain's range.
constexpr double LowestSnowLine = 1800;

}  // namespace

TGroundPalette::TGroundPalette(const TGridView& view, TGroundColours colours, const TColourTable* table)
    : FColours(colours), FTable(table), FGround(view)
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
    FHigh = view.MaxElevation;
    const double cellX = std::abs(view.WorldMaxX - view.WorldMinX) / std::max(view.Width, 1);
    const double cellZ = std::abs(view.WorldMaxZ - view.WorldMinZ) / std::max(view.Depth, 1);
    FReach = 3 * std::max(std::min(cellX, cellZ), 1e-9);
}

uint32_t TGroundPalette::RampColour(double elevation) const
{
    const double index = std::nearbyint((std::nearbyint(elevation) - FRampLow) / FRampStep);
    const double last = double(FRamp.size() - 1);
    return FRamp[size_t(std::clamp(std::isnan(index) ? 0.0 : index, 0.0, last))];
}

double TGroundPalette::Convexity(double elevation, double x, double z) const
{
    double sum = 0;
    int count = 0;
    for (const auto& [dx, dz] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const std::optional<double> height = FGround.HeightAt(x + dx * FReach, z + dz * FReach);
        if (height) sum += *height, ++count;
    }
    // At the rim the points that are there, each with its opposite missing, still tell a crest.
    return count == 0 ? 0 : (elevation - sum / count) / FReach;
}

TColour TGroundPalette::Natural(double elevation, const TVector3& normal, double x, double z) const
{
    // The bands follow the terrain's own range: woods below its upper fifth, open ground above, so
    // that hills of a few hundred metres show them as mountains do.
    const double height = (elevation - FLow) / FRange;
    const double slope = std::acos(std::clamp(normal.Y, -1.0, 1.0)) * 57.29577951308232;  // degrees
    const double across = std::hypot(normal.X, normal.Z);
    const double south = across > 1e-9 ? normal.Z / across : 0;  // 1 facing south (+Z), -1 north
    const double convexity = Convexity(elevation, x, z);

    // Level ground is grass, lusher in hollows; slopes are wooded, less so where they face the sun
    // and dry out, and not on crests.
    const double hollow = SmoothStep(0.005, 0.04, -convexity) * (1 - SmoothStep(4, 12, slope));
    TColour colour = Mix(Meadow, LushMeadow, hollow);
    double forest = SmoothStep(4, 11, slope) * (1 - SmoothStep(0.7, 0.9, height));
    forest *= 1 - 0.55 * SmoothStep(0.1, 0.9, south) * SmoothStep(8, 22, slope);
    forest *= 1 - SmoothStep(0.02, 0.07, convexity);
    colour = Mix(colour, Forest, forest);
    // Dry grass on sunny slopes and crests above the woods; bare ground on worn ridges and the top.
    const double dry = std::max(SmoothStep(0.6, 0.85, height), SmoothStep(0.03, 0.08, convexity) * 0.8) *
                       (0.6 + 0.4 * SmoothStep(-0.5, 0.5, south));
    colour = Mix(colour, DryGrass, dry * (1 - forest));
    const double bare = std::max(SmoothStep(0.86, 1.0, height), SmoothStep(0.06, 0.14, convexity));
    colour = Mix(colour, BareGround, bare * 0.85);
    // Rock where slopes pass about 32 degrees, paler scree higher up.
    const TColour rock = Mix(Rock, Scree, SmoothStep(0.5, 0.9, height));
    colour = Mix(colour, rock, SmoothStep(27, 37, slope));
    // Snow high on a terrain that reaches snow: above about four fifths of its range, and never below
    // the lowest snow line, except where it is too steep to lie.
    const double snowLine = std::max(FLow + 0.8 * FRange, LowestSnowLine);
    if (FHigh <= snowLine) return colour;
    const double snow =
        SmoothStep(snowLine - 0.04 * FRange, snowLine + 0.06 * FRange, elevation) * (1 - SmoothStep(30, 45, slope));
    return Mix(colour, Snow, snow);
}

TColour TGroundPalette::Base(double elevation, const TVector3& normal, double x, double z) const
{
    switch (FColours) {
    case TGroundColours::Natural: return Natural(elevation, normal, x, z);
    case TGroundColours::Grey: return Grey;
    case TGroundColours::Ramp: break;
    }
    return Unpack(RampColour(elevation));
}

TColour TGroundPalette::At(double elevation, const TVector3& normal, double x, double z) const
{
    if (FTable == nullptr) return Base(elevation, normal, x, z);
    const TColourStop stop = FTable->At(elevation);
    if (stop.Opacity >= 1) return stop.Colour;
    return Mix(Base(elevation, normal, x, z), stop.Colour, stop.Opacity);
}
