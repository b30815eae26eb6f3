#include "host/player/play_scene.h"

#include <future>
#include <system_error>

#include "host/dem/terrain_look.h"
#include "util/worker_pool.h"

TPlayScene::TPlayScene(const THostTerrain& terrain, const TRenderSettings& settings)
    : FField(terrain.GridView()), FRenderer(FField, settings)
{}

namespace {

TFrameRenderer WithLook(const THeightField& field, TRenderSettings settings,
                        const std::function<void(TRenderSettings&)>& look)
{
    std::future<TLighting> light;
    try {
        // On a single thread, or where the system starts no other, one after the other.
        if (GrantedThreads() > 1)
            light = std::async(std::launch::async, [&field, settings] { return TLighting(field.Ground(), settings); });
    } catch (const std::system_error&) {}
    look(settings);
    if (!light.valid()) return TFrameRenderer(field, settings);
    return TFrameRenderer(field, settings, light.get());
}

}  // namespace

TPlayScene::TPlayScene(const THostTerrain& terrain, const TRenderSettings& settings,
                       const std::function<void(TRenderSettings&)>& look)
    : FField(terrain.GridView()), FRenderer(WithLook(FField, settings, look))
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
    const TSunPosition sun = SunOverTerrainAt(*options.SunAt, terrain);
    settings.SunAzimuth = sun.Azimuth;
    settings.SunAltitude = sun.Altitude;
    return settings;
}
