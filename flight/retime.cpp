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
          FMinHeight(std::clamp(path.MinHeight, 0, SpinEditMaximum)), FLookAhead(1.0 / StepsPerSpan(path.Speed))
    {}

    // The frame whose camera stands at u. It looks where the dialog's frame at that place looks: its
    // target's X and Z are the view curve's one generated step later, at u + 1/s with s the script's
    // frames per span, whatever the frames' own steps, so a camera at rest or flying fast keeps the
    // heading and pitch it was given. Past the curve's end the last span goes on as its cubic does,
    // so the look does not snap there. The target's Y is the view curve's at u, as in generation.
    TScriptFrame FrameAt(double u) const
    {
        const auto [cameraSpan, t] = SpanOf(u);
        const auto [viewSpan, targetT] = SpanOf(u + FLookAhead);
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
    double FLookAhead;  // the parameter of one generated step
};

// The camera curve's length from u = 0 at samples of [0, end], and the parameter at a share of it.
class TCurveLengths {
public:
    TCurveLengths(const TPathCurves& curves, double end)
        : FEnd(end), FSamples(std::max(1, static_cast<int>(std::ceil(end * LengthSamplesPerSpan)))),
          FParameter(FSamples + 1), FLength(FSamples + 1)
    {
        double px, py, pz;
        curves.CameraAt(0.0, px, py, pz);
        for (int i = 1; i <= FSamples; ++i) {
            FParameter[i] = end * i / FSamples;
            double x, y, z;
            curves.CameraAt(FParameter[i], x, y, z);
            FLength[i] = FLength[i - 1] + std::sqrt((x - px) * (x - px) + (y - py) * (y - py) + (z - pz) * (z - pz));
            px = x, py = y, pz = z;
        }
    }

    double Total() const { return FLength[FSamples]; }

    // u where the length from the start reaches `share` (0 to 1) of the whole; a camera that stands
    // still has equal parameters.
    double ParameterAt(double share) const
    {
        const double total = Total();
        if (!(total > 0)) return FEnd * share;
        const double wanted = total * share;
        const size_t i =
            static_cast<size_t>(std::lower_bound(FLength.begin(), FLength.end(), wanted) - FLength.begin());
        if (i == 0) return 0.0;
        if (i > static_cast<size_t>(FSamples)) return FEnd;
        const double span = FLength[i] - FLength[i - 1];
        const double f = span > 0 ? (wanted - FLength[i - 1]) / span : 0.0;
        return FParameter[i - 1] + f * (FParameter[i] - FParameter[i - 1]);
    }

private:
    double FEnd;
    int FSamples;
    std::vector<double> FParameter, FLength;
};

// A frame for each share of the curve's length over [0, end]: frame m's camera at share m.
std::vector<TScriptFrame> FramesAtShares(const TPathCurves& curves, double end, const std::vector<double>& shares)
{
    const TCurveLengths lengths(curves, end);
    std::vector<TScriptFrame> frames(shares.size());
    for (size_t m = 0; m < shares.size(); ++m) frames[m] = curves.FrameAt(lengths.ParameterAt(shares[m]));
    return frames;
}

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
    // Generation turns samples 0..F-1 into frames, F at most the buffer's; the last target looks at
    // sample F. That is the stretch of the curve the script's frames fly.
    const int steps = StepsPerSpan(path.Speed);
    const double end = static_cast<double>(FlightFrameCount(path.PointCount, steps)) / steps;
    std::vector<double> shares(frameCount);
    for (int m = 0; m < frameCount; ++m) shares[m] = static_cast<double>(m) / frameCount;
    return FramesAtShares(TPathCurves(path, mapping), end, shares);
}

double CameraCurveLength(const TScriptPath& path, const TPlanMapping& mapping)
{
    const TPathCurves curves(path, mapping);
    return TCurveLengths(curves, curves.Spans()).Total();
}

std::vector<TScriptFrame> RetimeFlightTimed(const TScriptPath& path, const TPlanMapping& mapping,
                                            const TFlightTiming& timing)
{
    const TSpeedProfile& profile = timing.Profile;
    std::vector<double> shares(timing.FrameCount);
    for (int m = 0; m < timing.FrameCount; ++m)
        shares[m] = profile.Length() > 0 ? profile.DistanceAt(double(m) / timing.Fps) / profile.Length() : 0.0;
    const TPathCurves curves(path, mapping);
    return FramesAtShares(curves, curves.Spans(), shares);
}
