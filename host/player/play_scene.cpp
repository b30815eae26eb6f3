#include "host/player/play_scene.h"

TPlayScene::TPlayScene(const THostTerrain& terrain) : FField(terrain.GridView()), FRenderer(FField) {}

TPinholeCamera CameraOf(const TScriptFrame& frame, double fovDegrees, int width, int height)
{
    return TPinholeCamera({frame.CameraX, frame.CameraY, frame.CameraZ}, {frame.TargetX, frame.TargetY, frame.TargetZ},
                          fovDegrees, width, height);
}
