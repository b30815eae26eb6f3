// Renders a perspective view of the terrain: the ground coloured by the plan view's height ramp, hill
// shading from a fixed sun, a little haze with distance, a sky gradient above; and the depth pass.
// Every pixel is a function of the camera and the terrain alone, so the bytes do not depend on how the
// rows are shared among threads.
#pragma once

#include <cstdint>
#include <vector>

#include "render/camera.h"
#include "render/height_field.h"
#include "render/worker_pool.h"

struct TFrameImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Argb;   // 0xffRRGGBB, row-major, row 0 at the top
    std::vector<uint16_t> Depth;  // distance from the camera in world units, rounded, at most 65535;
                                  // the sky's depth where the ray meets no ground. Empty unless asked for.
};

class TFrameRenderer {
public:
    // Colours the ground with the plan view's ramp over the view's elevation range, both ends rounded
    // to whole elevations as the plan view rounds them.
    explicit TFrameRenderer(const THeightField& field);

    // Renders into `image` (resized to the camera's size), with the depth pass when `withDepth`; its
    // pixels that meet no ground get `skyDepth` (0, or 65535 for compositors that take the sky as far).
    void Render(const TPinholeCamera& camera, bool withDepth, TWorkerPool& pool, TFrameImage& image,
                uint16_t skyDepth = 0) const;

    // The colour of one pixel's ray, and its depth value (`skyDepth` when it meets no ground).
    uint32_t Shade(const TPinholeCamera& camera, int column, int row, uint16_t* depth, uint16_t skyDepth = 0) const;

    // The ramp colour of an elevation, unshaded: what a camera under the ground sees everywhere.
    uint32_t GroundColour(double elevation) const;
    uint32_t SkyColour(double directionY) const;

private:
    const THeightField& FField;
    std::vector<uint32_t> FRamp;  // the colour of whole elevations from FRampLow on, FRampStep apart
    double FRampLow = 0;
    double FRampStep = 1;
    double FHazeDistance;  // the distance at which haze takes 63 % of the colour
};
