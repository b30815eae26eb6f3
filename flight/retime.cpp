#include "flight/retime.h"

#include <algorithm>
#include <cmath>

#include "flight/bspline.h"
#include "flight/speeds.h"

namespace {

// Samples of the camera curve per span for its length: chords this short follow the curve to well
// within a millionth of its length.
constexpr int LengthSamplesPerSpan = 1024;

// The highest value a spin edit holds; MinHeight is brought within 0..9999 when the dialog loads it.
constexpr int SpinEditMaximum = 9999;

// A path's B-splines over the whole curve: parameter u runs from 0 to count - 3, span floor(u).
class TPathCurves {
public:
    TPathCurves(const TScriptPath& path, const TPlanMapping& mapping)
        : FPath(path), FMapping(mapping), FSpans(path.PointCount - 3),
          FMinHeight(std::clamp(path.MinHeight, 0, SpinEditMaximum))
    {}

    TScriptFrame FrameAt(double u, double targetU) const
    {
        const auto [cameraSpan, t] = SpanOf(u);
        const auto [viewSpan, targetT] = SpanOf(targetU);
        const TPathPoint* camera = &FPath.ControlPoints[cameraSpan];
        const TPathPoint* view = &FPath.ViewPoints[cameraSpan];
        const TPathPoint* targetView = &FPath.ViewPoints[viewSpan];
        const TWorldXZ cameraXZ =
            FMapping.PlanToWorld(SpanValue(camera, &TPathPoint::X, t), SpanValue(camera, &TPathPoint::Z, t));
        const TWorldXZ targetXZ = FMapping.PlanToWorld(SpanValue(targetView, &TPathPoint::X, targetT),
                                                       SpanValue(targetView, &TPathPoint::Z, targetT));
        TScriptFrame frame;
        frame.CameraX = static_cast<float>(cameraXZ.X);
        frame.CameraY = static_cast<float>(CameraHeight(camera, t));
        frame.CameraZ = static_cast<float>(cameraXZ.Z);
        frame.TargetX = static_cast<float>(targetXZ.X);
        frame.TargetY = static_cast<float>(SpanValue(view, &TPathPoint::Y, t));
        frame.TargetZ = static_cast<float>(targetXZ.Z);
        return frame;
    }

    // The camera's world position at u, its height raised as the frames' are.
    void CameraAt(double u, double& x, double& y, double& z) const
    {
        const auto [span, t] = SpanOf(u);
        const TPathPoint* camera = &FPath.ControlPoints[span];
        const TWorldXZ world =
            FMapping.PlanToWorld(SpanValue(camera, &TPathPoint::X, t), SpanValue(camera, &TPathPoint::Z, t));
        x = world.X;
        y = CameraHeight(camera, t);
        z = world.Z;
    }

    int Spans() const { return FSpans; }

private:
    std::pair<int, double> SpanOf(double u) const
    {
        const int span = std::clamp(static_cast<int>(std::floor(u)), 0, FSpans - 1);
        return {span, u - span};
    }

    double CameraHeight(const TPathPoint* span, double t) const
    {
        const double h = SpanValue(span, &TPathPoint::Y, t);
        return FMinHeight > h ? FMinHeight : h;
    }

    const TScriptPath& FPath;
    const TPlanMapping& FMapping;
    int FSpans;
    int FMinHeight;
};

}  // namespace

std::string RetimeRefusal(const TScriptPath& path)
{
    if (path.PathType != ptFlight) {
        const char* name = PathTypeName(path.PathType);
        return std::string("it is a panorama (") + (name ? name : "no flight") + "), which has no flight to retime";
    }
    if (path.PointCount < 4)
        return "its flight has " + std::to_string(path.PointCount) + " points, and a flight needs 4 to have frames";
    return "";
}

std::vector<TScriptFrame> RetimeFlight(const TScriptPath& path, const TPlanMapping& mapping, int frameCount)
{
    const TPathCurves curves(path, mapping);
    // Generation turns samples 0..F-1 into frames, F at most the buffer's; the last target looks at
    // sample F. That is the stretch of the curve the script's frames fly.
    const int steps = StepsPerSpan(path.Speed);
    const double end = static_cast<double>(FlightFrameCount(path.PointCount, steps)) / steps;

    // The camera curve's length from u = 0, at samples of the stretch.
    const int samples = std::max(1, static_cast<int>(std::ceil(end * LengthSamplesPerSpan)));
    std::vector<double> parameter(samples + 1), length(samples + 1);
    double px, py, pz;
    curves.CameraAt(0.0, px, py, pz);
    for (int i = 1; i <= samples; ++i) {
        parameter[i] = end * i / samples;
        double x, y, z;
        curves.CameraAt(parameter[i], x, y, z);
        length[i] = length[i - 1] + std::sqrt((x - px) * (x - px) + (y - py) * (y - py) + (z - pz) * (z - pz));
        px = x, py = y, pz = z;
    }
    const double total = length[samples];

    // u(m) for m = 0..frameCount: where the length reaches m / frameCount of the whole.
    std::vector<double> u(frameCount + 1);
    for (int m = 0; m <= frameCount; ++m) {
        if (!(total > 0)) {
            u[m] = end * m / frameCount;  // a camera that stands still: equal parameters
            continue;
        }
        const double wanted = total * m / frameCount;
        const size_t i = static_cast<size_t>(std::lower_bound(length.begin(), length.end(), wanted) - length.begin());
        if (i == 0) {
            u[m] = 0.0;
        } else if (i > static_cast<size_t>(samples)) {
            u[m] = end;
        } else {
            const double span = length[i] - length[i - 1];
            const double f = span > 0 ? (wanted - length[i - 1]) / span : 0.0;
            u[m] = parameter[i - 1] + f * (parameter[i] - parameter[i - 1]);
        }
    }

    std::vector<TScriptFrame> frames(frameCount);
    for (int m = 0; m < frameCount; ++m) frames[m] = curves.FrameAt(u[m], u[m + 1]);
    return frames;
}
