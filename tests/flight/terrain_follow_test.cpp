#include "flight/terrain_follow.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "flight/clearance.h"
#include "flight/flight_error.h"
#include "support/flight_measures.h"

namespace {

// A ground of one row of 300 cells over X 0..3000, Z 0..100, each cell's height a function of its
// centre's X.
struct TRowGround {
    std::vector<float> Heights;
    TGround Ground{TGridView{}};
    explicit TRowGround(const std::function<double(double)>& height)
    {
        for (int i = 0; i < 300; ++i) Heights.push_back(static_cast<float>(height(10.0 * i + 5)));
        Ground = TGround(TGridView{300, 1, Heights.data(), 0.0, 3000.0, 0.0, 100.0});
    }
};

struct TFollowCase {
    const char* Name;
    std::function<double(double)> Height;  // of the ground at X
    double FirstX, Step;                   // the flight's first X and its step along X
    int Frames;
    double Clearance, Grade;
};

const TFollowCase FollowCases[] = {
    {"flat", [](double) { return 100.0; }, 5, 10, 300, 150, 0.5},
    {"a ridge", [](double x) { return x >= 800 && x < 1000 ? 400.0 : 100.0; }, 5, 10, 300, 120, 0.5},
    {"rolling hills, gentle grade", [](double x) { return 500 + 200 * std::sin(x / 150); }, 5, 10, 300, 100, 0.2},
    {"rolling hills, steep grade", [](double x) { return 500 + 200 * std::sin(x / 150); }, 5, 10, 300, 100, 2},
    {"a cliff, flown slowly", [](double x) { return x < 1500 ? 100.0 : 900.0; }, 1000, 2.5, 400, 50, 0.5},
    {"a valley between walls", [](double x) { return std::fabs(x - 1500) < 300 ? 200.0 : 800.0; }, 5, 10, 300, 80, 1},
    {"partly off the grid", [](double x) { return 300 + x / 10; }, -495, 20, 200, 200, 0.5},
    {"no clearance", [](double x) { return 300 + 100 * std::cos(x / 400); }, 5, 10, 300, 0, 0.5},
};

// A level flight along Z 50 at 250, looking 100 ahead at a target at 600 (the case's first frames
// look level, without a target height).
std::vector<TScriptFrame> LevelFlight(const TFollowCase& c)
{
    std::vector<TScriptFrame> frames;
    for (int m = 0; m < c.Frames; ++m) {
        const float x = static_cast<float>(c.FirstX + c.Step * m);
        frames.push_back({x, 250, 50, x + 100, m < 5 ? -1.0f : 600.0f, 50});
    }
    return frames;
}

TEST(TerrainFollow, TheCameraKeepsItsClearanceAndItsLookAndNeverClimbsSteeperThanTheGrade)
{
    for (const TFollowCase& c : FollowCases) {
        const TRowGround ground(c.Height);
        const std::vector<TScriptFrame> frames = LevelFlight(c);
        const TTerrainFollow follow = FollowTerrain(frames, ground.Ground, c.Clearance, c.Grade);
        ASSERT_EQ(follow.Frames.size(), frames.size()) << c.Name;

        const TFlightCheck check = CheckFlight(follow.Frames, ground.Ground);
        EXPECT_TRUE(RunsBelow(check, c.Clearance).empty()) << c.Name << ": check --min-clearance passes";
        EXPECT_EQ(follow.FramesOffGrid, check.FramesOutsideGrid) << c.Name;
        EXPECT_NEAR(follow.LowestClearance, *check.LowestClearance, 1e-9) << c.Name;
        EXPECT_LE(follow.SteepestGrade, c.Grade * (1 + 1e-6) + 1e-4) << c.Name;
        for (size_t m = 0; m < frames.size(); ++m) {
            const TScriptFrame &was = frames[m], &now = follow.Frames[m];
            EXPECT_EQ(now.CameraX, was.CameraX) << c.Name << ", frame " << m;
            EXPECT_EQ(now.CameraZ, was.CameraZ) << c.Name << ", frame " << m;
            EXPECT_EQ(now.TargetX, was.TargetX) << c.Name << ", frame " << m;
            EXPECT_EQ(now.TargetZ, was.TargetZ) << c.Name << ", frame " << m;
            EXPECT_NEAR(PitchOf(now), PitchOf(was), 1e-3) << c.Name << ", frame " << m;
            if (!HasTargetHeight(was)) {
                EXPECT_EQ(now.TargetY, -1.0f) << c.Name << ", frame " << m;
            }
            if (m == 0) continue;
            const double climb = double(now.CameraY) - follow.Frames[m - 1].CameraY;
            EXPECT_LE(std::fabs(climb), c.Grade * c.Step + 1e-3) << c.Name << ", frame " << m;
        }
    }
}

// Two averages over 15 steps either side bend the profile by at most grade / (15 steps) a unit of
// flight squared, so a frame's climb differs from the last one's by at most grade x step / 15 (and a
// little for reading it between samples). A profile with a corner, climbing at once from level to
// the full grade, would change its climb by grade x step in one frame.
TEST(TerrainFollow, TheClimbChangesGently)
{
    for (const TFollowCase& c : FollowCases) {
        const TRowGround ground(c.Height);
        const TTerrainFollow follow = FollowTerrain(LevelFlight(c), ground.Ground, c.Clearance, c.Grade);
        const auto climb = [&](size_t m) { return double(follow.Frames[m].CameraY) - follow.Frames[m - 1].CameraY; };
        double largest = 0;
        for (size_t m = 2; m < follow.Frames.size(); ++m)
            largest = std::max(largest, std::fabs(climb(m) - climb(m - 1)));
        EXPECT_LE(largest, c.Grade * c.Step / 10 + 1e-3) << c.Name;
    }
}

// Where the ground allows it the camera is held at its clearance: over flat ground exactly, and over
// hills gentler than the grade close to it all along.
TEST(TerrainFollow, TheProfileIsTheLowestThatKeepsTheClearance)
{
    const TFollowCase& flat = FollowCases[0];
    const TTerrainFollow level = FollowTerrain(LevelFlight(flat), TRowGround(flat.Height).Ground, 150, 0.5);
    for (const TScriptFrame& f : level.Frames) EXPECT_EQ(f.CameraY, 250.0f);

    // Hills of slope 200 / 150 at the most, followed at a grade of 2: the widening of the floor over
    // the averages' reach (about 300 along) lifts the camera by at most the hills' rise within it.
    const TFollowCase& hills = FollowCases[3];
    const TTerrainFollow follow = FollowTerrain(LevelFlight(hills), TRowGround(hills.Height).Ground, 100, 2);
    EXPECT_NEAR(follow.LowestClearance, 100, 1e-3);
    EXPECT_LT(follow.HighestClearance, 100 + 400);
}

TEST(TerrainFollow, AStillCameraAndACameraWithNoGroundUnderIt)
{
    const TRowGround ground([](double x) { return x; });
    std::vector<TScriptFrame> still(10, TScriptFrame{1005, 0, 50, 1100, 500, 50});
    const TTerrainFollow held = FollowTerrain(still, ground.Ground, 75, 0.5);
    for (const TScriptFrame& f : held.Frames) {
        EXPECT_EQ(f.CameraY, 1080.0f);
        EXPECT_EQ(f.TargetY, 1580.0f);
    }

    std::vector<TScriptFrame> outside(10, TScriptFrame{-500, 0, 50, -400, 500, 50});
    EXPECT_THROW(FollowTerrain(outside, ground.Ground, 75, 0.5), TFlightError);
}

}  // namespace
