/*
 * Halves an image level by level down to one texel and answers lookups by blending the two levels
 * nearest a footprint. The constructor builds each level from the one before it, the first
 * straight from the bytes and later ones through Texel. Transparent texels drop out of the
 * averages at each stage, and the weight of the opaque ones is returned as cover. After
 * construction the methods only read.
 */
#include "render/drape_texture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "util/row_sharing.h"

namespace {

// Each channel goes to its nearest level: 128 becomes 16 of 31 in red and blue and 32 of 63 in
// green. An opaque colour too dark for any level, such as (4, 2, 4), would pack to 0, so it takes
// the faintest blue instead.
uint16_t Packed565(double red, double green, double blue)
{
    const auto r = uint16_t(std::clamp(std::lround(red * 31.0 / 255.0), 0L, 31L));
    const auto g = uint16_t(std::clamp(std::lround(green * 63.0 / 255.0), 0L, 63L));
    const auto b = uint16_t(std::clamp(std::lround(blue * 31.0 / 255.0), 0L, 31L));
    const uint16_t texel = uint16_t((r << 11) | (g << 5) | b);
    return texel == 0 ? uint16_t(1) : texel;  // 0 is transparent
}

// Packed565 of the mean of `count` (1 to 4) bytes in each channel, by their sums: the sums are whole
// numbers and the mean is each sum times 1 / count, as the texels' colours are averaged.
class TPackedMeans {
public:
    TPackedMeans()
    {
        // For example, two texels whose reds sum to 300 have a mean of 150, stored as 18 of 31.
        for (int count = 1; count <= 4; ++count)
            for (int sum = 0; sum <= 4 * 255; ++sum) {
                const double mean = double(sum) * (1.0 / count);
                FFive[size_t(count - 1)][size_t(sum)] = uint8_t(std::clamp(std::lround(mean * 31.0 / 255.0), 0L, 31L));
                FSix[size_t(count - 1)][size_t(sum)] = uint8_t(std::clamp(std::lround(mean * 63.0 / 255.0), 0L, 63L));
            }
    }
    uint16_t Packed(int count, int red, int green, int blue) const
    {
        const size_t k = size_t(count - 1);
        const uint16_t texel =
            uint16_t((FFive[k][size_t(red)] << 11) | (FSix[k][size_t(green)] << 5) | FFive[k][size_t(blue)]);
        return texel == 0 ? uint16_t(1) : texel;  // 0 is transparent
    }

private:
    // Indexed by count - 1, then by the sum. With fewer than four texels the sums past count * 255
    // do not occur.
    std::array<std::array<uint8_t, 4 * 255 + 1>, 4> FFive{}, FSix{};
};

// Returns to the 0 to 255 scale of the first level's bytes: 31 in red and 63 in green both give
// 255.
TColour Unpacked565(uint16_t texel)
{
    return {double(texel >> 11) * 255.0 / 31.0, double((texel >> 5) & 63) * 255.0 / 63.0,
            double(texel & 31) * 255.0 / 31.0};
}

}  // namespace

TDrapeTexture::TDrapeTexture(int width, int height, std::vector<uint8_t> rgb, double minX, double maxX, double minZ,
                             double maxZ)
    : FWidth(width), FHeight(height), FRgb(std::move(rgb)), FMinX(minX), FMinZ(minZ)
{
    // The edges must differ. A maximum below its minimum gives a negative factor, which still maps
    // the rectangle to 0 .. width; hence the absolute values in the texel size.
    FTexelsPerX = width / (maxX - minX);
    FTexelsPerZ = height / (maxZ - minZ);
    FTexelSize = std::max(1 / std::abs(FTexelsPerX), 1 / std::abs(FTexelsPerZ));
    int levelWidth = width, levelHeight = height;
    int level = 0;
    // Halves round up, so 5 x 3 goes to 3 x 2, 2 x 1 and 1 x 1, and a side of 1 stays 1.
    while (levelWidth > 1 || levelHeight > 1) {
        TMip mip;
        mip.Width = (levelWidth + 1) / 2;
        mip.Height = (levelHeight + 1) / 2;
        mip.Texels.resize(size_t(mip.Width) * size_t(mip.Height));
        // Rows of a level depend only on the level before: shared among the pool's threads, each
        // texel costing as much as a plain pass over some cells of a picture.
        ShareRows(mip.Height, 16, ThreadsForCells(int64_t(mip.Width) * mip.Height * 16), [&](int firstRow, int endRow) {
            if (level == 0) return HalveBytes(mip, firstRow, endRow);
            for (int row = firstRow; row < endRow; ++row)
                for (int column = 0; column < mip.Width; ++column) {
                    TColour sum;
                    int covered = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            TColour texel;
                            // On an odd side the last texel is read twice and counted twice, which
                            // leaves the mean right.
                            if (Texel(level, std::min(2 * column + dx, levelWidth - 1),
                                      std::min(2 * row + dy, levelHeight - 1), texel)) {
                                sum = Sum(sum, texel);
                                ++covered;
                            }
                        }
                    const TColour mean = Scaled(sum, covered > 0 ? 1.0 / covered : 0.0);
                    mip.Texels[size_t(row) * size_t(mip.Width) + size_t(column)] =
                        covered > 0 ? Packed565(mean.Red, mean.Green, mean.Blue) : uint16_t(0);
                }
        });
        levelWidth = mip.Width;
        levelHeight = mip.Height;
        // Stored before the next round, whose Texel calls look for level n at FMips[n - 1].
        FMips.push_back(std::move(mip));
        ++level;
    }
}

// The first thread to arrive builds the table, and the language holds the others until it is
// complete.
void TDrapeTexture::HalveBytes(TMip& mip, int firstRow, int endRow) const
{
    // The mean of up to four bytes is a whole sum over a count: its packed value is looked up, the
    // same as Packed565 gives for the mean, at a fraction of the cost.
    static const TPackedMeans means;
    for (int row = firstRow; row < endRow; ++row) {
        const uint8_t* lines[2] = {FRgb.data() + 3 * size_t(2 * row) * size_t(FWidth),
                                   FRgb.data() + 3 * size_t(std::min(2 * row + 1, FHeight - 1)) * size_t(FWidth)};
        for (int column = 0; column < mip.Width; ++column) {
            // Byte offsets within a line: at a width of 5, column 2 gives 12 twice, the last texel
            // standing in for the missing one.
            const size_t across[2] = {3 * size_t(2 * column), 3 * size_t(std::min(2 * column + 1, FWidth - 1))};
            int red = 0, green = 0, blue = 0, covered = 0;
            for (const uint8_t* line : lines)
                for (const size_t at : across) {
                    const uint8_t* texel = line + at;
                    if (texel[0] == 0 && texel[1] == 0 && texel[2] == 0) continue;
                    red += texel[0], green += texel[1], blue += texel[2];
                    ++covered;
                }
            mip.Texels[size_t(row) * size_t(mip.Width) + size_t(column)] =
                covered > 0 ? means.Packed(covered, red, green, blue) : uint16_t(0);
        }
    }
}

// Counts the memory the vectors have reserved, not only what they fill.
size_t TDrapeTexture::Bytes() const
{
    size_t bytes = FRgb.capacity();
    for (const TMip& mip : FMips) bytes += mip.Texels.capacity() * sizeof(uint16_t);
    return bytes;
}

// The caller keeps column and row within the level, as nothing here checks them. On a transparent
// texel `colour` is left untouched.
bool TDrapeTexture::Texel(int level, int column, int row, TColour& colour) const
{
    if (level == 0) {
        const uint8_t* texel = FRgb.data() + 3 * (size_t(row) * size_t(FWidth) + size_t(column));
        if (texel[0] == 0 && texel[1] == 0 && texel[2] == 0) return false;
        colour = {double(texel[0]), double(texel[1]), double(texel[2])};
        return true;
    }
    const TMip& mip = FMips[size_t(level - 1)];
    const uint16_t texel = mip.Texels[size_t(row) * size_t(mip.Width) + size_t(column)];
    if (texel == 0) return false;
    colour = Unpacked565(texel);
    return true;
}

double TDrapeTexture::Bilinear(int level, double u, double v, TColour& colour) const
{
    // u and v in level-0 texels from the image's corner; texel centres at +0.5 of their level.
    const int width = level == 0 ? FWidth : FMips[size_t(level - 1)].Width;
    const int height = level == 0 ? FHeight : FMips[size_t(level - 1)].Height;
    // A power of two, not the ratio of the widths: texel c of a level comes from 2c and 2c + 1
    // even when an odd side was rounded up.
    const double scale = std::ldexp(1.0, -level);
    // At level 1, u = 3 gives x = 1 and s = 0: exactly the centre of column 1, made from columns 2
    // and 3.
    const double x = u * scale - 0.5, y = v * scale - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const double s = x - fx, t = y - fy;
    TColour sum;
    double cover = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            // Within half a texel of the border the outermost texel is repeated.
            const int column = std::clamp(int(fx) + dx, 0, width - 1), row = std::clamp(int(fy) + dy, 0, height - 1);
            const double weight = (dx == 1 ? s : 1 - s) * (dy == 1 ? t : 1 - t);
            TColour texel;
            if (weight > 0 && Texel(level, column, row, texel)) {
                sum = Sum(sum, Scaled(texel, weight));
                cover += weight;
            }
        }
    // Dividing by the cover keeps transparent neighbours from darkening the edge: a red of 200 at
    // weight 0.25 alone sums to 50 and comes back as 200.
    if (cover > 0) colour = Scaled(sum, 1 / cover);
    return cover;
}

double TDrapeTexture::Sample(double x, double z, double footprint, TColour& colour) const
{
    const double u = (x - FMinX) * FTexelsPerX, v = (z - FMinZ) * FTexelsPerZ;
    // Written as a negation so that a NaN coordinate is turned away too, before any conversion to
    // int.
    if (!(u >= 0 && u <= FWidth && v >= 0 && v <= FHeight)) return 0;
    const int top = int(FMips.size());
    // A footprint of 3 texels gives 1.585: level 1 blended 0.585 of the way to level 2. The small
    // floor keeps a footprint of zero out of the logarithm.
    const double lod = std::clamp(std::log2(std::max(footprint / FTexelSize, 1e-9)), 0.0, double(top));
    const int fine = std::min(int(lod), top);
    const double blend = lod - fine;
    TColour near, far;
    const double nearCover = Bilinear(fine, u, v, near);
    // The last level has no coarser one to blend with.
    if (blend <= 0 || fine == top) {
        colour = near;
        return nearCover;
    }
    const double farCover = Bilinear(fine + 1, u, v, far);
    const double cover = nearCover * (1 - blend) + farCover * blend;
    if (cover <= 0) return 0;
    // Each level weighs by its cover as well as the blend, so one that found nothing adds no
    // black. With covers 1 and 0.5 at a blend of 0.5, the total is 0.75 and the finer level counts
    // for two thirds.
    colour = Scaled(Sum(Scaled(near, nearCover * (1 - blend)), Scaled(far, farCover * blend)), 1 / cover);
    return cover;
}
