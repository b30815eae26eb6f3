// An image laid over the ground, with mip levels so that distant ground takes the average of the
// texels a ray's footprint covers instead of one of them at random (no sparkle as the camera moves).
// It covers a rectangle of world X and Z; ground outside it, and texels the image leaves transparent,
// keep the palette's colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/colour.h"

class TDrapeTexture {
public:
    // `rgb` holds width x height texels of three bytes, row 0 at world Z `minZ` (the north edge) and
    // column 0 at `minX`; a texel of three zeros is transparent (MarkCovered makes an opaque black
    // one (0, 0, 1)). Builds the mip levels: a third of a byte a texel more in all.
    TDrapeTexture(int width, int height, std::vector<uint8_t> rgb, double minX, double maxX, double minZ, double maxZ);

    // An opaque texel's bytes as stored: black becomes (0, 0, 1), which no eye tells apart.
    static void MarkCovered(uint8_t* texel)
    {
        if (texel[0] == 0 && texel[1] == 0 && texel[2] == 0) texel[2] = 1;
    }

    // The drape's colour at world (x, z) filtered over `footprint` world units (trilinear between the
    // two mip levels whose texels are nearest that size), and the share of the footprint it covers,
    // 0 to 1.
    double Sample(double x, double z, double footprint, TColour& colour) const;

    // The texels of the first level: Width x Height of three bytes, as given.
    const std::vector<uint8_t>& Texels() const { return FRgb; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    size_t Bytes() const;

private:
    // Levels above the first hold 5-6-5 bit colours with 0 for transparent.
    struct TMip {
        int Width = 0;
        int Height = 0;
        std::vector<uint16_t> Texels;
    };

    bool Texel(int level, int column, int row, TColour& colour) const;
    // Rows [firstRow, endRow) of level 1 from the bytes of the first.
    void HalveBytes(TMip& mip, int firstRow, int endRow) const;
    double Bilinear(int level, double u, double v, TColour& colour) const;

    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FRgb;
    std::vector<TMip> FMips;  // level 1 (half the size) on
    double FMinX = 0, FMinZ = 0;
    double FTexelsPerX = 1, FTexelsPerZ = 1;
    double FTexelSize = 1;  // the larger side of a texel, world units
};
