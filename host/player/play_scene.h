// The terrain and frames of a script as the player renders them: the renderer over the served
// terrain with the look the options ask for, each frame's camera, and the vertical exaggeration of
// both.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "flight/path_records.h"
#include "host/dem/host_terrain.h"
#include "host/player/play_options.h"
#include "render/camera.h"
#include "render/frame_renderer.h"
#include "render/height_field.h"
#include "render/render_settings.h"

class TPlayScene {
public:
    // The terrain (and the settings' drape) must outlive the scene, which holds only the pyramid: the
    // grid is the terrain's.
    explicit TPlayScene(const THostTerrain& terrain, const TRenderSettings& settings = {});
    // The same, with the files of the look (the drape, a colour file, the surround) loaded by `look`,
    // which sets them in the settings it is given, on the calling thread while the scene's light (the
    // shadow and occlusion maps and the sky), which needs only the terrain and the sun, is made on
    // another.
    TPlayScene(const THostTerrain& terrain, const TRenderSettings& settings,
               const std::function<void(TRenderSettings&)>& look);

    const THeightField& Field() const { return FField; }
    const TFrameRenderer& Renderer() const { return FRenderer; }

private:
    // The settings with the look's files, and the light made beside their loading.
    struct TLookedUp {
        TRenderSettings Settings;
        std::optional<TLighting> Light;
    };
    static TLookedUp LookedUp(const THostTerrain& terrain, const TRenderSettings& settings,
                              const std::function<void(TRenderSettings&)>& look);
    static TFrameRenderer RendererOf(const THeightField& field, TLookedUp& looked);
    TPlayScene(const THostTerrain& terrain, TLookedUp looked);

    THeightField FField;
    TFrameRenderer FRenderer;
};

// The pinhole camera of a script frame: X and Z world, Y elevation, as the host serves them. With an
// `earthRadius` (the render settings' EarthRadius), its target falls with the earth's curve.
TPinholeCamera CameraOf(const TScriptFrame& frame, double fovDegrees, int width, int height, double earthRadius = 0);

// The earth's mean radius, and the refraction coefficient by which the air bends light round it: a
// ray of light curves with a radius of EarthRadiusMetres / Refraction.
constexpr double EarthRadiusMetres = 6371000, Refraction = 0.13;

// The render settings the options ask for on this (exaggerated) terrain: the water level exaggerated
// with the heights, --sun-at turned into the sun's azimuth and altitude over the terrain's centre, the
// earth's curvature on a terrain with a map projection unless --flat-earth. Throws THostError for --sun-at on a terrain without a map
// projection, or with the sun below the horizon then. The drape is left for the caller.
TRenderSettings RenderSettingsFor(const TPlayOptions& options, const THostTerrain& terrain);
