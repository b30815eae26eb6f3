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
      FShadows(ground, settings.Shadows ? FSun : TVector3{0, 1, 0}), FOcclusion(ground, settings.Occlusion)
{
    if (settings.Sky == TSkyLook::Clear) FClearSky.emplace(FSun);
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
    const double open = FOcclusion.Openness(point.X, point.Z);
    if (!FClearSky) {
        const double sky = (SkyLight * (0.6 + 0.4 * normal.Y) + SkyTowardsSun * (1 + facing)) * open;
        return Scaled(albedo, sky + Direct * sun);
    }
    const TLight& direct = FClearSky->Sun();
    const TLight sky = FClearSky->SkyOn(normal);
    return {albedo.Red * (direct.Red * sun + sky.Red * open), albedo.Green * (direct.Green * sun + sky.Green * open),
            albedo.Blue * (direct.Blue * sun + sky.Blue * open)};
}

TColour TLighting::Water(const TVector3& direction, const TVector3& point, double footprint) const
{
    // Schlick's approximation of the Fresnel term of water: little reflection looking down, the sky
    // near the horizon at grazing angles.
    const double cosine = std::clamp(-direction.Y, 0.0, 1.0);
    const double fresnel = 0.02 + 0.98 * std::pow(1 - cosine, 5);
    const bool lit = !InShadow(point, footprint);
    const TVector3 mirrored{direction.X, -direction.Y, direction.Z};
    if (!FClearSky) {
        const double light = SkyLight + SkyTowardsSun + (lit ? Direct * std::max(0.0, FSun.Y) : 0.0);
        return Mix(Scaled(DeepWater, light), Sky(mirrored), fresnel);
    }
    const TLight& direct = FClearSky->Sun();
    const TLight sky = FClearSky->SkyOn({0, 1, 0});
    const double sun = lit ? std::max(0.0, FSun.Y) : 0.0;
    const TColour body{DeepWater.Red * (direct.Red * sun + sky.Red), DeepWater.Green * (direct.Green * sun + sky.Green),
                       DeepWater.Blue * (direct.Blue * sun + sky.Blue)};
    return Mix(body, Sky(mirrored), fresnel);
}

TColour TLighting::Sky(const TVector3& direction) const
{
    if (FClearSky) return FClearSky->Colour(direction);
    return Mix(Horizon, Zenith, SkyBlend(direction.Y));
}

TColour TLighting::Hazed(const TColour& colour, double distance, const TVector3& direction) const
{
    if (FHazeDistance == Infinity) return colour;
    if (!FClearSky) return Mix(colour, Horizon, 1.0 - std::exp(-distance / FHazeDistance));
    // The haze's light along the ray, far enough, is the sky's at the horizon in its azimuth: bright
    // towards the sun, where the aerosols scatter forwards, and blue away from it.
    // Blue is lost sooner than red: red, green and blue through 3, 4 and 5 quarters of the depth,
    // from one exponential.
    const TColour far = FClearSky->HorizonColour(direction);
    const double quarter = std::exp(-0.25 * distance / FHazeDistance);
    const double red = quarter * quarter * quarter, green = red * quarter, blue = green * quarter;
    return {far.Red + (colour.Red - far.Red) * red, far.Green + (colour.Green - far.Green) * green,
            far.Blue + (colour.Blue - far.Blue) * blue};
}
