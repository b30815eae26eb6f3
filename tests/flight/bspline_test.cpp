/*
 * Holds the path curve and a flight's frame count to hand-worked numbers; a flight of n points has
 * n - 3 spans, each giving the steps its speed sets.
 */
#include "flight/bspline.h"

#include <gtest/gtest.h>

#include "flight/speeds.h"

namespace {

TEST(BSpline, SpansJoinAndEndsAreWeightedAverages)
{
    const TPathPoint points[5] = {{6, 1, 0}, {12, 2, 6}, {18, 3, 12}, {30, 4, 24}, {7, 5, 36}};
    EXPECT_DOUBLE_EQ(SpanValue(points, &TPathPoint::X, 0.0), (6 + 4 * 12 + 18) / 6.0);
    EXPECT_DOUBLE_EQ(SpanValue(points, &TPathPoint::Y, 1.0), (2 + 4 * 3 + 4) / 6.0);
    EXPECT_NEAR(SpanValue(points, &TPathPoint::Z, 1.0), SpanValue(points + 1, &TPathPoint::Z, 0.0), 1e-12);
    // Halfway along, the weights are 1, 23, 23 and 1 over 48: (6 + 276 + 414 + 30) / 48.
    EXPECT_DOUBLE_EQ(SpanValue(points, &TPathPoint::X, 0.5), 15.125);
}

struct TFrameCountCase {
    int Points;
    const char* Speed;
    // 27 points at 30 steps give 24 x 30 = 720; 28 would give 750, but the count stops at 721.
    int Frames;
};

// The most points whose frames all fit, and what one more gives.
const TFrameCountCase FrameCountCases[] = {
    {3, "Moderate", 0},     {4, "Very Fast", 10},   {5, "Moderate", 60},   {32, "Very Fast", 290},
    {32, "Fast", 580},      {27, "Moderate", 720},  {28, "Moderate", 721}, {21, "Slow", 720},
    {17, "Very Slow", 700}, {18, "Very Slow", 721}, {6, "fast", 150},      {6, "", 150},
};

TEST(BSpline, FramesOfAFlightBySpeed)
{
    for (const TFrameCountCase& c : FrameCountCases)
        EXPECT_EQ(FlightFrameCount(c.Points, StepsPerSpan(c.Speed)), c.Frames) << c.Points << " points, " << c.Speed;
}

}  // namespace
