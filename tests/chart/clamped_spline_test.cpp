// The clamped spline interpolates, keeps its end slopes and reproduces the curves it can represent.
#include "chart/clamped_spline.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
// Xs and Ys pair up by index and must be equally long. A case needs at least two knots, since the
// end chords read index 1 and index n - 2, and neighbouring Xs must differ, since a chord's slope
// divides by their difference.
struct KnotCase {
    const char* Name;
    std::vector<double> Xs;
    std::vector<double> Ys;
};

// The smoothness test picks the third entry by its index, so a new case belongs at the end.
const std::vector<KnotCase> KnotCases = {
    {"two knots", {0, 10}, {5, -3}},
    {"three knots", {0, 1, 2}, {0, 10, 0}},
    {"uneven spacing", {0, 0.5, 3, 3.2, 10, 40}, {100, 180, 95, 97, 400, 120}},
    {"profile-like", {0, 10, 20.5, 31, 45}, {2510, 2517, 2530.5, 800, 2600}},
};
}  // namespace

TEST(ClampedSpline, PassesThroughEveryKnotWithTheChordSlopesAtTheEnds)
{
    for (const KnotCase& c : KnotCases) {
        SCOPED_TRACE(c.Name);
        const TClampedSpline spline = TClampedSpline::FromChordSlopes(c.Xs, c.Ys);
        for (size_t i = 0; i < c.Xs.size(); ++i) EXPECT_NEAR(spline.Value(c.Xs[i]), c.Ys[i], 1e-9) << "knot " << i;
        const size_t n = c.Xs.size();
        // The expected end slope is that of the chord to the neighbouring knot. With two knots
        // both ends share one chord: (-3 - 5) / (10 - 0) = -0.8.
        EXPECT_NEAR(spline.Slope(c.Xs[0]), (c.Ys[1] - c.Ys[0]) / (c.Xs[1] - c.Xs[0]), 1e-9);
        EXPECT_NEAR(spline.Slope(c.Xs[n - 1]), (c.Ys[n - 1] - c.Ys[n - 2]) / (c.Xs[n - 1] - c.Xs[n - 2]), 1e-9);
    }
}

TEST(ClampedSpline, IsSmoothAcrossInnerKnots)
{
    const KnotCase& c = KnotCases[2];
    const TClampedSpline spline = TClampedSpline::FromChordSlopes(c.Xs, c.Ys);
    // The probes reach 2e from a knot, far less than the narrowest gap here (3 to 3.2), so they
    // stay within the pieces next to it.
    const double e = 1e-6;
    for (size_t i = 1; i + 1 < c.Xs.size(); ++i) {
        SCOPED_TRACE(i);
        const double x = c.Xs[i];
        EXPECT_NEAR(spline.Slope(x - e), spline.Slope(x + e), 1e-3);
        // Second derivative from both sides, by differences of the slope.
        const double left = (spline.Slope(x - e) - spline.Slope(x - 2 * e)) / e;
        // Both samples of a difference lie on the same side of the knot, so each quotient measures
        // one piece alone.
        const double right = (spline.Slope(x + 2 * e) - spline.Slope(x + e)) / e;
        // The tolerance is relative for large second derivatives, and 1e-2 absolute once the left
        // one is below 1.
        EXPECT_NEAR(left, right, 1e-2 * std::max(1.0, std::abs(left)));
    }
}

TEST(ClampedSpline, ReproducesACubicGivenItsEndSlopes)
{
    // y = x^3 - 2x^2 + 3, y' = 3x^2 - 4x: a clamped spline with the true end slopes is this cubic.
    auto f = [](double x) { return x * x * x - 2 * x * x + 3; };
    auto df = [](double x) { return 3 * x * x - 4 * x; };
    const std::vector<double> xs = {0, 0.5, 2, 3, 4.5};
    std::vector<double> ys;
    for (double x : xs) ys.push_back(f(x));
    // The true end slopes are 0 and 42.75. Chord slopes would not do: the first chord has slope
    // (2.625 - 3) / 0.5 = -0.75, and the spline would leave the cubic.
    const TClampedSpline spline(xs, ys, df(0), df(4.5));
    for (double x : {0.25, 1.0, 1.7, 2.5, 3.9, 4.4}) EXPECT_NEAR(spline.Value(x), f(x), 1e-9) << "x " << x;
}

TEST(ClampedSpline, ChordSlopesKeepStraightDataStraight)
{
    const std::vector<double> xs = {0, 3, 4, 9}, ys = {1, 7, 9, 19};  // y = 2x + 1
    const TClampedSpline spline = TClampedSpline::FromChordSlopes(xs, ys);
    for (double x : {0.5, 2.0, 3.5, 6.0, 8.9}) EXPECT_NEAR(spline.Value(x), 2 * x + 1, 1e-9) << "x " << x;
}
