// The model of a small XY line chart: numbered series, axes and the pixel mapping of its plot area.
// It needs no window; chart/xy_graph_widget paints it and forwards mouse events.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/rgb.h"

struct TGraphPoint {
    double X;
    double Y;
    int Number;  // 1, 2, 3, ... in the order first added since the series was last emptied
};

struct TGraphHit {
    int Number;
    double X;
};

struct TSeriesStyle {
    bool LineVisible = true;    // straight lines through the points
    TRgb LineColour{0, 0, 0};
    bool Marks = false;         // point marks
    bool SplineCurve = false;   // a clamped cubic spline through the points (two or more points)
    TRgb CurveColour{0, 0, 0};
};

struct TPlotArea {
    int Left;
    int Top;
    int Width;
    int Height;
};

class TXYGraph {
public:
    TXYGraph();

    // Size of the chart control in pixels; the plot area lies inside its margins and axis.
    void SetSize(int width, int height);
    int Width() const { return ChartWidth; }
    int Height() const { return ChartHeight; }

    // Series by number, created on first use.
    void SetSeriesStyle(int series, const TSeriesStyle& style);
    const TSeriesStyle& SeriesStyle(int series);
    const std::vector<TGraphPoint>& Points(int series);  // in ascending X
    std::vector<int> SeriesNumbers() const;

    // Empties a series; its point numbers start again at 1.
    void ClearSeries(int series);
    // Keeps the series in ascending X; an X equal to an existing point's replaces that point's Y and
    // keeps its number; any other point is inserted in X order with the next number.
    void AddPoint(int series, double x, double y);

    // Vertical axis: set by the program only. Inconsistent while max <= min.
    void SetYAxisRange(double minimum, double maximum);
    double YAxisMin() const { return YMin; }
    double YAxisMax() const { return YMax; }
    bool YAxisConsistent() const;

    // Horizontal axis: chosen from the data of all series (nice range and step).
    double XAxisMin() const;
    double XAxisMax() const;
    double XAxisStep() const;
    bool XAxisConsistent() const;
    std::string XAxisTitle() const;  // "X axis", or "MAX/MIN VALUES INCONSISTENT"

    TPlotArea PlotArea() const;
    double XOfColumn(int column) const;
    double ColumnOfX(double x) const;
    double RowOfValue(double y) const;
    // Inverse of the vertical scale: the plot area's top edge gives the maximum, its bottom edge the
    // minimum, rows outside give values beyond the range.
    double ValueOfRow(int row) const;

    // Nearest point in X to the column's X value (ties to the lower X); none for an empty series or a
    // column whose X lies outside the horizontal axis range.
    std::optional<TGraphHit> HitTest(int series, int column) const;

    // Called after every change of a series or an axis (the widget repaints).
    std::function<void()> Changed;

private:
    struct TSeries {
        TSeriesStyle Style;
        std::vector<TGraphPoint> Points;
        int NextNumber = 1;
    };
    TSeries& SeriesAt(int series);
    void NotifyChanged();

    std::map<int, TSeries> Series;
    int ChartWidth = 0;
    int ChartHeight = 0;
    double YMin = 0.0;
    double YMax = 1.0;
};
