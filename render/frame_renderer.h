// Renders a perspective view of the terrain: up to several rays a pixel on a fixed pattern, the ground
// coloured by a palette or a drape and lit by a sun with the terrain's shadows and the sky's light,
// optionally a water surface, haze with distance that fades into the sky's horizon, a sky gradient
// above; each pixel dithered to 8 bits; and the depth pass. Every pixel is a function of the camera,
// the terrain and the settings alone, so the bytes do not depend on how the rows are shared among
// threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "render/camera.h"
#include "render/colour.h"
#include "render/ground_palette.h"
#include "render/height_field.h"
#include "render/render_settings.h"
#include "render/sample_pattern.h"
#include "render/sun_shadow_map.h"
#include "util/worker_pool.h"

struct TFrameImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Argb;   // 0xffRRGGBB, row-major, row 0 at the top
    std::vector<uint16_t> Depth;  // distance from the camera in world units to the nearest ground (or
                                  // water) any of the pixel's rays met, rounded, at most 65535; the
                                  // settings' SkyDepth where none met any. Empty unless asked for.
};

class TFrameRenderer {
public:
    explicit TFrameRenderer(const THeightField& field, const TRenderSettings& settings = {});

    // Renders into `image` (resized to the camera's size), with the depth pass when `withDepth`. With
    // more than one sample, a first pass casts one ray through each pixel's centre; the pixels whose
    // colour differs from a neighbour's by more than ContrastLevels (edges, silhouettes, shadow
    // borders, fine texture) then take the mean of all the pattern's rays, the others keep the centre's.
    void Render(const TPinholeCamera& camera, bool withDepth, TWorkerPool& pool, TFrameImage& image) const;

    // A difference in any channel, in 8-bit levels, that makes a pixel take all its samples.
    static constexpr double ContrastLevels = 6.0;

    // The colour of one pixel from all the pattern's rays, and its depth value. `from`: a distance
    // before which none of them meets the ground (the pixel's tile's clearance).
    uint32_t Shade(const TPinholeCamera& camera, int column, int row, uint16_t* depth, double from = 0) const;

    // Pixels are grouped in tiles of TileSide x TileSide: each tile's rays are walked through the
    // terrain together as one cone as far as none of them can meet the ground.
    static constexpr int TileSide = 8;

    // The palette's colour of an elevation on level ground, unlit: what a camera under the ground
    // sees everywhere.
    uint32_t GroundColour(double elevation) const;
    // The sky's colour along a direction whose height is `directionY`, undithered.
    uint32_t SkyColour(double directionY) const;

    const TRenderSettings& Settings() const { return FSettings; }

    // What Render holds beside the image, per pixel, from its first frame until the renderer goes:
    // with more than one sample, the centre rays' colours and distances.
    size_t WorkingBytesPerPixel() const { return FPattern.size() == 1 ? 0 : sizeof(TColour) + sizeof(float); }

private:
    // All the pattern's rays of a pixel: their mean colour and the nearest distance (negative: none met).
    TColour Supersampled(const TPinholeCamera& camera, int column, int row, double& nearest, double from) const;
    // One ray's colour, and the distance to what it met (negative for the sky); it meets no ground
    // before `from`.
    TColour Trace(const TPinholeCamera& camera, const TVector3& direction, double& distance, double from) const;
    // The distance before which none of the rays through a tile of the camera's image meets the
    // ground.
    double TileClearance(const TPinholeCamera& camera, int tileColumn, int tileRow) const;
    TColour Sky(double directionY) const;
    TColour LitGround(const TGroundHit& hit, const TVector3& point, double footprint) const;
    TColour WaterSurface(const TVector3& direction, const TVector3& point, double footprint) const;
    TColour Hazed(const TColour& colour, double distance) const;

    const THeightField& FField;
    TRenderSettings FSettings;
    TGroundPalette FPalette;
    std::vector<TSampleOffset> FPattern;
    TVector3 FSun;           // unit vector towards the sun
    TSunShadowMap FShadows;  // empty without shadows
    double FHazeDistance;    // the distance at which haze takes 63 % of the colour; infinite for none
    double FShadowLift;      // how far a point seen is raised for its shadow test, at least

    // The centre rays' colours and distances, kept from frame to frame: clearing tens of megabytes
    // for every frame took a third of the time of a 1920 x 1080 one. One Render at a time uses them;
    // another running beside it takes buffers of its own.
    struct TCentreRays {
        std::vector<TColour> Colour;
        std::vector<float> Distance;
    };
    mutable std::mutex FCentreMutex;
    mutable TCentreRays FCentre;
};
