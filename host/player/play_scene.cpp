#include "host/player/play_scene.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/dem/geo_transform.h"
#include "host/kit/host_error.h"
#include "render/sun.h"

TPlayScene::TPlayScene(const THostTerrain& terrain, const TRenderSettings& settings)
    : FField(terrain.GridView()), FRenderer(FField, settings)
{}

TPinholeCamera CameraOf(const TScriptFrame& frame, double fovDegrees, int width, int height, double earthRadius)
{
    TVector3 target{frame.TargetX, frame.TargetY, frame.TargetZ};
    if (earthRadius > 0 && HasTargetHeight(frame)) {
        // The target lies on the earth's curve as the ground does: lower by d^2 / 2R at its distance.
        const double dx = target.X - frame.CameraX, dz = target.Z - frame.CameraZ;
        target.Y -= (dx * dx + dz * dz) / (2 * earthRadius);
    }
    return TPinholeCamera({frame.CameraX, frame.CameraY, frame.CameraZ}, target, fovDegrees, width, height);
}

namespace {

// "3.4e+38": a height in the refusal's words.
std::string Rough(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

}  // namespace

void Exaggerate(double factor, THostTerrain& terrain, std::vector<TScriptFrame>& frames, int firstNumber)
{
    if (factor == 1) return;
    const double low = terrain.MinElevation;
    auto scaled = [&](double y) { return low + (y - low) * factor; };
    // The grid and the frames are singles: a height beyond their range would become infinite and
    // the rays through it meaningless, so the factor is refused before anything is scaled.
    const auto refuse = [&](const std::string& what, double from) {
        throw THostError("--exaggerate " + Rough(factor) + " takes " + what + " from " + Rough(from) + " to " +
                         Rough(scaled(from)) + ", beyond the largest height the player holds (" +
                         Rough(std::numeric_limits<float>::max()) + ")");
    };
    const auto fits = [&](double y) { return std::fabs(scaled(y)) <= std::numeric_limits<float>::max(); };
    if (!fits(terrain.MaxElevation)) refuse("the highest ground", terrain.MaxElevation);
    for (size_t i = 0; i < frames.size(); ++i) {
        const TScriptFrame& frame = frames[i];
        if (!fits(frame.CameraY)) refuse("the camera of frame " + std::to_string(firstNumber + int(i)), frame.CameraY);
        if (HasTargetHeight(frame) && !fits(frame.TargetY))
            refuse("the target of frame " + std::to_string(firstNumber + int(i)), frame.TargetY);
    }
    float* heights = terrain.Heights.get();
    for (int64_t cell = 0; cell < terrain.CellCount(); ++cell) heights[cell] = float(scaled(heights[cell]));
    terrain.MaxElevation = scaled(terrain.MaxElevation);
    for (TScriptFrame& frame : frames) {
        frame.CameraY = float(scaled(frame.CameraY));
        if (HasTargetHeight(frame)) frame.TargetY = float(scaled(frame.TargetY));
    }
}

namespace {

std::string Degrees(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

}  // namespace

TRenderSettings RenderSettingsFor(const TPlayOptions& options, const THostTerrain& terrain)
{
    TRenderSettings settings;
    settings.Samples = options.Samples.value_or(settings.Samples);
    settings.Shadows = !options.NoShadows;
    settings.Sky = options.Sky.value_or(settings.Sky);
    settings.Occlusion = !options.NoOcclusion;
    settings.Colours = options.Colours.value_or(settings.Colours);
    settings.Haze = options.Haze.value_or(settings.Haze);
    settings.SkyDepth = options.DepthSky.value_or(settings.SkyDepth);
    if (options.Water) {
        // The water stands at its elevation of the relief as it is exaggerated (the lowest stays put).
        settings.Water = true;
        settings.WaterLevel = terrain.MinElevation + (*options.Water - terrain.MinElevation) * options.HeightFactor();
    }
    // World units are metres on a terrain with a map projection; the fall is exaggerated with the
    // heights.
    if (!options.FlatEarth && !terrain.SpatialReferenceWkt.empty())
        settings.EarthRadius = EarthRadiusMetres / (1 - Refraction) / options.HeightFactor();
    if (options.Sun) {
        settings.SunAzimuth = options.Sun->Azimuth;
        settings.SunAltitude = options.Sun->Altitude;
    }
    if (!options.SunAt) return settings;
    if (terrain.SpatialReferenceWkt.empty())
        throw THostError("--sun-at needs a terrain with a map projection, to know its latitude; give --sun AZ,ALT "
                         "instead");
    const TWorldPosition centre{(terrain.WorldMinX + terrain.WorldMaxX) / 2, 0,
                                (terrain.WorldMinZ + terrain.WorldMaxZ) / 2};
    const TGeoPosition place = ToLongitudeLatitude({centre}, terrain, "--sun-at").front();
    const TSunPosition sun = SolarPosition(*options.SunAt, place.Latitude);
    if (sun.Altitude <= 0)
        throw THostError("--sun-at: the sun is below the horizon then over the terrain's centre (altitude " +
                         Degrees(sun.Altitude) + " degrees at latitude " + Degrees(place.Latitude) +
                         "); give a time of day between sunrise and sunset");
    settings.SunAzimuth = sun.Azimuth;
    settings.SunAltitude = sun.Altitude;
    return settings;
}
