#include "host/player/play_scene.h"

TTerrainView TPlayScene::ViewOf(const THostTerrain& terrain)
{
    return {terrain.Width,     terrain.Depth,     terrain.Heights.get(), terrain.WorldMinX,   terrain.WorldMaxX,
            terrain.WorldMinZ, terrain.WorldMaxZ, terrain.MinElevation,  terrain.MaxElevation};
}

TPlayScene::TPlayScene(const THostTerrain& terrain) : FField(ViewOf(terrain)), FRenderer(FField) {}

TPinholeCamera CameraOf(const TScriptFrame& frame, double fovDegrees, int width, int height)
{
    return TPinholeCamera({frame.CameraX, frame.CameraY, frame.CameraZ}, {frame.TargetX, frame.TargetY, frame.TargetZ},
                          fovDegrees, width, height);
}
