#include "render/lighting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/sun.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The sun's share of the light on ground facing it, and the sky's: the sky lights every slope that
// faces up, a little more on the sun's side, so shadowed ground keeps its relief.
constexpr double Direct = 0.75;
constexpr double SkyLight = 0.28;
constexpr double SkyTowardsSun = 0.05;

constexpr TColour Horizon{206, 218, 230};
constexpr TColour Zenith{86, 132, 200};
constexpr TColour DeepWater{28, 62, 82};

double Dot(const TVector3& a, const TVector3& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// The sky's blend from the horizon (0) to the zenith (1): steep near the horizon like the square root
// of the height, but without its corner there, so that no edge shows where the sky meets the haze.
double SkyBlend(double directionY)
{
    constexpr double Soft = 0.04;
    const double y = std::clamp(directionY, 0.0, 1.0);
    const double rounded = std::sqrt(y * y + Soft * Soft) - Soft;
    return std::pow(rounded / (std::sqrt(1 + Soft * Soft) - Soft), 0.6);
}

}  // namespace

TLighting::TLighting(const TGround& ground, const TRenderSettings& settings)
    : FSun(SunDirection(settings.SunAzimuth, settings.SunAltitude)),
      // A sun at the zenith casts no shadow: without shadows, the map stays empty.
      FShadows(ground, settings.Shadows ? FSun : TVector3{0, 1, 0})
{
    const TGridView& view = ground.Grid();
    const double across = view.WorldMaxX - view.WorldMinX, down = view.WorldMaxZ - view.WorldMinZ;
    FHazeDistance = settings.Haze > 0 ? 1.5 * std::sqrt(across * across + down * down) / settings.Haze : Infinity;
    FShadowLift = 0.02 * std::min(std::abs(across / view.Width), std::abs(down / view.Depth));
}

bool TLighting::InShadow(const TVector3& point, double footprint) const
{
    // Just above the surface the ray saw, by more where it saw a coarse block's surface.
    return FShadows.Shadowed(point.X, point.Y, point.Z, FShadowLift + 0.5 * footprint);
}

TColour TLighting::Ground(const TColour& albedo, const TVector3& normal, const TVector3& point, double footprint) const
{
    const double facing = Dot(normal, FSun);
    double sun = std::max(0.0, facing);
    if (sun > 0 && InShadow(point, footprint)) sun = 0;
    const double sky = SkyLight * (0.6 + 0.4 * normal.Y) + SkyTowardsSun * (1 + facing);
    return Scaled(albedo, sky + Direct * sun);
}

TColour TLighting::Water(const TVector3& direction, const TVector3& point, double footprint) const
{
    // Schlick's approximation of the Fresnel term of water: little reflection looking down, the sky
    // near the horizon at grazing angles.
    const double cosine = std::clamp(-direction.Y, 0.0, 1.0);
    const double fresnel = 0.02 + 0.98 * std::pow(1 - cosine, 5);
    const bool lit = !InShadow(point, footprint);
    const double light = SkyLight + SkyTowardsSun + (lit ? Direct * std::max(0.0, FSun.Y) : 0.0);
    return Mix(Scaled(DeepWater, light), Sky(-direction.Y), fresnel);
}

TColour TLighting::Sky(double directionY) const
{
    return Mix(Horizon, Zenith, SkyBlend(directionY));
}

TColour TLighting::Hazed(const TColour& colour, double distance) const
{
    if (FHazeDistance == Infinity) return colour;
    return Mix(colour, Horizon, 1.0 - std::exp(-distance / FHazeDistance));
}
