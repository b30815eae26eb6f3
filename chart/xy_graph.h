// The model of a small XY line chart: numbered series, axes and the pixel mapping of its plot area.
// It needs no window; chart/xy_graph_widget paints it and forwards mouse events.
//
// Layout. The plot area lies inside margins of 5 pixels at the left, the right and the top; below it
// a band of XAxisBand pixels holds the horizontal axis's ticks and title, and below that the bottom
// margin of 10 pixels. The vertical axes are not drawn and take no room. For a 513 x 121 chart the
// plot area is 503 x 91 pixels with its top-left pixel at (5, 5).
//
// Scales. The plot area's first pixel column shows the horizontal axis's minimum and its last pixel
// column the maximum; its first pixel row shows the vertical maximum and its last pixel row the
// minimum; both scales are linear in between and beyond.
//
// Horizontal range. Chosen from the x values of all series: the step is the smallest of 1, 2 or 5
// times a power of ten that is at least a tenth of the data's extent, and the axis runs from the
// largest multiple of the step at or below the least x to the smallest multiple at or above the
// greatest x. Data with a single x value are widened to that value +- 1 first; without data the
// axis runs from 0 to 1 in steps of 0.1. Non-finite x values take no part; a range that still
// comes out non-finite makes the axis inconsistent.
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
    bool LineVisible = true;  // straight lines through the points
    TRgb LineColour{0, 0, 0};
    bool Marks = false;        // point marks
    bool SplineCurve = false;  // a clamped cubic spline through the points (two or more points)
    TRgb CurveColour{0, 0, 0};
};

struct TPlotArea {
    int Left;
    int Top;
    int Width;
    int Height;
    int Right() const { return Left + Width - 1; }   // last pixel column
    int Bottom() const { return Top + Height - 1; }  // last pixel row
};

// A position in chart pixels, fractional where a scale puts it between pixels.
struct TPixelPoint {
    double X;
    double Y;
};

class TXYGraph {
public:
    static constexpr int MarginLeft = 5;
    static constexpr int MarginRight = 5;
    static constexpr int MarginTop = 5;
    static constexpr int MarginBottom = 10;
    static constexpr int XAxisBand = 15;  // ticks (3 pixels) and the title line below the plot area
    static constexpr int XAxisTickLength = 3;
    static inline const std::string XAxisCaption = "X axis";
    static inline const std::string InconsistentCaption = "MAX/MIN VALUES INCONSISTENT";

    TXYGraph();

    // Size of the chart control in pixels; the plot area lies inside its margins and axis.
    void SetSize(int width, int height);
    int Width() const { return FChartWidth; }
    int Height() const { return FChartHeight; }

    // Series by number, created on first use.
    void SetSeriesStyle(int series, const TSeriesStyle& style);
    const TSeriesStyle& SeriesStyle(int series);
    const std::vector<TGraphPoint>& Points(int series);        // in ascending X
    const std::vector<TGraphPoint>& Points(int series) const;  // empty for a series never used
    std::vector<int> SeriesNumbers() const;

    // Empties a series; its point numbers start again at 1.
    void ClearSeries(int series);
    // Keeps the series in ascending X; an X equal to an existing point's replaces that point's Y and
    // keeps its number; any other point is inserted in X order with the next number.
    void AddPoint(int series, double x, double y);

    // Vertical axis: set by the program only. Inconsistent unless minimum < maximum (both finite).
    void SetYAxisRange(double minimum, double maximum);
    double YAxisMin() const { return FYMin; }
    double YAxisMax() const { return FYMax; }
    bool YAxisConsistent() const;
    // The vertical axis is hidden; its title would read so while it is inconsistent.
    std::string YAxisTitle() const;

    // Horizontal axis: chosen from the data of all series (see the top of this file).
    double XAxisMin() const;
    double XAxisMax() const;
    double XAxisStep() const;
    bool XAxisConsistent() const;
    std::string XAxisTitle() const;  // "X axis", or "MAX/MIN VALUES INCONSISTENT"

    TPlotArea PlotArea() const;
    double XOfColumn(int column) const;
    double ColumnOfX(double x) const;
    // Row of a value; the plot area's bottom row while the vertical axis is inconsistent.
    double RowOfValue(double y) const;
    // Inverse of the vertical scale: the plot area's top edge gives the maximum, its bottom edge the
    // minimum, rows outside give values beyond the range. Never divides by the axis's range.
    double ValueOfRow(int row) const;

    // Nearest point in X to the column's X value (ties to the lower X); none for an empty series or a
    // column whose X lies outside the horizontal axis range, i.e. a column left or right of the plot
    // area (decided in columns, so that the edge columns are inside whatever the rounding).
    std::optional<TGraphHit> HitTest(int series, int column) const;

    // What the widget draws, in chart pixels: the points of a series, and the sampled spline curve
    // through them (at least one sample per pixel column, every point's own pixel among them; empty
    // below two points). Both empty while an axis is inconsistent.
    std::vector<TPixelPoint> PointPixels(int series) const;
    std::vector<TPixelPoint> CurvePixels(int series) const;

    // Called after every change of a series, an axis or the size (the widget repaints).
    std::function<void()> Changed;

private:
    struct TSeries {
        TSeriesStyle Style;
        std::vector<TGraphPoint> Points;
        int NextNumber = 1;
    };
    struct TXAxis {
        double Min = 0.0;
        double Max = 1.0;
        double Step = 0.1;
        bool Consistent = true;
    };
    TSeries& SeriesAt(int series);
    const TSeries* FindSeries(int series) const;
    const TXAxis& XAxis() const;
    void NotifyChanged();

    std::map<int, TSeries> FSeries;
    int FChartWidth = 0;
    int FChartHeight = 0;
    double FYMin = 0.0;
    double FYMax = 1.0;
    mutable std::optional<TXAxis> FXAxisCache;  // recomputed after a change of the data
};
