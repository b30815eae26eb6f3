#include "flight/speed_profile.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct TProfileCase {
    const char* Name;
    double Length;
    double Seconds;
    double Ease;
    int Fps;
    int Frames;     // the frame count TimeFlight gives
    double Cruise;  // the cruising speed it gives
};

// The largest |jerk| of smootherstep speed over an ease, V / ease^2 times the largest |S''| =
// 60 x (1 - x) (1 - 2x), which is 10 / sqrt(3) at x = (3 - sqrt(3)) / 6.
double JerkBound(double cruise, double ease)
{
    return cruise / (ease * ease) * 10 / std::sqrt(3.0);
}

const TProfileCase ProfileCases[] = {
    {"constant speed", 1000, 10, 0, 30, 300, 100},
    {"constant speed, seconds rounded to whole frames", 1000, 10.01, 0, 30, 300, 100},
    {"eased at 30 a second", 11837.336, 121.37, 3, 30, 3641, 11837.336 / (3641 / 30.0 - 3)},
    {"eased at 24 a second, long cruise", 5000, 60, 0.5, 24, 1440, 5000 / 59.5},
    {"eases meeting in the middle", 500, 20, 10, 24, 480, 500 / 10.0},
    {"eases longer than the time given lengthen the flight", 500, 20, 15, 24, 720, 500 / 15.0},
    {"a flight shorter than a frame", 1, 0.001, 0, 30, 1, 30},
};

TEST(SpeedProfile, FramesAndCruiseFollowTheLengthAndTheTime)
{
    for (const TProfileCase& c : ProfileCases) {
        const TFlightTiming timing = TimeFlight(c.Length, c.Seconds, c.Ease, c.Fps);
        const TSpeedProfile& p = timing.Profile;
        EXPECT_EQ(timing.Fps, c.Fps) << c.Name;
        EXPECT_EQ(timing.FrameCount, c.Frames) << c.Name;
        EXPECT_DOUBLE_EQ(p.Duration(), double(c.Frames) / c.Fps) << c.Name;
        EXPECT_NEAR(p.CruiseSpeed(), c.Cruise, 1e-9 * c.Cruise) << c.Name;
        EXPECT_EQ(p.DistanceAt(0), 0.0) << c.Name;
        EXPECT_EQ(p.DistanceAt(p.Duration()), c.Length) << c.Name;
        EXPECT_EQ(p.DistanceAt(-1), 0.0) << c.Name;
        EXPECT_EQ(p.DistanceAt(p.Duration() + 1), c.Length) << c.Name;
    }
}

// At every frame the distance grows at the speed SpeedAt gives (measured over a thousandth of a
// frame), never backwards; between the eases the speed is the cruise's exactly.
TEST(SpeedProfile, TheDistanceGrowsAtTheSpeedAndCruisesBetweenTheEases)
{
    for (const TProfileCase& c : ProfileCases) {
        const TSpeedProfile p = TimeFlight(c.Length, c.Seconds, c.Ease, c.Fps).Profile;
        const double h = 1e-3 / c.Fps;
        for (int m = 0; m * h * 1000 < p.Duration(); ++m) {
            const double t = m * h * 1000;
            const double measured = (p.DistanceAt(t + h) - p.DistanceAt(t)) / h;
            EXPECT_NEAR(measured, p.SpeedAt(t + h / 2), 1e-3 * p.CruiseSpeed()) << c.Name << " at " << t;
            EXPECT_GE(p.DistanceAt(t + h), p.DistanceAt(t)) << c.Name << " at " << t;
            if (t > p.Ease() && t + h < p.Duration() - p.Ease()) {
                EXPECT_NEAR(measured, p.CruiseSpeed(), 1e-6 * p.CruiseSpeed()) << c.Name << " at " << t;
            }
        }
    }
}

// An eased flight starts and stops at rest, and its jerk, measured from the distances at the frames
// (third differences), stays within smootherstep's bound everywhere: at the start, where the ease
// meets the cruise and at the end, where a ramp of speed would spike.
TEST(SpeedProfile, AnEasedFlightStartsAndStopsWithoutAJolt)
{
    for (const TProfileCase& c : ProfileCases) {
        if (c.Ease == 0) continue;
        const TFlightTiming timing = TimeFlight(c.Length, c.Seconds, c.Ease, c.Fps);
        const TSpeedProfile& p = timing.Profile;
        EXPECT_EQ(p.SpeedAt(0), 0.0) << c.Name;
        EXPECT_EQ(p.SpeedAt(p.Duration()), 0.0) << c.Name;
        // The first and the last frame's step, with speed rising as x^3: a sliver of a cruising step
        // for the eases of 12 frames or more here (a ramp of speed would step a twenty-fourth).
        const double frame = 1.0 / c.Fps;
        EXPECT_LT(p.DistanceAt(frame), 1e-2 * p.CruiseSpeed() * frame) << c.Name;
        EXPECT_LT(c.Length - p.DistanceAt(p.Duration() - frame), 1e-2 * p.CruiseSpeed() * frame) << c.Name;

        const double bound = JerkBound(p.CruiseSpeed(), p.Ease());
        double largest = 0;
        for (int m = -3; m <= timing.FrameCount + 3; ++m) {
            const auto s = [&](int k) { return p.DistanceAt(k * frame); };
            const double jerk = (s(m + 3) - 3 * s(m + 2) + 3 * s(m + 1) - s(m)) / (frame * frame * frame);
            // Before the start and after the end the camera rests: no jerk spikes there either.
            EXPECT_LE(std::fabs(jerk), bound * 1.02) << c.Name << " at frame " << m;
            largest = std::max(largest, std::fabs(jerk));
        }
        EXPECT_GT(largest, bound * 0.9) << c.Name << ": the bound is the ease's own, not a loose one";
    }
}

}  // namespace
