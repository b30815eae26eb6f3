/*
 * Measures a flight in one pass over its frames, which fills a record of clearances and step for
 * each and sums the path length. The runs below ground and the step statistics are then derived
 * from those records, so they must come after that pass. RunsBelow reads the same records, so
 * trying another minimum needs no new ground lookup.
 */
#include "flight/clearance.h"

#include <cmath>

namespace {

double Distance(const TScriptFrame& a, const TScriptFrame& b)
{
    // Widening one operand makes the subtraction happen in double, so a short step far from the
    // origin is not rounded to a single.
    const double dx = double(b.CameraX) - a.CameraX;
    const double dy = double(b.CameraY) - a.CameraY;
    const double dz = double(b.CameraZ) - a.CameraZ;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::optional<double> Clearance(const TGround& ground, float x, float y, float z)
{
    const std::optional<double> height = ground.HeightAt(x, z);
    if (!height) return std::nullopt;
    return double(y) - *height;
}

}  // namespace

TFlightCheck CheckFlight(const std::vector<TScriptFrame>& frames, const TGround& ground)
{
    TFlightCheck check;
    const int count = static_cast<int>(frames.size());
    check.Frames.resize(frames.size());
    for (int i = 0; i < count; ++i) {
        const TScriptFrame& f = frames[i];
        TFrameClearance& c = check.Frames[i];
        c.Camera = Clearance(ground, f.CameraX, f.CameraY, f.CameraZ);
        // A level look leaves Target empty, which keeps the frame out of TargetBelowGround
        // whatever its raw target Y is.
        c.LevelLook = !HasTargetHeight(f);
        if (c.LevelLook)
            ++check.LevelLookFrames;
        else
            c.Target = Clearance(ground, f.TargetX, f.TargetY, f.TargetZ);
        c.Step = i == 0 ? 0.0 : Distance(frames[i - 1], f);
        check.PathLength += c.Step;
        if (!c.Camera)
            ++check.FramesOutsideGrid;
        else if (!check.LowestClearance || *c.Camera < *check.LowestClearance) {
            check.LowestClearance = c.Camera;
            check.LowestFrame = i;
        }
    }
    check.CameraBelowGround =
        RunsWhere(count, [&](int i) { return check.Frames[i].Camera && *check.Frames[i].Camera < 0; });
    check.TargetBelowGround =
        RunsWhere(count, [&](int i) { return check.Frames[i].Target && *check.Frames[i].Target < 0; });

    if (count >= 2) {
        // Frame 0's step is a placeholder 0; counting it would make the smallest step 0 for every
        // flight.
        check.SmallestStep = check.LargestStep = check.Frames[1].Step;
        check.LargestStepFrame = 1;
        for (int i = 1; i < count; ++i) {
            const double step = check.Frames[i].Step;
            if (step < check.SmallestStep) check.SmallestStep = step;
            if (step > check.LargestStep) {
                check.LargestStep = step;
                check.LargestStepFrame = i;
            }
            // A change needs two real steps, so the first one ends at frame 2. Steps 0, 5, 5, 8
            // give changes 0 and 3, and the largest is reported at frame 3.
            if (i >= 2) {
                const double change = std::fabs(step - check.Frames[i - 1].Step);
                // The test for -1 lets the first change count even when it is 0, so a perfectly
                // even flight still names frame 2.
                if (check.LargestStepChangeFrame < 0 || change > check.LargestStepChange) {
                    check.LargestStepChange = change;
                    check.LargestStepChangeFrame = i;
                }
            }
        }
        check.MeanStep = check.PathLength / (count - 1);
    }
    return check;
}

std::vector<TFrameRun> RunsBelow(const TFlightCheck& check, double minimum)
{
    return RunsWhere(static_cast<int>(check.Frames.size()),
                     [&](int i) { return check.Frames[i].Camera && *check.Frames[i].Camera < minimum; });
}

std::string RunsText(const std::vector<TFrameRun>& runs, int firstNumber)
{
    if (runs.empty()) return "none";
    std::string out;
    for (const TFrameRun& run : runs) {
        if (!out.empty()) out += ", ";
        out += std::to_string(firstNumber + run.First);
        // Runs 3 to 10 and 40 to 40 with firstNumber 100 read "103-110, 140".
        if (run.Last != run.First) out += "-" + std::to_string(firstNumber + run.Last);
    }
    return out;
}

int FramesIn(const std::vector<TFrameRun>& runs)
{
    int count = 0;
    for (const TFrameRun& run : runs) count += run.Last - run.First + 1;
    return count;
}
