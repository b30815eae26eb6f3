#include "host/player/play_scene.h"

#include <future>
#include <malloc.h>
#include <optional>
#include <system_error>

#include "host/dem/terrain_look.h"
#include "util/worker_pool.h"

// FField must stay declared before FRenderer, which is built from it: members are made in the
// order of their declaration.
TPlayScene::TPlayScene(const THostTerrain& terrain, const TRenderSettings& settings)
    : FField(terrain.GridView()), FRenderer(FField, settings)
{}

TPlayScene::TLookedUp TPlayScene::LookedUp(const THostTerrain& terrain, const TRenderSettings& settings,
                                           const std::function<void(TRenderSettings&)>& look)
{
    TLookedUp looked{settings, std::nullopt};
    const TGround ground(terrain.GridView());
    std::future<TLighting> light;
    try {
        // On a single thread, or where the system starts no other, one after the other.
        if (GrantedThreads() > 1)
            light = std::async(std::launch::async, [&ground, settings] { return TLighting(ground, settings); });
    } catch (const std::system_error&) {}
    look(looked.Settings);
    if (light.valid()) {
        looked.Light.emplace(light.get());
        // What the light's thread held only while it worked stays with that thread's heap unless it is
        // given back, and the pyramid, made next on this thread, would take room beside it.
        malloc_trim(0);
    }
    return looked;
}

TFrameRenderer TPlayScene::RendererOf(const THeightField& field, TLookedUp& looked)
{
    if (!looked.Light) return TFrameRenderer(field, looked.Settings);
    return TFrameRenderer(field, looked.Settings, std::move(*looked.Light));
}

// The pyramid is built once the look's files are in: a drape's reading holds the most memory the run
// ever holds, and the pyramid beside it would add its own to that.
TPlayScene::TPlayScene(const THostTerrain& terrain, const TRenderSettings& settings,
                       const std::function<void(TRenderSettings&)>& look)
    : TPlayScene(terrain, LookedUp(terrain, settings, look))
{}

TPlayScene::TPlayScene(const THostTerrain& terrain, TLookedUp looked)
    : FField(terrain.GridView()), FRenderer(RendererOf(FField, looked))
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
