#include "flight/lift.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "flight/export_text.h"
#include "flight/flight_error.h"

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

// The smallest single not below `value`.
float SingleAtLeast(double value)
{
    float f = static_cast<float>(value);
    while (double(f) < value) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

}  // namespace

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
            // Beyond the largest single the script would hold INF, which no reader takes.
            if (!(height <= std::numeric_limits<float>::max()))
                throw TFlightError("FRAME-" + std::to_string(m) + ": a lift to a clearance of " + NineDigits(minimum) +
                                   " takes the camera beyond the largest number a script holds (" +
                                   NineDigits(std::numeric_limits<float>::max()) + ")");
            f.CameraY = SingleAtLeast(height);
        }
        lift.Stretches.push_back(stretch);
    }

    for (int m = 0; m < count; ++m) {
        // A target without a height (a level look) has no clearance and keeps its unfilled Y.
        const auto& clearance = check.Frames[m].Target;
        if (!clearance || *clearance >= 0) continue;
        TScriptFrame& f = lift.Frames[m];
        f.TargetY = SingleAtLeast(double(f.TargetY) - *clearance);
        ++lift.TargetsRaised;
    }
    return lift;
}
