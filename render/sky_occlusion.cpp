#include "render/sky_occlusion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "util/row_sharing.h"

namespace {

// Sixteen directions round the compass, each a step from post to post: the rows, the columns, the
// diagonals and the knight's moves between them.
constexpr int Directions[16][2] = {{1, 0},  {2, 1},   {1, 1},   {1, 2},   {0, 1},  {-1, 2}, {-1, 1}, {-2, 1},
                                   {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2}, {0, -1}, {1, -2}, {1, -1}, {2, -1}};

// The share of a cosine-weighted half of the sky, in one slice of it, left open by a horizon whose
// rise is `horizon` (a tangent) above ground whose slope along the slice is `slope`: cos^2 of the
// angle between them, or all when the horizon lies below the ground's own plane.
double OpenShare(double horizon, double slope)
{
    if (!(horizon > slope)) return 1;
    const double along = 1 + horizon * slope, across = horizon - slope;
    if (along <= 0) return 0;
    return along * along / (along * along + across * across);
}

}  // namespace

TSkyOcclusion::TSkyOcclusion(const TGround& ground, bool enabled)
{
    const TGridView& grid = ground.Grid();
    if (!enabled || grid.Width <= 0 || grid.Depth <= 0 || grid.Heights == nullptr) return;
    const double posts = double(grid.Width) * double(grid.Depth);
    FStride = std::max(1, int32_t(std::sqrt(posts / double(MostPosts))));
    const auto across = [&](int32_t cells) { return (cells + FStride - 1) / FStride; };
    while (size_t(across(grid.Width)) * size_t(across(grid.Depth)) > MostPosts) ++FStride;
    FColumns = across(grid.Width);
    FRows = across(grid.Depth);
    // Every Stride-th post, row by row: the lines across the rows then read a map of their own size.
    std::vector<float> taken;
    const float* heights = grid.Heights;
    if (FStride > 1) {
        taken.resize(size_t(FColumns) * size_t(FRows));
        for (int32_t row = 0; row < FRows; ++row)
            for (int32_t column = 0; column < FColumns; ++column)
                taken[size_t(row) * size_t(FColumns) + size_t(column)] =
                    grid.Heights[size_t(std::min(row * FStride, grid.Depth - 1)) * size_t(grid.Width) +
                                 size_t(std::min(column * FStride, grid.Width - 1))];
        heights = taken.data();
    }
    const double cellX = (grid.WorldMaxX - grid.WorldMinX) / grid.Width;
    const double cellZ = (grid.WorldMaxZ - grid.WorldMinZ) / grid.Depth;
    FOriginX = grid.WorldMinX + 0.5 * cellX;
    FOriginZ = grid.WorldMinZ + 0.5 * cellZ;
    FStepX = cellX * FStride;
    FStepZ = cellZ * FStride;
    FOpen.assign(size_t(FColumns) * size_t(FRows), 0);
    std::vector<TSweep> sweeps;
    for (const auto& direction : Directions) {
        // A direction along which the map has a single post has no lines to sweep.
        if ((direction[0] != 0 && FColumns <= std::abs(direction[0])) ||
            (direction[1] != 0 && FRows <= std::abs(direction[1])))
            continue;
        sweeps.push_back(SweepOf(direction[0], direction[1]));
        ++FDirections;
    }
    SweepAll(heights, sweeps);
    if (FDirections == 0) FOpen.clear();
    FPerStepX = 1 / FStepX, FPerStepZ = 1 / FStepZ;
    FPerSum = FDirections > 0 ? 1 / (Unit * FDirections) : 0;
}

TSkyOcclusion::TSweep TSkyOcclusion::SweepOf(int du, int dv) const
{
    // A line starts at every post whose neighbour behind it (against the direction) is off the map:
    // the posts of the first |du| columns met and of the first |dv| rows met.
    TSweep sweep{du, dv, std::hypot(du * FStepX, dv * FStepZ), {}};
    const auto startColumn = [&](int32_t column) { return du > 0 ? column < du : du < 0 && column >= FColumns + du; };
    const auto startRow = [&](int32_t row) { return dv > 0 ? row < dv : dv < 0 && row >= FRows + dv; };
    for (int32_t column = 0; column < FColumns; ++column) {
        if (startColumn(column)) {
            for (int32_t row = 0; row < FRows; ++row) sweep.Starts.emplace_back(column, row);
            continue;
        }
        for (int32_t row = 0; row < FRows; ++row)
            if (startRow(row)) sweep.Starts.emplace_back(column, row);
    }
    return sweep;
}

void TSkyOcclusion::SweepAll(const float* heights, const std::vector<TSweep>& sweeps)
{
    // Every direction's lines in one job: a post's sum takes each direction's share once, and the
    // sums of whole numbers come out the same in any order.
    std::vector<std::pair<size_t, int>> chunks;  // (sweep, first line)
    for (size_t k = 0; k < sweeps.size(); ++k)
        for (int first = 0; first < int(sweeps[k].Starts.size()); first += LinesPerChunk) chunks.emplace_back(k, first);
    // A post's sixteen sweeps cost as much as a plain pass over some sixty cells of a picture.
    const unsigned threads = ThreadsForCells(int64_t(FColumns) * FRows * 64);
    // A line's buffers are allocated on the thread that sweeps it: a failure is thrown here, not there.
    std::atomic<bool> shortOfMemory{false};
    ShareRows(int(chunks.size()), 1, threads, [&](int firstChunk, int endChunk) {
        try {
            SweepChunks(heights, sweeps, chunks, firstChunk, endChunk);
        } catch (const std::bad_alloc&) {
            shortOfMemory = true;
        }
    });
    if (shortOfMemory) throw std::bad_alloc();
}

void TSkyOcclusion::SweepChunks(const float* heights, const std::vector<TSweep>& sweeps,
                                const std::vector<std::pair<size_t, int>>& chunks, int firstChunk, int endChunk)
{
    TLine line;
    for (int chunk = firstChunk; chunk < endChunk; ++chunk) {
        const TSweep& sweep = sweeps[chunks[size_t(chunk)].first];
        const int first = chunks[size_t(chunk)].second;
        const int end = std::min(int(sweep.Starts.size()), first + LinesPerChunk);
        for (int k = first; k < end; ++k) {
            line.Posts.clear(), line.Heights.clear();
            for (int32_t column = sweep.Starts[size_t(k)].first, row = sweep.Starts[size_t(k)].second;
                 column >= 0 && row >= 0 && column < FColumns && row < FRows; column += sweep.Du, row += sweep.Dv) {
                const size_t post = size_t(row) * size_t(FColumns) + size_t(column);
                line.Posts.push_back(uint32_t(post));
                line.Heights.push_back(heights[post]);
            }
            SweepLine(line, sweep.Step);
        }
    }
}

void TSkyOcclusion::SweepLine(TLine& line, double step)
{
    // From the far end back: the hull holds the posts ahead of the one at hand, the nearest last.
    std::vector<double>& hullAt = line.HullAt;
    std::vector<double>& hullHeight = line.HullHeight;
    hullAt.clear(), hullHeight.clear();
    const std::vector<float>& heights = line.Heights;
    const size_t n = heights.size();
    for (size_t i = n; i-- > 0;) {
        // Lines of other directions add to the same posts at the same time.
        std::atomic_ref<uint16_t> open(FOpen[line.Posts[i]]);
        const double at = double(i) * step, height = heights[i];
        if (!std::isfinite(height)) {
            open.fetch_add(uint16_t(Unit), std::memory_order_relaxed);
            continue;
        }
        // Hull points that lie on or below the chord from here to the next one in are never the
        // horizon of this post or of any post behind it.
        const auto rise = [&](size_t h) { return (hullHeight[h] - height) / (hullAt[h] - at); };
        while (hullAt.size() >= 2 && rise(hullAt.size() - 1) <= rise(hullAt.size() - 2)) {
            hullAt.pop_back();
            hullHeight.pop_back();
        }
        const double horizon = hullAt.empty() ? -INFINITY : rise(hullAt.size() - 1);
        const size_t ahead = std::min(i + 1, n - 1), behind = i > 0 ? i - 1 : 0;
        const double slope = ahead > behind && std::isfinite(heights[ahead]) && std::isfinite(heights[behind])
                                 ? (heights[ahead] - heights[behind]) / (double(ahead - behind) * step)
                                 : 0.0;
        open.fetch_add(uint16_t(std::lround(Unit * OpenShare(horizon, slope))), std::memory_order_relaxed);
        hullAt.push_back(at);
        hullHeight.push_back(height);
    }
}

double TSkyOcclusion::Openness(double x, double z) const
{
    if (FOpen.empty()) return 1;
    const double rawU = (x - FOriginX) * FPerStepX, rawV = (z - FOriginZ) * FPerStepZ;
    // Ground beyond the map (the land around the grid) lies open to the sky as far as the map knows.
    if (!(rawU > -1 && rawV > -1 && rawU < FColumns && rawV < FRows)) return 1;
    const double u = std::clamp(rawU, 0.0, double(FColumns - 1));
    const double v = std::clamp(rawV, 0.0, double(FRows - 1));
    const int32_t c = std::min(int32_t(u), std::max(FColumns - 2, 0)), r = std::min(int32_t(v), std::max(FRows - 2, 0));
    const double s = u - c, t = v - r;
    const auto at = [&](int32_t column, int32_t row) {
        return double(
            FOpen[size_t(std::min(row, FRows - 1)) * size_t(FColumns) + size_t(std::min(column, FColumns - 1))]);
    };
    const double sum =
        (at(c, r) * (1 - s) + at(c + 1, r) * s) * (1 - t) + (at(c, r + 1) * (1 - s) + at(c + 1, r + 1) * s) * t;
    return sum * FPerSum;
}
