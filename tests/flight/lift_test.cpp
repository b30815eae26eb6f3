#include "flight/lift.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "flight/flight_error.h"
#include "support/flight_measures.h"

namespace {

// 30 x 1 cells over X 0..3000: the ground is 100 everywhere but a ridge of 400 under X 800..1000
// and a bump of 160 under X 2500..2600.
struct TRidge {
    std::vector<float> Heights;
    TGround Ground{TGridView{}};
    TRidge()
    {
        for (int i = 0; i < 30; ++i) Heights.push_back(i == 8 || i == 9 ? 400.0f : i == 25 ? 160.0f : 100.0f);
        Ground = TGround(TGridView{30, 1, Heights.data(), 0.0, 3000.0, 0.0, 100.0});
    }
};

// A level flight at height 250 from X 10 to X 2990 in 298 steps of 10, looking ahead at targets high
// above the ground but for those of frames 150..154, which stand below it.
std::vector<TScriptFrame> LevelFlight()
{
    std::vector<TScriptFrame> frames;
    for (int m = 0; m < 299; ++m) {
        const float x = 10.0f + 10 * m;
        frames.push_back({x, 250, 50, x + 100, m >= 150 && m <= 154 ? 50.0f : 600.0f, 50});
    }
    return frames;
}

bool SameBits(const TScriptFrame& a, const TScriptFrame& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Lift, LiftsOnlyAroundTheLowRunsAndCheckThenPasses)
{
    const TRidge ridge;
    const std::vector<TScriptFrame> frames = LevelFlight();
    ASSERT_FALSE(RunsBelow(CheckFlight(frames, ridge.Ground), 125).empty());

    const TLift lift = LiftFlight(frames, ridge.Ground, 125);
    EXPECT_TRUE(RunsBelow(CheckFlight(lift.Frames, ridge.Ground), 125).empty());
    const TFlightCheck after = CheckFlight(lift.Frames, ridge.Ground);
    EXPECT_GE(*after.LowestClearance, 125.0);

    ASSERT_EQ(lift.Stretches.size(), 2u);
    for (size_t m = 0; m < frames.size(); ++m) {
        bool changed = false;
        for (const TLiftedStretch& s : lift.Stretches)
            changed = changed || (int(m) >= s.Changed.First && int(m) <= s.Changed.Last);
        // Frames outside the stretches stay as they were, the targets below the ground too.
        if (!changed) {
            EXPECT_TRUE(SameBits(lift.Frames[m], frames[m])) << "frame " << m;
        }
        // Only heights change, and the target's by the camera's.
        EXPECT_EQ(lift.Frames[m].CameraX, frames[m].CameraX);
        EXPECT_EQ(lift.Frames[m].CameraZ, frames[m].CameraZ);
        EXPECT_EQ(lift.Frames[m].TargetX, frames[m].TargetX);
        EXPECT_EQ(lift.Frames[m].TargetZ, frames[m].TargetZ);
        EXPECT_NEAR(double(lift.Frames[m].TargetY) - frames[m].TargetY,
                    double(lift.Frames[m].CameraY) - frames[m].CameraY, 1e-4)
            << m;
    }
    // The ridge: frames over X 760..1040, where the ground rises above 125, are low; the camera at 250
    // needs 275 more over the ridge's top.
    const TLiftedStretch& ridgeStretch = lift.Stretches[0];
    EXPECT_NEAR(ridgeStretch.Added, 400 + 125 - 250, 1e-9);
    EXPECT_EQ(ridgeStretch.Low.First, 75);
    EXPECT_EQ(ridgeStretch.Low.Last, 103);
    EXPECT_NEAR(lift.Stretches[1].Added, 160 + 125 - 250, 1e-9);
    EXPECT_LT(ridgeStretch.Changed.First, ridgeStretch.Low.First);
    EXPECT_GT(ridgeStretch.Changed.Last, ridgeStretch.Low.Last);
    EXPECT_GE(frames.size() - 1 - lift.Stretches[1].Changed.Last, 10u) << "frames after the bump stay as they were";
}

// Flights over the ridge that look ahead and up, ahead and down steeply, at a target close by and
// at one without a height; each lifted to clearances small and large.
struct TLookCase {
    const char* Name;
    float TargetAhead;  // X of the target beyond the camera
    float TargetY;      // -1: no height
    double Minimum;
};

const TLookCase LookCases[] = {
    {"ahead and up", 100, 600, 125},           {"far ahead and down", 1000, 0, 125},
    {"close and steeply down", 5, 100, 400},   {"close and steeply up", 5, 900, 400},
    {"level, without a height", 100, -1, 300},
};

TEST(Lift, EveryFrameKeepsItsPitch)
{
    const TRidge ridge;
    for (const TLookCase& c : LookCases) {
        std::vector<TScriptFrame> frames;
        for (int m = 0; m < 299; ++m) {
            const float x = 10.0f + 10 * m;
            frames.push_back({x, 250, 50, x + c.TargetAhead, c.TargetY, 50});
        }
        const TLift lift = LiftFlight(frames, ridge.Ground, c.Minimum);
        ASSERT_FALSE(lift.Stretches.empty()) << c.Name;
        double largest = 0;
        for (size_t m = 0; m < frames.size(); ++m) {
            largest = std::max(largest, std::fabs(PitchOf(lift.Frames[m]) - PitchOf(frames[m])));
            if (c.TargetY == -1) {
                EXPECT_EQ(lift.Frames[m].TargetY, -1.0f) << c.Name << ", frame " << m;
            }
        }
        // Well within a degree: the target rises by its camera's lift, to the single's precision.
        EXPECT_LT(largest, 1e-3) << c.Name;
        EXPECT_TRUE(RunsBelow(CheckFlight(lift.Frames, ridge.Ground), c.Minimum).empty()) << c.Name;
    }
}

TEST(Lift, ATargetMovedWithItsCameraNeverLandsOnTheUnsetHeight)
{
    const TScriptFrame before{0, 10, 0, 5, -1.5f, 0};
    TScriptFrame after = before;
    after.CameraY = 10.5f;
    KeepTheLook(before, after);
    EXPECT_NE(after.TargetY, -1.0f);
    EXPECT_NEAR(after.TargetY, -1.0f, 1e-6);

    const TScriptFrame level{0, 10, 0, 5, -1, 0};
    after = level;
    after.CameraY = 50;
    KeepTheLook(level, after);
    EXPECT_EQ(after.TargetY, -1.0f);
}

TEST(Lift, TheAddedHeightRisesAndFallsWithoutAKink)
{
    const TRidge ridge;
    const std::vector<TScriptFrame> frames = LevelFlight();
    const TLift lift = LiftFlight(frames, ridge.Ground, 125);
    for (const TLiftedStretch& s : lift.Stretches) {
        const int ease = s.Low.First - s.Changed.First;
        ASSERT_EQ(s.Changed.Last - s.Low.Last, ease);
        // Half a cosine over ease + 1 frames bends by at most Added (pi / (ease + 1))^2 / 2 a frame; a
        // kink at either end would bend by about Added / (ease + 1).
        const double bendLimit = s.Added * std::pow(std::numbers::pi / (ease + 1), 2) / 2 * 1.001 + 1e-3;
        for (int m = s.Changed.First - 1; m <= s.Changed.Last + 1; ++m) {
            const auto added = [&](int k) { return double(lift.Frames[k].CameraY) - frames[k].CameraY; };
            EXPECT_GE(added(m), 0.0) << m;
            EXPECT_LE(std::fabs(added(m + 1) - 2 * added(m) + added(m - 1)), bendLimit) << m;
        }
        for (int m = s.Low.First; m <= s.Low.Last; ++m)
            EXPECT_NEAR(double(lift.Frames[m].CameraY) - frames[m].CameraY, s.Added, 1e-3) << m;
    }
}

TEST(Lift, RunsCloseTogetherBecomeOneStretchAndAFlightHighEnoughIsUntouched)
{
    // Two ridges 6 frames apart: their eases would meet, so the camera is held up between them.
    std::vector<float> heights(40, 100.0f);
    heights[10] = heights[13] = 400.0f;
    const TGround ground(TGridView{40, 1, heights.data(), 0.0, 400.0, 0.0, 10.0});
    std::vector<TScriptFrame> frames;
    for (int m = 0; m < 40; ++m) frames.push_back({5.0f + 10 * m, 250, 5, 5.0f + 10 * m, 500, 5});
    const TLift lift = LiftFlight(frames, ground, 50);
    ASSERT_EQ(lift.Stretches.size(), 1u);
    EXPECT_EQ(lift.Stretches[0].Low.First, 10);
    EXPECT_EQ(lift.Stretches[0].Low.Last, 13);
    EXPECT_EQ(lift.Frames[11].CameraY, lift.Frames[10].CameraY);
    EXPECT_TRUE(RunsBelow(CheckFlight(lift.Frames, ground), 50).empty());

    const TLift none = LiftFlight(frames, ground, -200);
    EXPECT_TRUE(none.Stretches.empty());
    for (size_t m = 0; m < frames.size(); ++m) EXPECT_TRUE(SameBits(none.Frames[m], frames[m])) << m;
}

TEST(Lift, ATargetWithoutAHeightKeepsIt)
{
    // A panorama's frames: a low camera turning on the spot, its targets' Y unfilled (-1).
    std::vector<float> heights(10, 300.0f);
    const TGround ground(TGridView{10, 1, heights.data(), 0.0, 100.0, 0.0, 10.0});
    std::vector<TScriptFrame> frames;
    for (int m = 0; m < 12; ++m) frames.push_back({50, 310, 5, 50 + 4.0f * (m % 3), -1, 5});
    const TLift lift = LiftFlight(frames, ground, 100);
    ASSERT_EQ(lift.Stretches.size(), 1u);
    for (size_t m = 0; m < frames.size(); ++m) {
        EXPECT_GE(lift.Frames[m].CameraY, 400.0f) << m;
        EXPECT_EQ(lift.Frames[m].TargetY, -1.0f) << m;
    }
}

TEST(Lift, ALowRunAtEitherEndOfTheFlightAndFramesOffTheGrid)
{
    std::vector<float> heights(10, 300.0f);
    const TGround ground(TGridView{10, 1, heights.data(), 0.0, 100.0, 0.0, 10.0});
    std::vector<TScriptFrame> frames;
    for (int m = 0; m < 12; ++m) frames.push_back({-5.0f + 10 * m, 310, 5, 50, 400, 5});  // 0 and 11 off the grid
    const TLift lift = LiftFlight(frames, ground, 100);
    ASSERT_EQ(lift.Stretches.size(), 1u);
    EXPECT_EQ(lift.Stretches[0].Low.First, 1);
    EXPECT_EQ(lift.Stretches[0].Low.Last, 10);
    EXPECT_EQ(lift.Stretches[0].Changed.First, 0);
    EXPECT_EQ(lift.Stretches[0].Changed.Last, 11);
    EXPECT_TRUE(RunsBelow(CheckFlight(lift.Frames, ground), 100).empty());
}

TEST(Lift, AMinimumBeyondWhatAScriptHoldsIsRefusedNamingTheFirstFrame)
{
    // A script's numbers are singles: a camera lifted past the largest one would be written as INF,
    // which no tool reads back.
    const TRidge ridge;
    const std::vector<TScriptFrame> frames = LevelFlight();
    for (const double minimum : {1e39, 3.5e38, 1e300}) {
        try {
            LiftFlight(frames, ridge.Ground, minimum);
            ADD_FAILURE() << minimum << " was not refused";
        } catch (const TFlightError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("FRAME-0: ", 0), 0u) << minimum << ": " << error.what();
        }
    }
    // The largest lift that stays within a single's range is made.
    const TLift lift = LiftFlight(frames, ridge.Ground, 3e38);
    for (const TScriptFrame& frame : lift.Frames) EXPECT_TRUE(std::isfinite(frame.CameraY));
    EXPECT_TRUE(RunsBelow(CheckFlight(lift.Frames, ridge.Ground), 3e38).empty());
}

}  // namespace
