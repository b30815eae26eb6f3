/*
 * Checks camera flights against a sloping ground whose height has a simple formula, so clearances
 * can be worked out by hand. Short frame lists go through CheckFlight, which yields clearances and
 * steps frame by frame, runs of frames below the ground, and totals for the flight. RunsBelow then
 * draws runs from that same result for another minimum height. Frames are numbered from 0, and a
 * run includes both its first and its last frame.
 */
#include "flight/clearance.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// 4 x 3 cells over X 0..400 and Z 0..300 whose cell (i, j) holds 100 + 10 i + 50 j: inside the hull of
// the centres the ground is 95 + x / 10 + z / 2 - 25, exactly.
struct TRampGround {
    // Stored row by row with i running fastest, so cell (1, 1) is entry 5. The vector is filled
    // before Ground is built because the view takes a pointer into it, which later growth could
    // leave dangling.
    std::vector<float> Heights;
    TGround Ground{TGridView{}};
    TRampGround()
    {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) Heights.push_back(100.0f + 10 * i + 50 * j);
        Ground = TGround(TGridView{4, 3, Heights.data(), 0.0, 400.0, 0.0, 300.0});
    }
    // Centres lie half a cell in, hence the 0.5: (123, 77) gives 100 + 7.3 + 13.5 = 120.8. Valid
    // for X 50..350 and Z 50..250.
    static double Inside(double x, double z) { return 100 + 10 * (x / 100 - 0.5) + 50 * (z / 100 - 0.5); }
};

// A frame whose camera stands at height y over (x, z), its target at targetY over (tx, tz).
TScriptFrame Frame(float x, float y, float z, float targetY = 1000, float tx = 200, float tz = 150)
{
    // The target's height comes before its X and Z in the parameters, but between them in the
    // frame. The default target is 1000 high over ground at 165, so it adds no run of its own.
    return {x, y, z, tx, targetY, tz};
}

struct TCheckCase {
    const char* Name;
    std::vector<TScriptFrame> Frames;
    std::vector<TFrameRun> CameraBelow;
    std::vector<TFrameRun> TargetBelow;
    double Lowest;
    // On a tie the earliest frame counts: frames 0 and 2 both at -60 give 0.
    int LowestFrame;
    int OutsideGrid;
    int LevelLook = 0;  // frames whose target has no height
};

bool SameRuns(const std::vector<TFrameRun>& a, const std::vector<TFrameRun>& b)
{
    // Equal sizes must come first, since the loop indexes b by a's length.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].First != b[i].First || a[i].Last != b[i].Last) return false;
    return true;
}

// Ground under (150, 150): 100 + 10 + 50 = 160; under (250, 250): 100 + 20 + 100 = 220.
const TCheckCase CheckCases[] = {
    {"all above", {Frame(150, 400, 150), Frame(250, 300, 250), Frame(150, 161, 150)}, {}, {}, 1.0, 2, 0},
    {"one run and a single frame below",
     {Frame(150, 400, 150), Frame(150, 159.5f, 150), Frame(250, 100, 250), Frame(250, 300, 250), Frame(150, 150, 150)},
     {{1, 2}, {4, 4}},
     {},
     -120.0,
     2,
     0},
    {"on the ground is not below", {Frame(150, 160, 150), Frame(250, 219.999f, 250)}, {{1, 1}}, {}, -0.001, 1, 0},
    {"off the grid breaks a run and is never the lowest",
     {Frame(150, 100, 150), Frame(-50, -900, 150), Frame(150, 100, 150), Frame(150, 100, 401)},
     {{0, 0}, {2, 2}},
     {},
     -60.0,
     0,
     2},
    // Beyond the outermost centres the ground is that of the nearest centre: 100 and 230.
    {"clamped beyond the outermost centres", {Frame(10, 99, 10), Frame(399, 300, 299)}, {{0, 0}}, {}, -1.0, 0, 0},
    {"target below, camera above",
     {Frame(150, 400, 150, 100, 250, 250), Frame(150, 400, 150, 300, 250, 250), Frame(150, 400, 150, 219, 250, 250)},
     {},
     {{0, 0}, {2, 2}},
     240.0,
     0,
     0},
    // A target Y of exactly -1 is no height (a panorama's level look), never below the ground.
    {"target without a height",
     {Frame(150, 400, 150, -1), Frame(150, 400, 150, -1, 250, 250), Frame(150, 400, 150, -1.001f, 250, 250)},
     {},
     {{2, 2}},
     240.0,
     0,
     0,
     2},
};

TEST(Clearance, FindsExactlyTheFramesBelowTheGroundAndTheLowestClearance)
{
    const TRampGround ramp;
    for (const TCheckCase& c : CheckCases) {
        const TFlightCheck check = CheckFlight(c.Frames, ramp.Ground);
        EXPECT_TRUE(SameRuns(check.CameraBelowGround, c.CameraBelow)) << c.Name;
        EXPECT_TRUE(SameRuns(check.TargetBelowGround, c.TargetBelow)) << c.Name;
        // Stops the test here if there is no clearance, as the next line dereferences it.
        ASSERT_TRUE(check.LowestClearance) << c.Name;
        EXPECT_NEAR(*check.LowestClearance, c.Lowest, 1e-3) << c.Name;
        EXPECT_EQ(check.LowestFrame, c.LowestFrame) << c.Name;
        EXPECT_EQ(check.FramesOutsideGrid, c.OutsideGrid) << c.Name;
        EXPECT_EQ(check.LevelLookFrames, c.LevelLook) << c.Name;
        for (size_t m = 0; m < c.Frames.size(); ++m) {
            // The match is exact: -1.001 is a real height, far below the ground. Targets in the
            // table stay on the grid, so a missing target clearance can come just from a level
            // look.
            const bool level = c.Frames[m].TargetY == -1.0f;
            EXPECT_EQ(check.Frames[m].LevelLook, level) << c.Name << ", frame " << m;
            EXPECT_EQ(check.Frames[m].Target.has_value(), !level) << c.Name << ", frame " << m;
        }
    }
}

TEST(Clearance, EveryFramesClearancesAgainstTheGround)
{
    const TRampGround ramp;
    // The second camera is off the grid in X (-1) and its target in Z (301), so neither has a
    // clearance.
    const std::vector<TScriptFrame> frames = {Frame(123, 500, 77, 300, 310, 222), Frame(-1, 500, 77, 300, 310, 301)};
    const TFlightCheck check = CheckFlight(frames, ramp.Ground);
    EXPECT_NEAR(*check.Frames[0].Camera, 500 - TRampGround::Inside(123, 77), 1e-9);
    EXPECT_NEAR(*check.Frames[0].Target, 300 - TRampGround::Inside(310, 222), 1e-4);
    EXPECT_FALSE(check.Frames[1].Camera);
    EXPECT_FALSE(check.Frames[1].Target);
}

TEST(Clearance, StepsPathLengthAndTheLargestChangeOfStep)
{
    const TRampGround ramp;
    // Steps of 5 (3, 4, 0), 5 (0, 0, 5), 13 (12, 0, 5) and 13 (0, 13, 0).
    const std::vector<TScriptFrame> frames = {Frame(100, 500, 100), Frame(103, 504, 100), Frame(103, 504, 105),
                                              Frame(115, 504, 110), Frame(115, 517, 110)};
    const TFlightCheck check = CheckFlight(frames, ramp.Ground);
    EXPECT_DOUBLE_EQ(check.Frames[0].Step, 0.0);
    EXPECT_DOUBLE_EQ(check.Frames[1].Step, 5.0);
    EXPECT_DOUBLE_EQ(check.Frames[3].Step, 13.0);
    EXPECT_DOUBLE_EQ(check.PathLength, 36.0);
    // The first frame's step of 0 is left out here and in the mean, 36 / 4 = 9.
    EXPECT_DOUBLE_EQ(check.SmallestStep, 5.0);
    EXPECT_DOUBLE_EQ(check.MeanStep, 9.0);
    EXPECT_DOUBLE_EQ(check.LargestStep, 13.0);
    // Frames 3 and 4 both arrive by a step of 13; the earlier one is reported.
    EXPECT_EQ(check.LargestStepFrame, 3);
    // Compares step lengths, not directions: 13 - 5 = 8 on reaching frame 3, while the turn
    // between the two steps of 13 counts as 0.
    EXPECT_DOUBLE_EQ(check.LargestStepChange, 8.0);
    EXPECT_EQ(check.LargestStepChangeFrame, 3);
}

TEST(Clearance, OneFrameHasNoSteps)
{
    const TRampGround ramp;
    const TFlightCheck check = CheckFlight({Frame(100, 500, 100)}, ramp.Ground);
    EXPECT_EQ(check.PathLength, 0.0);
    // With no step to point at, the frame numbers are -1.
    EXPECT_EQ(check.LargestStepFrame, -1);
    EXPECT_EQ(check.LargestStepChangeFrame, -1);
}

TEST(Clearance, RunsBelowAMinimum)
{
    const TRampGround ramp;
    const std::vector<TScriptFrame> frames = {Frame(150, 260, 150), Frame(150, 259, 150), Frame(150, 200, 150),
                                              Frame(150, 261, 150), Frame(-5, 0, 150),    Frame(150, 160, 150)};
    const TFlightCheck check = CheckFlight(frames, ramp.Ground);
    // Clearances are 100, 99, 40, 101, none and 0. Exactly 100 is not below 100, and the frame off
    // the grid joins no run despite its Y of 0.
    EXPECT_TRUE(SameRuns(RunsBelow(check, 100), {{1, 2}, {5, 5}}));
    EXPECT_TRUE(SameRuns(RunsBelow(check, 0), {}));
}

}  // namespace
