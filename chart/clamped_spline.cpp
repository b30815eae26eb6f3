#include "chart/clamped_spline.h"

#include <algorithm>

TClampedSpline::TClampedSpline(std::vector<double> xs, std::vector<double> ys, double startSlope, double endSlope)
    : FXs(std::move(xs)), FYs(std::move(ys))
{
    const size_t n = std::min(FXs.size(), FYs.size());
    FXs.resize(n);
    FYs.resize(n);
    FSlopes.assign(n, 0.0);
    if (n < 2) return;
    FSlopes.front() = startSlope;
    FSlopes.back() = endSlope;
    if (n == 2) return;

    // Second-derivative continuity at every inner knot i gives, with h the interval widths and d the
    // chord slopes:  h[i] m[i-1] + 2 (h[i-1] + h[i]) m[i] + h[i-1] m[i+1] = 3 (h[i] d[i-1] + h[i-1] d[i]).
    // The system is tridiagonal and diagonally dominant; solved by forward elimination and back
    // substitution.
    std::vector<double> h(n - 1), d(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = FXs[i + 1] - FXs[i];
        d[i] = (FYs[i + 1] - FYs[i]) / h[i];
    }
    const size_t inner = n - 2;
    std::vector<double> diag(inner), upper(inner), rhs(inner);
    for (size_t k = 0; k < inner; ++k) {
        const size_t i = k + 1;
        const double lower = h[i];
        diag[k] = 2.0 * (h[i - 1] + h[i]);
        upper[k] = h[i - 1];
        rhs[k] = 3.0 * (h[i] * d[i - 1] + h[i - 1] * d[i]);
        if (k == 0) rhs[k] -= lower * startSlope;
        if (k == inner - 1) rhs[k] -= upper[k] * endSlope;
        if (k > 0) {
            const double factor = lower / diag[k - 1];
            diag[k] -= factor * upper[k - 1];
            rhs[k] -= factor * rhs[k - 1];
        }
    }
    for (size_t k = inner; k-- > 0;) {
        const double next = (k + 1 < inner) ? FSlopes[k + 2] : 0.0;
        FSlopes[k + 1] = (rhs[k] - (k + 1 < inner ? upper[k] * next : 0.0)) / diag[k];
    }
}

TClampedSpline TClampedSpline::FromChordSlopes(std::vector<double> xs, std::vector<double> ys)
{
    const size_t n = std::min(xs.size(), ys.size());
    double first = 0.0, last = 0.0;
    if (n >= 2) {
        first = (ys[1] - ys[0]) / (xs[1] - xs[0]);
        last = (ys[n - 1] - ys[n - 2]) / (xs[n - 1] - xs[n - 2]);
    }
    return TClampedSpline(std::move(xs), std::move(ys), first, last);
}

size_t TClampedSpline::IntervalOf(double x) const
{
    // The interval [Xs[i], Xs[i+1]] holding x; the first or last one beyond the knots.
    const auto it = std::upper_bound(FXs.begin(), FXs.end(), x);
    const size_t after = static_cast<size_t>(it - FXs.begin());
    return std::clamp<size_t>(after == 0 ? 0 : after - 1, 0, FXs.size() - 2);
}

double TClampedSpline::Value(double x) const
{
    if (FXs.empty()) return 0.0;
    if (FXs.size() == 1) return FYs[0];
    const size_t i = IntervalOf(x);
    const double h = FXs[i + 1] - FXs[i];
    const double t = (x - FXs[i]) / h;
    const double t2 = t * t, t3 = t2 * t;
    // Cubic Hermite basis on the interval.
    return (2 * t3 - 3 * t2 + 1) * FYs[i] + (t3 - 2 * t2 + t) * h * FSlopes[i] + (-2 * t3 + 3 * t2) * FYs[i + 1] +
           (t3 - t2) * h * FSlopes[i + 1];
}

double TClampedSpline::Slope(double x) const
{
    if (FXs.size() < 2) return 0.0;
    const size_t i = IntervalOf(x);
    const double h = FXs[i + 1] - FXs[i];
    const double t = (x - FXs[i]) / h;
    const double t2 = t * t;
    return (6 * t2 - 6 * t) / h * FYs[i] + (3 * t2 - 4 * t + 1) * FSlopes[i] + (-6 * t2 + 6 * t) / h * FYs[i + 1] +
           (3 * t2 - 2 * t) * FSlopes[i + 1];
}
