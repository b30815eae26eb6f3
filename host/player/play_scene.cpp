#include "host/player/play_scene.h"

#include <algorithm>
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

namespace {

// Refuses, before anything is scaled, a factor that takes the highest ground or a frame's height
// beyond a single's range: the grid and the frames are singles, and the rays through an infinite
// height would be meaningless.
void CheckExaggeration(double factor, double low, double high, const std::vector<TScriptFrame>& frames, int firstNumber)
{
    auto scaled = [&](double y) { return low + (y - low) * factor; };
    const auto refuse = [&](const std::string& what, double from) {
        throw THostError("--exaggerate " + Rough(factor) + " takes " + what + " from " + Rough(from) + " to " +
                         Rough(scaled(from)) + ", beyond the largest height the player holds (" +
                         Rough(std::numeric_limits<float>::max()) + ")");
    };
    const auto fits = [&](double y) { return std::fabs(scaled(y)) <= std::numeric_limits<float>::max(); };
    if (!fits(high)) refuse("the highest ground", high);
    for (size_t i = 0; i < frames.size(); ++i) {
        const TScriptFrame& frame = frames[i];
        if (!fits(frame.CameraY)) refuse("the camera of frame " + std::to_string(firstNumber + int(i)), frame.CameraY);
        if (HasTargetHeight(frame) && !fits(frame.TargetY))
            refuse("the target of frame " + std::to_string(firstNumber + int(i)), frame.TargetY);
    }
}

}  // namespace

void Exaggerate(double factor, THostTerrain& terrain, std::vector<TScriptFrame>& frames, int firstNumber)
{
    if (factor == 1) return;
    const double low = terrain.MinElevation;
    ExaggerateFrames(factor, terrain, frames, firstNumber);
    float* heights = terrain.Heights.get();
    for (int64_t cell = 0; cell < terrain.CellCount(); ++cell)
        heights[cell] = float(low + (heights[cell] - low) * factor);
    terrain.MaxElevation = low + (terrain.MaxElevation - low) * factor;
}

void ExaggerateFrames(double factor, const THostTerrain& unscaled, std::vector<TScriptFrame>& frames, int firstNumber)
{
    if (factor == 1) return;
    const double low = unscaled.MinElevation;
    CheckExaggeration(factor, low, unscaled.MaxElevation, frames, firstNumber);
    auto scaled = [&](double y) { return low + (y - low) * factor; };
    for (TScriptFrame& frame : frames) {
        frame.CameraY = float(scaled(frame.CameraY));
        if (HasTargetHeight(frame)) frame.TargetY = float(scaled(frame.TargetY));
    }
}

std::unique_ptr<THostTerrain> CopyOfTerrain(const THostTerrain& terrain)
{
    auto copy = std::make_unique<THostTerrain>();
    AllocateHeights(*copy, terrain.Width, terrain.Depth);
    std::copy_n(terrain.Heights.get(), terrain.CellCount(), copy->Heights.get());
    copy->CellSizeX = terrain.CellSizeX;
    copy->CellSizeZ = terrain.CellSizeZ;
    copy->MinElevation = terrain.MinElevation;
    copy->MaxElevation = terrain.MaxElevation;
    copy->WorldMinX = terrain.WorldMinX;
    copy->WorldMinZ = terrain.WorldMinZ;
    copy->WorldMaxX = terrain.WorldMaxX;
    copy->WorldMaxZ = terrain.WorldMaxZ;
    copy->FilledCells = terrain.FilledCells;
    copy->VoidsInterpolated = terrain.VoidsInterpolated;
    copy->FlooredCells = terrain.FlooredCells;
    copy->SquaredCells = terrain.SquaredCells;
    copy->OriginX = terrain.OriginX;
    copy->OriginZ = terrain.OriginZ;
    copy->MetresPerMapUnit = terrain.MetresPerMapUnit;
    copy->SpatialReferenceWkt = terrain.SpatialReferenceWkt;
    return copy;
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
