/*
 * Keeps numbered series in X order and maps their points to fractional chart pixels. Changes go
 * through NotifyChanged, which drops the cached horizontal axis before it calls the owner's
 * callback. Queries rebuild that axis on demand in XAxis, and PlotArea gives the pixel frame. The
 * column and row conversions combine the two, and hit testing, point pixels and curve sampling
 * build on them.
 */
#include "chart/xy_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/clamped_spline.h"

namespace {
// Returned by reference for an unknown series, so it has to outlive the call.
const std::vector<TGraphPoint> NoPoints;

bool Finite(double v)
{
    return std::isfinite(v);
}
}  // namespace

TXYGraph::TXYGraph() = default;

void TXYGraph::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The widget sets the size from inside its paint event, so a notice for an unchanged size
    // would make each paint request another.
    if (width == FChartWidth && height == FChartHeight) return;
    FChartWidth = width;
    FChartHeight = height;
    NotifyChanged();
}

// References stay valid while other series are added, because std::map does not move its elements.
TXYGraph::TSeries& TXYGraph::SeriesAt(int series)
{
    return FSeries[series];  // created on first use
}

const TXYGraph::TSeries* TXYGraph::FindSeries(int series) const
{
    const auto it = FSeries.find(series);
    return it == FSeries.end() ? nullptr : &it->second;
}

void TXYGraph::SetSeriesStyle(int series, const TSeriesStyle& style)
{
    SeriesAt(series).Style = style;
    NotifyChanged();
}

// May create the series without a notice: an empty series leaves the cached axis correct.
const TSeriesStyle& TXYGraph::SeriesStyle(int series)
{
    return SeriesAt(series).Style;
}

const std::vector<TGraphPoint>& TXYGraph::Points(int series)
{
    return SeriesAt(series).Points;
}

const std::vector<TGraphPoint>& TXYGraph::Points(int series) const
{
    const TSeries* s = FindSeries(series);
    return s ? s->Points : NoPoints;
}

std::vector<int> TXYGraph::SeriesNumbers() const
{
    std::vector<int> numbers;
    for (const auto& [number, series] : FSeries) numbers.push_back(number);
    return numbers;
}

void TXYGraph::ClearSeries(int series)
{
    // The style survives; only points and numbering start afresh.
    TSeries& s = SeriesAt(series);
    s.Points.clear();
    s.NextNumber = 1;
    NotifyChanged();
}

void TXYGraph::AddPoint(int series, double x, double y)
{
    TSeries& s = SeriesAt(series);
    // Finds the first point at or right of x. With points at 1 and 3, adding 2 inserts before 3,
    // while adding 3 only replaces its Y. An insertion can invalidate iterators into Points.
    const auto at = std::lower_bound(s.Points.begin(), s.Points.end(), x,
                                     [](const TGraphPoint& p, double value) { return p.X < value; });
    if (at != s.Points.end() && at->X == x)
        at->Y = y;
    else
        s.Points.insert(at, TGraphPoint{x, y, s.NextNumber++});
    NotifyChanged();
}

// Limits are stored unchecked; YAxisConsistent judges them when asked.
void TXYGraph::SetYAxisRange(double minimum, double maximum)
{
    FYMin = minimum;
    FYMax = maximum;
    NotifyChanged();
}

bool TXYGraph::YAxisConsistent() const
{
    // The difference is tested too, since RowOfValue divides by it: -1e308 and 1e308 are finite,
    // but their difference overflows to infinity.
    return Finite(FYMin) && Finite(FYMax) && FYMin < FYMax && Finite(FYMax - FYMin);
}

std::string TXYGraph::YAxisTitle() const
{
    return YAxisConsistent() ? std::string() : InconsistentCaption;
}

void TXYGraph::NotifyChanged()
{
    // Must come before the callback, which may ask for the axis at once.
    FXAxisCache.reset();
    if (Changed) Changed();
}

// The reference points into the cache and holds only until the next NotifyChanged.
const TXYGraph::TXAxis& TXYGraph::XAxis() const
{
    if (FXAxisCache) return *FXAxisCache;
    TXAxis axis;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const auto& [number, series] : FSeries)
        for (const TGraphPoint& p : series.Points)
            if (Finite(p.X)) {
                lo = std::min(lo, p.X);
                hi = std::max(hi, p.X);
            }
    // Without a finite X, lo stays above hi and the axis keeps its defaults.
    if (lo <= hi) {
        if (lo == hi) {
            lo -= 1.0;
            hi += 1.0;
        }
        const double span = hi - lo;
        // Catches a difference that overflows, and a single huge X such as 1e17, where adding or
        // subtracting 1 is lost to rounding and the span stays 0.
        if (!(span > 0.0) || !Finite(span)) {
            axis.Consistent = false;
        } else {
            // The smallest of 1, 2, 5 (or 10) times a power of ten that is at least span / 10.
            const double wanted = span / 10.0;
            // Data from 3 to 47 have span 44, so wanted is 4.4, power 1 and step 5, and the axis
            // runs from 0 to 50.
            const double power = std::pow(10.0, std::floor(std::log10(wanted)));
            // Stands when 5 * power is still too small: span 70 wants 7 and gets step 10.
            double step = 10.0 * power;
            for (const double m : {1.0, 2.0, 5.0})
                if (m * power >= wanted) {
                    step = m * power;
                    break;
                }
            axis.Step = step;
            axis.Min = std::floor(lo / step) * step;
            axis.Max = std::ceil(hi / step) * step;
            // A quotient rounded across an integer must not leave data outside the axis.
            if (axis.Min > lo) axis.Min -= step;
            if (axis.Max < hi) axis.Max += step;
            axis.Consistent = Finite(axis.Min) && Finite(axis.Max) && axis.Min < axis.Max;
        }
    }
    FXAxisCache = axis;
    return *FXAxisCache;
}

double TXYGraph::XAxisMin() const
{
    return XAxis().Min;
}
double TXYGraph::XAxisMax() const
{
    return XAxis().Max;
}
double TXYGraph::XAxisStep() const
{
    return XAxis().Step;
}
bool TXYGraph::XAxisConsistent() const
{
    return XAxis().Consistent;
}

std::string TXYGraph::XAxisTitle() const
{
    return XAxisConsistent() ? XAxisCaption : InconsistentCaption;
}

TPlotArea TXYGraph::PlotArea() const
{
    return TPlotArea{MarginLeft, MarginTop, std::max(0, FChartWidth - MarginLeft - MarginRight),
                     std::max(0, FChartHeight - MarginTop - XAxisBand - MarginBottom)};
}

double TXYGraph::XOfColumn(int column) const
{
    const TPlotArea area = PlotArea();
    const TXAxis& axis = XAxis();
    // The end columns sit on the axis ends, so 503 columns make 502 gaps. At least 1 avoids
    // division by zero.
    const int pixels = std::max(area.Width - 1, 1);
    return axis.Min + (column - area.Left) * (axis.Max - axis.Min) / pixels;
}

double TXYGraph::ColumnOfX(double x) const
{
    const TPlotArea area = PlotArea();
    const TXAxis& axis = XAxis();
    if (!axis.Consistent) return area.Left;
    // Not clamped: an x beyond the axis gives a column outside the plot area.
    return area.Left + (x - axis.Min) * std::max(area.Width - 1, 0) / (axis.Max - axis.Min);
}

double TXYGraph::RowOfValue(double y) const
{
    const TPlotArea area = PlotArea();
    if (!YAxisConsistent()) return area.Bottom();
    // Rows grow downwards, hence the distance from the maximum. With top 5, height 91 and range 0
    // to 1, the value 0.25 lands on row 72.5.
    return area.Top + (FYMax - y) * std::max(area.Height - 1, 0) / (FYMax - FYMin);
}

double TXYGraph::ValueOfRow(int row) const
{
    const TPlotArea area = PlotArea();
    const int pixels = std::max(area.Height - 1, 1);
    return FYMax - (row - area.Top) * (FYMax - FYMin) / pixels;
}

std::optional<TGraphHit> TXYGraph::HitTest(int series, int column) const
{
    const TSeries* s = FindSeries(series);
    if (!s || s->Points.empty() || !XAxisConsistent()) return std::nullopt;
    const TPlotArea area = PlotArea();
    if (area.Width < 1 || column < area.Left || column > area.Right()) return std::nullopt;
    const double x = XOfColumn(column);
    const auto& points = s->Points;
    auto at = std::lower_bound(points.begin(), points.end(), x,
                               [](const TGraphPoint& p, double value) { return p.X < value; });
    // Steps back when no point lies to the right, or when the left neighbour is at least as near.
    // For points at 10 and 20, x 15 picks 10 and x 16 picks 20.
    if (at == points.end() || (at != points.begin() && x - std::prev(at)->X <= at->X - x)) --at;
    return TGraphHit{at->Number, at->X};
}

std::vector<TPixelPoint> TXYGraph::PointPixels(int series) const
{
    std::vector<TPixelPoint> pixels;
    if (!XAxisConsistent() || !YAxisConsistent()) return pixels;
    // Non-finite points are skipped, so indices here can differ from those in Points.
    for (const TGraphPoint& p : Points(series))
        if (Finite(p.X) && Finite(p.Y)) pixels.push_back({ColumnOfX(p.X), RowOfValue(p.Y)});
    return pixels;
}

std::vector<TPixelPoint> TXYGraph::CurvePixels(int series) const
{
    std::vector<TPixelPoint> pixels;
    if (!XAxisConsistent() || !YAxisConsistent()) return pixels;
    std::vector<double> xs, ys;
    for (const TGraphPoint& p : Points(series))
        if (Finite(p.X) && Finite(p.Y)) {
            xs.push_back(p.X);
            ys.push_back(p.Y);
        }
    if (xs.size() < 2) return pixels;
    // The spline needs strictly ascending X, which rests on AddPoint's ordering and merging of
    // equal values.
    const TClampedSpline spline = TClampedSpline::FromChordSlopes(xs, ys);
    const int maxSteps = std::max(PlotArea().Width, 1);
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        pixels.push_back({ColumnOfX(xs[i]), RowOfValue(ys[i])});
        const double columns = ColumnOfX(xs[i + 1]) - ColumnOfX(xs[i]);
        // Rounding up keeps samples at most one column apart: 2.4 columns give 3 steps of 0.8.
        // Knots within one column give 1 step and no samples between them.
        const int steps = std::clamp(static_cast<int>(std::ceil(columns)), 1, maxSteps);
        // Starts at 1 because the left knot is already stored; the right one comes from the next
        // span or the final push.
        for (int k = 1; k < steps; ++k) {
            const double x = xs[i] + (xs[i + 1] - xs[i]) * k / steps;
            pixels.push_back({ColumnOfX(x), RowOfValue(spline.Value(x))});
        }
    }
    pixels.push_back({ColumnOfX(xs.back()), RowOfValue(ys.back())});
    return pixels;
}
