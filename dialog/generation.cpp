// The generate command, the flight's B-spline sampling and the panorama.
//
// The saved script must agree with these numbers to the last digit, so every value is formed in
// double in the order written here and rounded to single only where a frame field is stored.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/path_colours.h"
#include "dialog/path_controls.h"
#include "dialog/path_model.h"
#include "dialog/plan_canvas.h"
#include "dialog/ui_prompts.h"
#include "flight/bspline.h"
#include "flight/speeds.h"
#include "grid/plan_mapping.h"
#include "util/rounding.h"

// Out-of-range and NaN values from a loaded script become infinities and NaN in the stored singles,
// which the generate command then finds and refuses.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

namespace {

// Generated curves go out of any sensible view long before this; keeping pixel coordinates within
// it leaves the rasteriser room to subtract two of them without overflow.
constexpr double PixelLimit = 1 << 30;

// A plan-view coordinate rounded to its nearest pixel (halves to even) and held within PixelLimit.
// False for NaN, which names no pixel.
bool RoundedPixel(double value, int& pixel)
{
    const double rounded = RoundHalfEven(value);
    if (std::isnan(rounded)) return false;
    pixel = static_cast<int>(std::clamp(rounded, -PixelLimit, PixelLimit));
    return true;
}

void DrawCurveLine(TPlanCanvas& canvas, double x0, double z0, double x1, double z1)
{
    int px0, pz0, px1, pz1;
    if (RoundedPixel(x0, px0) && RoundedPixel(z0, pz0) && RoundedPixel(x1, px1) && RoundedPixel(z1, pz1))
        canvas.DrawLine(px0, pz0, px1, pz1);
}

// The first frame of frames[0..count) that holds a value that is not finite, and the field's name.
std::optional<std::pair<int, const char*>> FirstFrameNotFinite(const TScriptFrame* frames, int count)
{
    static constexpr std::pair<float TScriptFrame::*, const char*> Fields[] = {
        {&TScriptFrame::CameraX, "camera X"},      {&TScriptFrame::CameraY, "camera height"},
        {&TScriptFrame::CameraZ, "camera Z"},      {&TScriptFrame::TargetX, "target X"},
        {&TScriptFrame::TargetY, "target height"}, {&TScriptFrame::TargetZ, "target Z"}};
    for (int m = 0; m < count; ++m)
        for (const auto& [field, name] : Fields)
            if (!std::isfinite(frames[m].*field)) return std::pair{m, name};
    return std::nullopt;
}

constexpr int OutPanoramaFrames = 122;   // a full turn of 120 steps, and two more
constexpr double PanoramaRadius = 50.0;  // world units for the target, pixels for the plan-view circle

}  // namespace

void TPathModel::GeneratePath()
{
    // The plan view first loses the curves of the last generation.
    FControls.RepaintDialog();
    // What the buffer held, to be put back should the frames be refused.
    std::vector<TScriptFrame> before;
    if (FFrames) before.assign(FFrames.get(), FFrames.get() + FrameCapacity);
    switch (FPathState.PathType()) {
    case ptFlight: GenerateFlight(); break;
    case ptOutPanorama: GenerateOutPanorama(); break;
    case ptInPanorama: GenerateInPanorama(); break;
    default: break;  // an unknown type from a script generates nothing
    }
    // A path whose points lie so far out that their world positions pass a single's range (a loaded
    // script may hold such points) gives frames that no player can read: they are not kept, and the
    // buffer holds what it held before, which a save after Reset then writes.
    const int count = FFrames ? std::clamp(FLastFrame + 1, 0, FrameCapacity) : 0;
    if (const auto bad = FirstFrameNotFinite(FFrames.get(), count)) {
        std::copy(before.begin(), before.end(), FFrames.get());
        FLastFrame = -1;
        FPrompts.ShowDetailedMessage("Invalid Path",
                                     "Reason: frame " + std::to_string(bad->first) + " would hold a " + bad->second +
                                         " that is not a finite number",
                                     TMessageIcon::Error);
    }
    FControls.SetSaveEnabled(true);
}

void TPathModel::GenerateFlight()
{
    FLastFrame = 0;
    FStepsPerSpan = GetStepsPerSpan();
    // The lists hold 32 points; the count is kept within them even if something upset it.
    const auto N = static_cast<uint16_t>(std::clamp(FPathState.PointCount(), 0, MaxPathPoints));
    const auto s = static_cast<uint16_t>(FStepsPerSpan);
    SplinePlanPass(N, &FPathState.ControlPoints()[1], s, false);
    SplinePlanPass(N, &FPathState.ViewPoints()[1], s, true);
    SplineHeightPass(N, &FPathState.ControlPoints()[1], s, false);
    SplineHeightPass(N, &FPathState.ViewPoints()[1], s, true);
    --FLastFrame;
}

int TPathModel::GetStepsPerSpan() const
{
    return ::StepsPerSpan(FControls.SpeedText());
}

double TPathModel::BSplineValue(double t, float p0, float p1, float p2, float p3)
{
    return ::BSplineValue(t, p0, p1, p2, p3);
}

// Span k takes points k..k+3 and is evaluated at t0 = 0, t1, ..., ts, each t the running sum of
// 1.0/s; sample j of the span joins the value at t(j-1) to the one at tj. The camera frame takes the
// earlier end, the target's X and Z the later one.
void TPathModel::SplinePlanPass(uint16_t N, const TPathPoint* points, uint16_t s, bool viewList)
{
    FCanvas.SetPen(viewList ? TargetPathColour : CameraPathColour, 2);
    if (N < 4) {
        FCanvas.SetPenWidth(1);
        return;
    }
    const double step = 1.0 / s;
    int sample = 0;
    for (int k = 0; k + 3 < N; ++k) {
        const TPathPoint* span = points + k;
        double t = 0.0;
        double px = SpanValue(span, &TPathPoint::X, t);
        double pz = SpanValue(span, &TPathPoint::Z, t);
        t += step;
        for (int j = 1; j <= s; ++j, ++sample) {
            const double cx = SpanValue(span, &TPathPoint::X, t);
            const double cz = SpanValue(span, &TPathPoint::Z, t);
            // The curve is drawn whole, also past the last frame the buffer holds.
            DrawCurveLine(FCanvas, cx, cz, px, pz);
            if (!viewList) {
                // The view pass overwrites every target field of this frame, so no offset is needed.
                StoreFrame(0.0, 0.0, px, pz);
            } else if (sample <= LastFrameIndex && FFrames) {
                const TWorldXZ w = FTerrain.PlanToWorld(cx, cz);
                FFrames[sample].TargetX = static_cast<float>(w.X);
                FFrames[sample].TargetZ = static_cast<float>(w.Z);
            }
            px = cx;
            pz = cz;
            t += step;
        }
    }
    FCanvas.SetPenWidth(1);
}

// Heights of both lists belong to the camera's parameters t0..t(s-1); only the camera's are raised
// to the MinHeight value.
void TPathModel::SplineHeightPass(uint16_t N, const TPathPoint* points, uint16_t s, bool viewList)
{
    if (N < 4 || !FFrames) return;
    const double step = 1.0 / s;
    int sample = 0;
    for (int k = 0; k + 3 < N; ++k) {
        const TPathPoint* span = points + k;
        double t = 0.0;
        for (int j = 1; j <= s; ++j, ++sample) {
            double h = SpanValue(span, &TPathPoint::Y, t);
            // LastFrame is the number of frames that the camera plan pass stored.
            if (sample >= FLastFrame) return;
            if (!viewList) {
                const int minHeight = FControls.MinHeightValue();
                if (minHeight > h) h = minHeight;
                FFrames[sample].CameraY = static_cast<float>(h);
            } else {
                FFrames[sample].TargetY = static_cast<float>(h);
            }
            t += step;
        }
    }
}

void TPathModel::StoreFrame(double offsetX, double offsetZ, double X, double Z)
{
    if (FLastFrame > LastFrameIndex || FLastFrame < 0 || !FFrames) return;
    const TWorldXZ w = FTerrain.PlanToWorld(X, Z);
    TScriptFrame& frame = FFrames[FLastFrame];
    frame.CameraX = static_cast<float>(w.X);
    frame.CameraY = -1.0f;
    frame.CameraZ = static_cast<float>(w.Z);
    frame.TargetX = static_cast<float>(w.X + offsetX);
    frame.TargetY = -1.0f;
    frame.TargetZ = static_cast<float>(w.Z + offsetZ);
    ++FLastFrame;
}

// The camera stands above the first point and turns on the spot, 3 degrees a frame; the target
// circles it at 50 world units, starting on its positive Z side.
void TPathModel::GenerateOutPanorama()
{
    FLastFrame = 0;
    const double x = FPathState.ControlPoints()[1].X;
    const double z = FPathState.ControlPoints()[1].Z;
    for (int i = 0; i < OutPanoramaFrames; ++i) {
        const double a = (i * 2 * std::numbers::pi) / 120;
        StoreFrame(PanoramaRadius * std::sin(a), PanoramaRadius * std::cos(a), x, z);
    }
    const int count = std::clamp(FPathState.PointCount(), 0, MaxPathPoints);
    for (int i = 1; i <= count; ++i) SetPointHeights(i);
    // LastFrame names the last panorama frame before the camera heights are set, so that they reach
    // exactly frames 0..121 and the frame after them keeps what an earlier generation left there.
    --FLastFrame;
    SetPanoramaCameraHeight();

    FCanvas.SetPen(PanoramaColour, 2);
    int x0, z0, x1, z1;
    if (RoundedPixel(x + PanoramaRadius, x0) && RoundedPixel(z + PanoramaRadius, z0) &&
        RoundedPixel(x - PanoramaRadius, x1) && RoundedPixel(z - PanoramaRadius, z1))
        FCanvas.DrawEllipse(x0, z0, x1, z1);
    FCanvas.SetPenWidth(1);
}

void TPathModel::GenerateInPanorama()
{
    // This type has no frames of its own: Generate only repaints and enables Save.
}
