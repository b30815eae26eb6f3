// The terrain and frames of a script as the player renders them: the renderer over the served
// terrain, and each frame's camera.
#pragma once

#include "flight/path_records.h"
#include "host/dem/host_terrain.h"
#include "render/camera.h"
#include "render/frame_renderer.h"
#include "render/height_field.h"

class TPlayScene {
public:
    // The terrain must outlive the scene, which holds only the pyramid: the grid is the terrain's.
    explicit TPlayScene(const THostTerrain& terrain);

    const THeightField& Field() const { return FField; }
    const TFrameRenderer& Renderer() const { return FRenderer; }

private:
    THeightField FField;
    TFrameRenderer FRenderer;
};

// The pinhole camera of a script frame: X and Z world, Y elevation, as the host serves them.
TPinholeCamera CameraOf(const TScriptFrame& frame, double fovDegrees, int width, int height);
