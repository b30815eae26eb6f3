#include "flight/terrain_follow.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>

#include "flight/export_text.h"
#include "flight/flight_error.h"
#include "flight/lift.h"

namespace {

// Each of the two averages reaches this many mean horizontal steps either side: a change of grade is
// spread over about four times as many frames, two seconds at 30 a second.
constexpr int SmoothingSteps = 15;
// Samples of the track within one average's reach: two a mean step, so that reading the frames
// between samples adds little bend of its own.
constexpr int SamplesPerReach = 30;
constexpr size_t MostSamples = size_t(1) << 22;

constexpr double NoFloor = -std::numeric_limits<double>::infinity();

// The horizontal distance flown up to each frame.
std::vector<double> DistancesAlong(const std::vector<TScriptFrame>& frames)
{
    std::vector<double> along(frames.size());
    for (size_t m = 1; m < frames.size(); ++m)
        along[m] = along[m - 1] + std::hypot(double(frames[m].CameraX) - frames[m - 1].CameraX,
                                             double(frames[m].CameraZ) - frames[m - 1].CameraZ);
    return along;
}

// Samples without a floor take the floor of the nearest sample that has one (the nearer side wins,
// the earlier on a tie).
void HoldNearestFloor(std::vector<double>& floors)
{
    const size_t n = floors.size();
    std::vector<size_t> left(n, n);
    for (size_t i = 0, last = n; i < n; ++i) {
        if (floors[i] != NoFloor) last = i;
        left[i] = last;
    }
    std::vector<double> held = floors;
    for (size_t i = n, next = n; i-- > 0;) {
        if (floors[i] != NoFloor) next = i;
        if (floors[i] != NoFloor) continue;
        const bool hasLeft = left[i] < n, hasRight = next < n;
        if (hasLeft && (!hasRight || i - left[i] <= next - i))
            held[i] = floors[left[i]];
        else if (hasRight)
            held[i] = floors[next];
    }
    floors = std::move(held);
}

// The largest value within `reach` samples either side of each: a window sliding along, holding the
// indices of the values that may still be the largest, in falling order.
std::vector<double> Widened(const std::vector<double>& values, int reach)
{
    const size_t n = values.size(), r = static_cast<size_t>(reach);
    std::vector<double> out(n);
    std::deque<size_t> candidates;
    for (size_t i = 0, next = 0; i < n; ++i) {
        for (; next < n && next <= i + r; ++next) {
            while (!candidates.empty() && values[candidates.back()] <= values[next]) candidates.pop_back();
            candidates.push_back(next);
        }
        while (candidates.front() + r < i) candidates.pop_front();
        out[i] = values[candidates.front()];
    }
    return out;
}

// The lowest values at least `values` that change by at most `step` from one sample to the next.
std::vector<double> WithinGrade(std::vector<double> values, double step)
{
    for (size_t i = 1; i < values.size(); ++i) values[i] = std::max(values[i], values[i - 1] - step);
    for (size_t i = values.size() - 1; i-- > 0;) values[i] = std::max(values[i], values[i + 1] - step);
    return values;
}

// The mean of each value and the `reach` either side, the ends held beyond the first and last. A mean
// changes from one sample to the next by at most what the values change, so the grade holds.
std::vector<double> MovingMean(const std::vector<double>& values, int reach)
{
    const int n = static_cast<int>(values.size());
    std::vector<double> sums(n + 2 * reach + 1);
    for (int i = 0; i < n + 2 * reach; ++i) sums[i + 1] = sums[i] + values[std::clamp(i - reach, 0, n - 1)];
    std::vector<double> out(values.size());
    for (int i = 0; i < n; ++i) out[i] = (sums[i + 2 * reach + 1] - sums[i]) / (2 * reach + 1);
    return out;
}

// The camera heights of a flight that moves: the floors of the frames and of the ground along the
// track between them, sampled evenly by horizontal distance, raised within the means' reach, held to
// the grade and averaged twice, then read back at the frames.
std::vector<double> FollowingHeights(const std::vector<TScriptFrame>& frames, const std::vector<double>& along,
                                     const std::vector<double>& frameFloors, const TGround& ground, double clearance,
                                     double maxGrade)
{
    const int count = static_cast<int>(frames.size());
    const double length = along.back();
    const double reachDistance = SmoothingSteps * length / (count - 1);
    double spacing = reachDistance / SamplesPerReach;
    size_t samples = static_cast<size_t>(std::ceil(length / spacing)) + 1;
    if (samples > MostSamples) {
        samples = MostSamples;
        spacing = length / double(samples - 1);
    }
    const int reach = std::max(1, static_cast<int>(std::lround(reachDistance / spacing)));

    std::vector<double> floors(samples, NoFloor);
    for (size_t i = 0, m = 0; i < samples; ++i) {
        const double s = std::min(double(i) * spacing, length);
        while (m + 2 < frames.size() && along[m + 1] < s) ++m;
        const double gap = along[m + 1] - along[m];
        const double f = gap > 0 ? std::clamp((s - along[m]) / gap, 0.0, 1.0) : 0.0;
        const double x = frames[m].CameraX + f * (double(frames[m + 1].CameraX) - frames[m].CameraX);
        const double z = frames[m].CameraZ + f * (double(frames[m + 1].CameraZ) - frames[m].CameraZ);
        if (const auto height = ground.HeightAt(x, z)) floors[i] = *height + clearance;
    }
    const auto sampleOf = [&](double s) {
        return std::min(samples - 1, static_cast<size_t>(std::lround(s / spacing)));
    };
    for (int m = 0; m < count; ++m) {
        double& floor = floors[sampleOf(along[m])];
        floor = std::max(floor, frameFloors[m]);
    }
    HoldNearestFloor(floors);

    // A frame's floor stands at its nearest sample, within one of the two samples it is read from; each
    // of those averages the samples within 2 x reach, so widening by 2 x reach + 1 keeps every floor
    // under every average that reads it.
    const std::vector<double> profile =
        MovingMean(MovingMean(WithinGrade(Widened(floors, 2 * reach + 1), maxGrade * spacing), reach), reach);

    std::vector<double> heights(frames.size());
    for (int m = 0; m < count; ++m) {
        const double x = along[m] / spacing;
        const size_t i = std::min(samples - 2, static_cast<size_t>(x));
        const double f = std::clamp(x - double(i), 0.0, 1.0);
        heights[m] = std::max((1 - f) * profile[i] + f * profile[i + 1], frameFloors[m]);
    }
    return heights;
}

}  // namespace

TTerrainFollow FollowTerrain(const std::vector<TScriptFrame>& frames, const TGround& ground, double clearance,
                             double maxGrade)
{
    TTerrainFollow follow;
    follow.Frames = frames;
    const int count = static_cast<int>(frames.size());
    if (count == 0) return follow;

    std::vector<double> frameFloors(frames.size(), NoFloor);
    for (int m = 0; m < count; ++m) {
        if (const auto height = ground.HeightAt(frames[m].CameraX, frames[m].CameraZ))
            frameFloors[m] = *height + clearance;
        else
            ++follow.FramesOffGrid;
    }
    if (follow.FramesOffGrid == count)
        throw TFlightError("no camera lies over the terrain: there is no ground to follow");

    const std::vector<double> along = DistancesAlong(frames);
    std::vector<double> heights;
    if (along.back() > 0) {
        heights = FollowingHeights(frames, along, frameFloors, ground, clearance, maxGrade);
    } else {
        // A camera that stands still: one height, over the highest floor.
        heights.assign(frames.size(), *std::max_element(frameFloors.begin(), frameFloors.end()));
    }

    bool first = true;
    for (int m = 0; m < count; ++m) {
        TScriptFrame& f = follow.Frames[m];
        StoreRaisedHeight(frames[m], f, heights[m], m, "following the terrain at " + NineDigits(clearance));

        if (frameFloors[m] != NoFloor) {
            const double height = frameFloors[m] - clearance;
            const double above = double(f.CameraY) - height;
            follow.LowestClearance = first ? above : std::min(follow.LowestClearance, above);
            follow.HighestClearance = first ? above : std::max(follow.HighestClearance, above);
            first = false;
        }
        if (m > 0 && along[m] > along[m - 1])
            follow.SteepestGrade =
                std::max(follow.SteepestGrade,
                         std::fabs(double(f.CameraY) - follow.Frames[m - 1].CameraY) / (along[m] - along[m - 1]));
    }
    return follow;
}
