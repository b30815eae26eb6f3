// The height profile chart: the terrain under the camera path, the default heights of the points,
// and the drags that change a point's height.
#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/xy_graph.h"
#include "dialog/path_colours.h"
#include "dialog/path_controls.h"
#include "dialog/path_model.h"
#include "grid/plan_mapping.h"
#include "util/rounding.h"

namespace {
enum : int { TerrainSeries = 1, CameraSeries = 2, TargetSeries = 3 };

// The plain root of the sum of squares, as the path's distances have always been measured.
double Distance(double x0, double z0, double x1, double z1)
{
    const double dx = x1 - x0, dz = z1 - z0;
    return std::sqrt(dx * dx + dz * dz);
}

// A segment of a loaded script may run far beyond the plan view (a point a billion pixels out);
// its samples are then spread over it, so that a rebuild neither runs for ever nor outgrows memory.
// Segments inside the plan view have at most a few hundred samples.
constexpr double MaxSegmentSamples = 10000;

bool FitsInt(double v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}
}  // namespace

void TPathModel::SetUpProfileSeries()
{
    TSeriesStyle terrain;
    terrain.LineVisible = true;
    terrain.LineColour = TRgb{0, 0, 0};
    FFlightGraph.SetSeriesStyle(TerrainSeries, terrain);

    TSeriesStyle camera;
    camera.LineVisible = false;
    camera.SplineCurve = true;
    camera.CurveColour = CameraPathColour;
    FFlightGraph.SetSeriesStyle(CameraSeries, camera);

    TSeriesStyle target = camera;
    target.CurveColour = TargetPathColour;
    FFlightGraph.SetSeriesStyle(TargetSeries, target);
}

// Elevation under the pixel nearest to a plan-view position (0.0 outside the grid, as for any
// pixel beyond it, also when the position is too far out to be a pixel at all).
static double GroundAt(const TPathModel& model, double x, double z)
{
    const double column = RoundHalfEven(x), row = RoundHalfEven(z);
    if (!FitsInt(column) || !FitsInt(row)) return 0.0;
    return model.TerrainHeightAt(static_cast<int>(column), static_cast<int>(row));
}

void TPathModel::RebuildProfile(bool Full)
{
    // The terrain fills the lower half; one more elevation range above it holds the heights.
    //    A flat terrain has no range: its chart puts the terrain at the bottom and the default
    //    height of a point (Height above the terrain, at least MinHeight) in the middle instead.
    const TGridView& info = FTerrain.Grid();
    const double low = info.MinElevation;
    double high = low + 2.0 * (info.MaxElevation - low);
    if (!(high > low)) {
        const double defaultHeight =
            std::max(FControls.HeightValue() + low, static_cast<double>(FControls.MinHeightValue()));
        high = low + 2.0 * std::max(defaultHeight - low, 1.0);
    }
    FFlightGraph.SetYAxisRange(low, high);

    const TPathPoint* const control = FPathState.ControlPoints();
    const int count = std::clamp(FPathState.PointCount(), 0, MaxPathPoints);
    // The walk along the path starts at control point 1, at distance 0.
    double prevX = control[1].X, prevZ = control[1].Z;
    FProfileRunDist = 0.0;
    FProfileGroundKnown = false;
    // A full rebuild starts the chart afresh; an incremental one adds to it.
    if (Full) {
        for (int series : {TerrainSeries, CameraSeries, TargetSeries}) FFlightGraph.ClearSeries(series);
        FProfileDist = -1.0;
    }
    // The pending height point of control point 1, at distance 0.
    if (Full || count == 1) {
        FProfileGround = GroundAt(*this, prevX, prevZ);
        FProfileGroundKnown = true;
        PushHeightPoint(0.0);
    }
    // Every segment in turn: a full rebuild samples them all, an incremental one only the last (the
    // one the newest point ends), while the distance runs along all of them.
    for (int i = 1; i <= count; ++i) {
        const TPathPoint& point = control[i];
        const double length = Distance(prevX, prevZ, point.X, point.Z);
        if (length > 0 && (Full || i == count)) {
            SampleSegment(prevX, prevZ, point, length);
            // An incremental rebuild whose only segment is too short for a sample has no terrain
            // height yet: the ground under the point ending the segment stands in for it.
            if (!FProfileGroundKnown) {
                FProfileGround = GroundAt(*this, point.X, point.Z);
                FProfileGroundKnown = true;
            }
            PushHeightPoint(length);
        }
        FProfileRunDist += length;
        prevX = point.X;
        prevZ = point.Z;
    }
}

void TPathModel::SampleSegment(double prevX, double prevZ, const TPathPoint& to, double length)
{
    const double s = (length - 1.0) / 2.0;
    double n = std::trunc(s);
    if (!(n > 0) || !std::isfinite(n)) return;  // shorter than 3 pixels: no sample
    double stepX = (to.X - prevX) / s;
    double stepZ = (to.Z - prevZ) / s;
    if (n > MaxSegmentSamples) {
        stepX *= n / MaxSegmentSamples;
        stepZ *= n / MaxSegmentSamples;
        n = MaxSegmentSamples;
    }
    for (double j = 0; j < n; ++j) {
        const double x = prevX + j * stepX;
        const double z = prevZ + j * stepZ;
        const double d = Distance(prevX, prevZ, x, z);
        FProfileGround = GroundAt(*this, x, z);
        FProfileGroundKnown = true;
        FFlightGraph.AddPoint(TerrainSeries, FProfileRunDist + d, FProfileGround);
    }
}

void TPathModel::PushHeightPoint(double segmentLength)
{
    double height = FControls.HeightValue() + FProfileGround;
    const int minHeight = FControls.MinHeightValue();
    if (minHeight > height) height = minHeight;
    if (FProfileDist >= 0) {
        FFlightGraph.AddPoint(CameraSeries, FProfileDist, FProfileHeight);
        FFlightGraph.AddPoint(TargetSeries, FProfileDist, FProfileHeight);
    }
    FProfileDist = FProfileRunDist + segmentLength;
    FProfileHeight = height;
}

void TPathModel::FlightGraphMouseDown(TMouseButton button, int X, int /*Y*/)
{
    const bool target = button == TMouseButton::Right;
    const std::optional<TGraphHit> hit = FFlightGraph.HitTest(target ? TargetSeries : CameraSeries, X);
    if (!hit) {
        FGraphPoint = -1;
        return;
    }
    FGraphPoint = hit->Number;
    FGraphPointX = hit->X;
    if (target)
        FDragTarget = true;
    else
        FDragCamera = true;
}

void TPathModel::SetGraphHeight(int series, bool camera, int Y)
{
    // Chart points numbered beyond the point lists (left over from before a load) have no point
    // to change: such a drag moves nothing.
    if (FGraphPoint < 1 || FGraphPoint > MaxPathPoints) return;
    const double value = FFlightGraph.ValueOfRow(Y);
    FFlightGraph.AddPoint(series, FGraphPointX, value);  // same x: moves the grabbed point
    float stored = static_cast<float>(RoundHalfEven(value));
    if (!(stored > 0.0f)) stored = 0.0f;  // never below 0 (nor -0)
    if (camera)
        FPathState.SetControlHeight(FGraphPoint, stored);
    else
        FPathState.SetViewHeight(FGraphPoint, stored);
}

void TPathModel::FlightGraphMouseMove(int /*X*/, int Y)
{
    if (FDragCamera && FGraphPoint > 0)
        SetGraphHeight(CameraSeries, true, Y);
    else if (FDragTarget && FGraphPoint > 0)
        SetGraphHeight(TargetSeries, false, Y);
}

void TPathModel::FlightGraphMouseUp()
{
    FDragCamera = false;
    FDragTarget = false;
}
