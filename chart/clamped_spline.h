// An interpolating cubic spline with fixed slopes at both ends (a clamped spline).
//
// The curve passes through every knot, is twice continuously differentiable, and has the given
// first derivative at the first and the last knot. The chart's height curves use the slopes of the
// first and the last chord as end slopes (FromChordSlopes): a profile has no reason to level off at
// its ends, so a zero slope would bend the curve flat at the first and last point; the chord slopes
// follow the data, exist for any two or more knots, and make a two-knot curve the straight line
// between them.
#pragma once

#include <cstddef>
#include <vector>

class TClampedSpline {
public:
    // Knots in strictly ascending x, at least two; xs and ys of the same length.
    TClampedSpline(std::vector<double> xs, std::vector<double> ys, double startSlope, double endSlope);
    // End slopes := slope of the first chord and of the last chord.
    static TClampedSpline FromChordSlopes(std::vector<double> xs, std::vector<double> ys);

    // The curve's value at x; beyond the knots the end cubic is continued.
    double Value(double x) const;
    // The curve's first derivative at x.
    double Slope(double x) const;

    const std::vector<double>& KnotSlopes() const { return FSlopes; }

private:
    std::size_t IntervalOf(double x) const;

    std::vector<double> FXs;
    std::vector<double> FYs;
    std::vector<double> FSlopes;  // first derivative at each knot
};
