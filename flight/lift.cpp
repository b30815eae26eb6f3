#include "flight/lift.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "flight/export_text.h"
#include "flight/flight_error.h"
#include "flight/frame_range.h"

namespace {

constexpr int ShortestEase = 8;  // frames of the rise before and the fall after a low run
constexpr int LongestEase = 90;
constexpr double EaseGrade = 0.5;  // a rise of one over two of flight along the frames

struct TStretchPlan {
    int First, Last;  // the low frames
    double Added;
    int Ease;
};

int EaseFor(double added, double meanStep)
{
    if (!(meanStep > 0)) return ShortestEase;
    const double frames = std::ceil(added / (EaseGrade * meanStep));
    return static_cast<int>(std::clamp(frames, double(ShortestEase), double(LongestEase)));
}

// The share of the lift at a frame `distance` frames outside the low run (1..ease): half a cosine
// from 1 beside the run to 0 one frame past the ease, so the profile has no kink at either end.
double EaseShare(int distance, int ease)
{
    const double x = static_cast<double>(distance) / (ease + 1);
    return 0.5 * (1.0 + std::cos(std::numbers::pi * x));
}

}  // namespace

void StoreRaisedHeight(const TScriptFrame& before, TScriptFrame& after, double height, int frame,
                       const std::string& cause)
{
    if (!(height <= std::numeric_limits<float>::max())) throw BeyondScriptRange(frame, cause, "camera");
    float camera = static_cast<float>(height);
    while (double(camera) < height) camera = std::nextafter(camera, std::numeric_limits<float>::infinity());
    after.CameraY = camera;
    KeepTheLook(before, after);
    if (!std::isfinite(after.TargetY)) throw BeyondScriptRange(frame, cause, "target");
}

void KeepTheLook(const TScriptFrame& before, TScriptFrame& after)
{
    if (!HasTargetHeight(before)) return;
    const double rise = double(after.CameraY) - double(before.CameraY);
    float target = static_cast<float>(double(before.TargetY) + rise);
    if (target == UnfilledHeight) target = std::nextafter(target, rise > 0 ? 0.0f : -2.0f);
    after.TargetY = target;
}

TLift LiftFlight(const std::vector<TScriptFrame>& frames, const TGround& ground, double minimum)
{
    TLift lift;
    lift.Frames = frames;
    const int count = static_cast<int>(frames.size());
    const TFlightCheck check = CheckFlight(frames, ground);

    // Runs whose eases meet or overlap become one stretch at the larger lift; a merged stretch eases
    // longer and may then reach the one before it, so the merging works back along the stack.
    std::vector<TStretchPlan> plans;
    const auto meet = [](const TStretchPlan& a, const TStretchPlan& b) {
        return b.First - a.Last - 1 <= a.Ease + b.Ease;
    };
    for (const TFrameRun& run : RunsBelow(check, minimum)) {
        double added = 0;
        for (int m = run.First; m <= run.Last; ++m) added = std::max(added, minimum - *check.Frames[m].Camera);
        plans.push_back({run.First, run.Last, added, EaseFor(added, check.MeanStep)});
        while (plans.size() >= 2 && meet(plans[plans.size() - 2], plans.back())) {
            const TStretchPlan later = plans.back();
            plans.pop_back();
            TStretchPlan& earlier = plans.back();
            earlier.Last = later.Last;
            earlier.Added = std::max(earlier.Added, later.Added);
            earlier.Ease = EaseFor(earlier.Added, check.MeanStep);
        }
    }

    for (const TStretchPlan& plan : plans) {
        TLiftedStretch stretch;
        stretch.Low = {plan.First, plan.Last};
        stretch.Added = plan.Added;
        stretch.Changed = {std::max(0, plan.First - plan.Ease), std::min(count - 1, plan.Last + plan.Ease)};
        for (int m = stretch.Changed.First; m <= stretch.Changed.Last; ++m) {
            const int distance = m < plan.First ? plan.First - m : m > plan.Last ? m - plan.Last : 0;
            const double added = distance == 0 ? plan.Added : plan.Added * EaseShare(distance, plan.Ease);
            TScriptFrame& f = lift.Frames[m];
            const double lifted = double(f.CameraY) + added;
            // A low frame must reach the minimum once stored as a single, too.
            const auto& clearance = check.Frames[m].Camera;
            const double needed = clearance ? double(f.CameraY) - *clearance + minimum : lifted;
            const double height = distance == 0 ? std::max(lifted, needed) : lifted;
            StoreRaisedHeight(frames[m], f, height, m, "a lift to a clearance of " + NineDigits(minimum));
        }
        lift.Stretches.push_back(stretch);
    }
    return lift;
}
