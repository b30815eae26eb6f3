// Renders a perspective view of the terrain: up to several rays a pixel on a fixed pattern, the ground
// coloured by a palette or a drape and lit (render/lighting) by a sun with the terrain's shadows and by
// the sky, optionally a water surface, haze with distance that fades into the sky's horizon, the sky
// above; on a curved earth the rays bend up as the ground falls away; each pixel dithered to 8 bits;
// and the depth pass. Every pixel is a function of the camera,
// the terrain and the settings alone, so the bytes do not depend on how the rows are shared among
// threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render/camera.h"
#include "render/colour.h"
#include "render/ground_palette.h"
#include "render/height_field.h"
#include "render/lighting.h"
#include "render/render_settings.h"
#include "render/sample_pattern.h"
#include "util/huge_page_mapping.h"
#include "util/worker_pool.h"

struct TFrameImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Argb;         // 0xffRRGGBB, row-major, row 0 at the top
    std::vector<uint16_t> Depth;        // distance from the camera in world units to the nearest ground (or
                                        // water) any of the pixel's rays met, rounded, at most 65535; the
                                        // settings' SkyDepth where none met any. Empty unless asked for.
    std::vector<uint8_t> FullySampled;  // with more than one sample, 1 where the pixel took all the
                                        // pattern's rays, 0 where it kept its centre ray's colour
};

class TFrameRenderer {
public:
    explicit TFrameRenderer(const THeightField& field, const TRenderSettings& settings = {});
    // With the light already made (it may be built beside the settings' drape and colours, which it
    // does not use): `lighting` must be TLighting(field.Ground(), settings) but for those.
    TFrameRenderer(const THeightField& field, const TRenderSettings& settings, TLighting lighting);

    // Renders into `image` (resized to the camera's size), with the depth pass when `withDepth`. With
    // more than one sample, a first pass casts one ray through each pixel's centre; the pixels whose
    // colour differs from a neighbour's by more than ContrastLevels (edges, silhouettes, shadow
    // borders, fine texture) then take the mean of all the pattern's rays, the others keep the centre's.
    void Render(const TPinholeCamera& camera, bool withDepth, TWorkerPool& pool, TFrameImage& image) const;

    // A difference in any channel, in 8-bit levels, that makes a pixel take all its samples.
    static constexpr double ContrastLevels = 6.0;

    // The colour of one pixel from all the pattern's rays, and its depth value. `from`: a distance
    // before which none of them meets the ground (the pixel's tile's clearance); `later`, a further
    // one (its quarter's), which saves work and changes nothing seen.
    uint32_t Shade(const TPinholeCamera& camera, int column, int row, uint16_t* depth, double from = 0,
                   double later = 0) const;

    // Pixels are grouped in tiles of TileSide x TileSide: each tile's rays are walked through the
    // terrain together as one cone as far as none of them can meet the ground, then each quarter's
    // on from there.
    static constexpr int TileSide = 8;

    // The palette's colour of an elevation on level ground at world (x, z), unlit: what a camera
    // under the ground sees everywhere.
    uint32_t GroundColour(double elevation, double x, double z) const;
    // The sky's colour along the unit vector `direction`, undithered.
    uint32_t SkyColour(const TVector3& direction) const;

    const TRenderSettings& Settings() const { return FSettings; }

    // What Render holds beside the image, per pixel, from its first frame until the renderer goes:
    // with more than one sample, the centre rays' colours and distances.
    size_t WorkingBytesPerPixel() const
    {
        // A distance and a mark a pixel, two colours for each column of a row of tiles, and each
        // thread's own row of tiles' colours: under 3 bytes a pixel of a frame 1080 rows high on 16
        // threads, less on taller ones.
        return FPattern.size() == 1 ? 0 : sizeof(float) + sizeof(uint8_t) + 2 * sizeof(TColour) / TileSide + 3;
    }

private:
    // What is known of a ray before it is cast: it meets no ground before `From`, the clearance of
    // its tile's cone, nor before `Later`, that of its quarter's; its walk ends where the walk from
    // `From` ends, whichever it starts from (THeightField::CastPast).
    struct TClearance {
        double From = 0;
        double Later = 0;
    };
    // All the pattern's rays of a pixel: their mean colour and the nearest distance (negative: none met).
    TColour Supersampled(const TPinholeCamera& camera, int column, int row, double& nearest,
                         const TClearance& clearance) const;
    // One ray's colour, and the distance to what it met (negative for the sky); it meets no ground
    // before the clearance's `Later`.
    TColour Trace(const TPinholeCamera& camera, const TVector3& direction, double& distance,
                  const TClearance& clearance) const;
    // The distances before which none of the rays through a tile of the camera's image, and none of
    // those through each of its quarters, meets the ground.
    struct TTileClearance {
        double Tile = 0;
        double Quarters[4] = {};  // top left, top right, bottom left, bottom right
    };
    TTileClearance TileClearance(const TPinholeCamera& camera, int tileColumn, int tileRow) const;
    // How far a ray along `direction` rises above its straight line per squared distance (Cast's
    // bend): 0 on a flat earth.
    double Bend(const TVector3& direction) const;
    // The distance to the water's surface along the ray, negative when it does not come down to it.
    double WaterDistance(const TVector3& origin, const TVector3& direction, double bend) const;
    // The ray's first ground: the grid's, or the surround's where the ray meets it first outside the
    // grid's footprint (`beyond`).
    TGroundHit GroundHit(const TVector3& origin, const TVector3& direction, double spread, const TClearance& clearance,
                         double bend, bool& beyond) const;
    // How much of the sky's colour ground at `point`, met by the ray from `origin` along `direction`,
    // takes for lying close to the line of `field`'s edge behind it in the view: 1 on that line, 0
    // at EdgeFadeAngle radians from it or in the first EdgeFadeFrom of the way to the edge (fully
    // from EdgeFadeFull on).
    double EdgeFade(const THeightField& field, const TVector3& origin, const TVector3& direction,
                    const TVector3& point) const;
    // A field's footprint in world X and Z, its bounds ordered low to high.
    struct TFootprint {
        double MinX, MaxX, MinZ, MaxZ;
        explicit TFootprint(const TGridView& view);
    };
    // Narrow enough that hills standing near the edge keep their own outline, wide enough that a
    // plain's edge takes a few pixels to melt.
    static constexpr double EdgeFadeAngle = 0.012;  // about 0.69 degrees
    static constexpr double EdgeFadeFrom = 0.75, EdgeFadeFull = 0.95;
    // The ground's colour at a hit, unlit: the palette's, under the drape where it covers it.
    TColour Albedo(const TGroundHit& hit, const TVector3& point, double footprint) const;

    const THeightField& FField;
    TRenderSettings FSettings;
    TFootprint FGridFootprint;   // the grid's
    TFootprint FOuterFootprint;  // the outermost ground's: the surround's, or the grid's without one
    TGroundPalette FPalette;
    std::vector<TSampleOffset> FPattern;
    TLighting FLighting;

    // What the first pass leaves the second, kept from frame to frame: clearing tens of megabytes
    // for every frame took a third of the time of a 1920 x 1080 one. One Render at a time uses it;
    // another running beside it takes buffers of its own.
    struct TCentreRays {
        THugePageMapping Memory;
        size_t Pixels = 0;
        size_t Borders = 0;
        size_t RoomCount = 0;
        size_t RoomColours = 0;
        TColour* Border = nullptr;    // the centre colours of the first and the last row of each row of tiles
        TColour* Rooms = nullptr;     // RoomCount rooms of RoomColours colours: a row of tiles' own
        float* Distance = nullptr;    // every pixel's centre ray's distance, negative for the sky
        uint8_t* Contrast = nullptr;  // 1 where a neighbour in the same row of tiles contrasts
        std::unique_ptr<std::atomic<bool>[]> Taken;  // a room is in use
        // Space for `pixels` pixels, `borders` border colours and `rooms` rooms of `roomColours`;
        // throws std::bad_alloc where there is none.
        void Reserve(size_t pixels, size_t borders, size_t rooms, size_t roomColours);
        // A room no other item uses, until its Taken is cleared.
        size_t TakeRoom();
    };
    mutable std::mutex FCentreMutex;
    mutable TCentreRays FCentre;

    // The clearances of a frame's tiles, row by row.
    struct TTileClearances {
        int Across = 0;
        std::vector<TTileClearance> Clearance;
        TClearance At(int column, int64_t row) const
        {
            const TTileClearance& tile = Clearance[size_t(row / TileSide) * size_t(Across) + size_t(column / TileSide)];
            const int quarter = int(row % TileSide) / (TileSide / 2) * 2 + (column % TileSide) / (TileSide / 2);
            return {tile.Tile, tile.Quarters[quarter]};
        }
    };
    // The clearances of the tiles of one row of them.
    void ClearTileRow(const TPinholeCamera& camera, TTileClearances& tiles, int tileRow) const;
    // The first pass with more than one sample, a pixel row at a time: one ray through each pixel's
    // centre, and the pixel from it, as it stays unless it differs from a neighbour.
    // The colours go to `colours`, one row.
    void CentreRow(const TPinholeCamera& camera, const TTileClearances& tiles, TCentreRays& rays, bool withDepth,
                   int row, TColour* colours, TFrameImage& image) const;
    // True when the centre ray of one pixel met sky where the other's met ground (or the other way
    // round), or their colours differ by more than ContrastLevels.
    static bool Contrasting(float distanceA, const TColour& colourA, float distanceB, const TColour& colourB);
    // Marks the pixels of rows first .. end - 1, whose colours are `colours`, that contrast with a
    // neighbour among those rows.
    static void MarkContrasts(TCentreRays& rays, const TColour* colours, int width, int first, int end);
    // The second: every pixel that contrasts with a neighbour takes all its samples instead.
    void EdgeRow(const TPinholeCamera& camera, const TTileClearances& tiles, const TCentreRays& rays, bool withDepth,
                 int row, TFrameImage& image) const;
};
