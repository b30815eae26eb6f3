// The uniform cubic B-splines of a path, evaluated the one way that generation and the flight tools
// share, so that a retimed flight and a generated one cannot disagree.
#pragma once

#include "flight/path_records.h"

// The value of the span with control values p0..p3 at parameter t (0 at the span's start, 1 at its
// end): ((-p0 + 3p1 - 3p2 + p3) t^3 + (3p0 - 6p1 + 3p2) t^2 + (-3p0 + 3p2) t + (p0 + 4p1 + p2)) * (1/6),
// formed in double in that order.
double BSplineValue(double t, float p0, float p1, float p2, float p3);

// One coordinate of the span whose four points start at span[0], at parameter t.
double SpanValue(const TPathPoint* span, float TPathPoint::*coordinate, double t);

// The frames a flight of `points` points generates at `stepsPerSpan` frames per span: (points - 3) x
// stepsPerSpan, at most FrameCapacity; none below 4 points.
int FlightFrameCount(int points, int stepsPerSpan);
