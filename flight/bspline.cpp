/*
 * Evaluates one coordinate of a four-point spline span in double and counts the frames a path
 * yields; a member pointer selects the coordinate, so every coordinate goes through the same
 * polynomial.
 */
#include "flight/bspline.h"

#include <algorithm>

double BSplineValue(double t, float p0, float p1, float p2, float p3)
{
    const double a = p0, b = p1, c = p2, d = p3;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double sum =
        (-a + 3 * b - 3 * c + d) * t3 + (3 * a - 6 * b + 3 * c) * t2 + (-3 * a + 3 * c) * t + (a + 4 * b + c);
    return sum * (1.0 / 6.0);
}

double SpanValue(const TPathPoint* span, float TPathPoint::*coordinate, double t)
{
    return BSplineValue(t, span[0].*coordinate, span[1].*coordinate, span[2].*coordinate, span[3].*coordinate);
}

int FlightFrameCount(int points, int stepsPerSpan)
{
    if (points < 4 || stepsPerSpan < 1) return 0;
    // Formed in 64 bits, so a huge product is cut to FrameCapacity before it is narrowed to int.
    return static_cast<int>(std::min<long long>(static_cast<long long>(points - 3) * stepsPerSpan, FrameCapacity));
}
