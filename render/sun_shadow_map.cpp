/*
 * Builds a lattice of shadow heights turned to face the sun, then answers point queries from it.
 * The constructor fixes the axes, spacing, origin and size before the sweeps start, since
 * SweepLines places its samples from them. Shadowed goes the other way, from world to lattice
 * coordinates, with the same members. An empty FCeiling is the state for "no shadows at all", and
 * each early return in the constructor leaves it so.
 */
#include "render/sun_shadow_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/row_sharing.h"
#include "util/worker_pool.h"

namespace {

constexpr float NoCeiling = -std::numeric_limits<float>::max();

// Samples half a cell apart along and across the lines, so that a shadow's edge falls within a
// fraction of a cell of the ray caster's.
constexpr double SamplesPerCell = 2.0;

}  // namespace

TSunShadowMap::TSunShadowMap(const TGround& ground, const TVector3& sun)
{
    const TGridView& grid = ground.Grid();
    const double horizontal = std::hypot(sun.X, sun.Z);
    // The negated test also turns away a NaN sun height. A sun almost straight overhead has no
    // usable horizontal direction, and the divisions below would blow up.
    if (grid.Width <= 0 || grid.Depth <= 0 || grid.Heights == nullptr || !(sun.Y >= 0) || horizontal < 1e-9) return;
    FRise = sun.Y / horizontal;
    FTowardsX = sun.X / horizontal;
    FTowardsZ = sun.Z / horizontal;

    // The grid's corners in along (towards the sun) and across coordinates.
    const double cornersX[4] = {grid.WorldMinX, grid.WorldMaxX, grid.WorldMinX, grid.WorldMaxX};
    const double cornersZ[4] = {grid.WorldMinZ, grid.WorldMinZ, grid.WorldMaxZ, grid.WorldMaxZ};
    double alongLow = INFINITY, alongHigh = -INFINITY, acrossLow = INFINITY, acrossHigh = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        const double along = cornersX[k] * FTowardsX + cornersZ[k] * FTowardsZ;
        const double across = -cornersX[k] * FTowardsZ + cornersZ[k] * FTowardsX;
        alongLow = std::min(alongLow, along), alongHigh = std::max(alongHigh, along);
        acrossLow = std::min(acrossLow, across), acrossHigh = std::max(acrossHigh, across);
    }
    const double cell = std::min(std::abs((grid.WorldMaxX - grid.WorldMinX) / grid.Width),
                                 std::abs((grid.WorldMaxZ - grid.WorldMinZ) / grid.Depth));
    if (!(cell > 0) || !std::isfinite(alongHigh - alongLow) || !std::isfinite(acrossHigh - acrossLow)) return;
    double spacing = cell / SamplesPerCell;
    const auto samplesAt = [&](double step) {
        return (std::floor((alongHigh - alongLow) / step) + 2) * (std::floor((acrossHigh - acrossLow) / step) + 2);
    };
    // Samples grow with the inverse square of the spacing, so four times too many doubles it. The
    // + 2 on each side does not shrink along, hence the 1% steps that follow.
    if (samplesAt(spacing) > double(MostSamples)) spacing *= std::sqrt(samplesAt(spacing) / double(MostSamples));
    while (samplesAt(spacing) > double(MostSamples)) spacing *= 1.01;
    FSpacing = spacing;
    // One sample more than the floor needs, so the last lies beyond the far edge: an extent of 10
    // at spacing 0.5 gives 22 samples, the last at 10.5. It also guarantees the two samples per
    // axis that Shadowed blends.
    FAlong = size_t(std::floor((alongHigh - alongLow) / spacing)) + 2;
    FLines = size_t(std::floor((acrossHigh - acrossLow) / spacing)) + 2;
    // Sample (0, 0) at the lowest along and across: world = along * towards + across * perpendicular.
    FOriginX = alongLow * FTowardsX - acrossLow * FTowardsZ;
    FOriginZ = alongLow * FTowardsZ + acrossLow * FTowardsX;
    FCeiling.resize(FLines * FAlong);

    // The lines are independent: shared among the cores when there are many.
    const size_t threads = FCeiling.size() < (size_t(1) << 20) ? 1 : std::clamp<size_t>(GrantedThreads(), 1, FLines);
    const size_t share = (FLines + threads - 1) / threads;
    // Each call writes only its own lines of FCeiling, so the threads need no lock.
    ShareRows(int(FLines), int(share), unsigned(threads),
              [this, &ground](int firstLine, int endLine) { SweepLines(ground, size_t(firstLine), size_t(endLine)); });
}

void TSunShadowMap::SweepLines(const TGround& ground, size_t firstLine, size_t endLine)
{
    const double drop = FRise * FSpacing;
    for (size_t line = firstLine; line < endLine; ++line) {
        float* ceiling = FCeiling.data() + line * FAlong;
        const double acrossX = FOriginX - double(line) * FSpacing * FTowardsZ;
        const double acrossZ = FOriginZ + double(line) * FSpacing * FTowardsX;
        // From the sun's side: `ahead` is the highest ground beyond the sample, lowered by the sun's
        // slope to the sample.
        double ahead = -INFINITY;
        for (size_t k = FAlong; k-- > 0;) {
            // Lower first, store next, and take in this sample's ground last. With a drop of 0.5,
            // ground at 10 gives ceilings of 9.5 and then 9 on the next two samples away from the
            // sun, unless higher ground comes between.
            ahead -= drop;
            ceiling[k] = ahead == -INFINITY ? NoCeiling : float(ahead);
            const double along = double(k) * FSpacing;
            const std::optional<double> height =
                ground.HeightAt(acrossX + along * FTowardsX, acrossZ + along * FTowardsZ);
            if (height) ahead = std::max(ahead, *height);
        }
    }
}

bool TSunShadowMap::Shadowed(double x, double y, double z, double lift) const
{
    if (FCeiling.empty()) return false;
    const double dx = x - FOriginX, dz = z - FOriginZ;
    const double along = (dx * FTowardsX + dz * FTowardsZ) / FSpacing;
    const double across = (-dx * FTowardsZ + dz * FTowardsX) / FSpacing;
    // Written so that NaN coordinates fail too and count as lit.
    if (!(along >= 0 && across >= 0 && along <= double(FAlong - 1) && across <= double(FLines - 1))) return false;
    // On the last sample the index steps back one and the fraction becomes 1, so the neighbours
    // read stay inside the map.
    const size_t k = std::min(size_t(along), FAlong - 2), line = std::min(size_t(across), FLines - 2);
    const float* near = FCeiling.data() + line * FAlong + k;
    const float* far = near + FAlong;
    // The marker is a huge negative number, not a height, and must not enter the blend.
    if (near[0] == NoCeiling || near[1] == NoCeiling || far[0] == NoCeiling || far[1] == NoCeiling) return false;
    const double s = along - double(k), r = across - double(line);
    const double ceiling = (near[0] * (1 - s) + near[1] * s) * (1 - r) + (far[0] * (1 - s) + far[1] * s) * r;
    return ceiling > y + lift;
}
