// Flight generation: frames per span, the B-spline samples stored as frames, the curves drawn on
// the plan view, and the generate command.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "dialog/path_colours.h"
#include "dialog/path_model_fixture.h"

namespace {

using Figure = RecordingCanvas::Figure;

// --- a reference written from the formulas, frame by frame ---

// The B-spline of the four control values, with t^2 = t*t, t^3 = t^2*t and the sum times 1/6.
double Spline(double t, double p0, double p1, double p2, double p3)
{
    const double tt = t * t;
    const double ttt = tt * t;
    return ((-p0 + 3 * p1 - 3 * p2 + p3) * ttt + (3 * p0 - 6 * p1 + 3 * p2) * tt + (-3 * p0 + 3 * p2) * t +
            (p0 + 4 * p1 + p2)) *
           (1.0 / 6);
}

// t_j of a span: j additions of 1.0/s to 0.
double ParamAt(int j, int s)
{
    double t = 0.0;
    for (int n = 0; n < j; ++n) t += 1.0 / s;
    return t;
}

struct Curve {
    std::vector<TPathPoint> P;
    double X(int span, double t) const { return Spline(t, P[span].X, P[span + 1].X, P[span + 2].X, P[span + 3].X); }
    double Y(int span, double t) const { return Spline(t, P[span].Y, P[span + 1].Y, P[span + 2].Y, P[span + 3].Y); }
    double Z(int span, double t) const { return Spline(t, P[span].Z, P[span + 1].Z, P[span + 2].Z, P[span + 3].Z); }
};

// Frame m lies in span m div s at step j = m mod s: camera at tj, target X and Z at t(j+1), both
// heights at tj, the camera's raised to MinHeight.
TScriptFrame ReferenceFrame(const Curve& camera, const Curve& view, int s, int minHeight, int m)
{
    const int span = m / s, j = m % s;
    const double tj = ParamAt(j, s), tNext = ParamAt(j + 1, s);
    const double cameraY = std::max(static_cast<double>(minHeight), camera.Y(span, tj));
    return {static_cast<float>(PathModelFixture::WorldX(camera.X(span, tj))),
            static_cast<float>(cameraY),
            static_cast<float>(PathModelFixture::WorldZ(camera.Z(span, tj))),
            static_cast<float>(PathModelFixture::WorldX(view.X(span, tNext))),
            static_cast<float>(view.Y(span, tj)),
            static_cast<float>(PathModelFixture::WorldZ(view.Z(span, tNext)))};
}

// The lines of one curve: sample j of each span runs from the value at tj back to the one at t(j-1).
std::vector<Figure> ReferenceLines(const Curve& c, int s, TRgb colour)
{
    std::vector<Figure> lines;
    for (int span = 0; span + 3 < static_cast<int>(c.P.size()); ++span)
        for (int j = 1; j <= s; ++j) {
            const double t0 = ParamAt(j - 1, s), t1 = ParamAt(j, s);
            auto px = [](double v) { return static_cast<int>(std::nearbyint(v)); };
            lines.push_back(
                {Figure::Line, px(c.X(span, t1)), px(c.Z(span, t1)), px(c.X(span, t0)), px(c.Z(span, t0)), colour, 2});
        }
    return lines;
}

// Points spread over the 320 x 160 plan view, some with fractions as a loaded script may bring.
std::vector<TPathPoint> CameraPoints(int n)
{
    std::vector<TPathPoint> p;
    for (int i = 1; i <= n; ++i)
        p.push_back({static_cast<float>(20 + (i * 37) % 280), 300.25f + (i * 71) % 400,
                     static_cast<float>(10 + (i * 53) % 140)});
    return p;
}

std::vector<TPathPoint> ViewPoints(int n)
{
    std::vector<TPathPoint> p;
    for (int i = 1; i <= n; ++i) p.push_back({5.5f + (i * 29) % 300, 280.0f + (i * 43) % 450, 0.75f + (i * 17) % 150});
    return p;
}

void ExpectSameFrames(const TScriptFrame& got, const TScriptFrame& want, int m)
{
    EXPECT_EQ(got.CameraX, want.CameraX) << "frame " << m;
    EXPECT_EQ(got.CameraY, want.CameraY) << "frame " << m;
    EXPECT_EQ(got.CameraZ, want.CameraZ) << "frame " << m;
    EXPECT_EQ(got.TargetX, want.TargetX) << "frame " << m;
    EXPECT_EQ(got.TargetY, want.TargetY) << "frame " << m;
    EXPECT_EQ(got.TargetZ, want.TargetZ) << "frame " << m;
}

void ExpectSameLines(const std::vector<Figure>& got, const std::vector<Figure>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t n = 0; n < got.size(); ++n) {
        const Figure& g = got[n];
        const Figure& w = want[n];
        ASSERT_TRUE(g.X0 == w.X0 && g.Y0 == w.Y0 && g.X1 == w.X1 && g.Y1 == w.Y1)
            << "line " << n << ": (" << g.X0 << "," << g.Y0 << ")-(" << g.X1 << "," << g.Y1 << ") instead of (" << w.X0
            << "," << w.Y0 << ")-(" << w.X1 << "," << w.Y1 << ")";
        ASSERT_TRUE(g.Colour == w.Colour) << "line " << n;
        ASSERT_EQ(g.Width, 2) << "line " << n;
    }
}

TEST(Generation, FramesPerSpanBySpeedText)
{
    const struct {
        const char* Speed;
        int Steps;
    } cases[] = {{"Very Fast", 10}, {"Fast", 20},  {"Moderate", 30}, {"Slow", 40}, {"Very Slow", 50}, {"fast", 50},
                 {"very fast", 50}, {"Fast ", 50}, {" Slow", 50},    {"", 50},     {"Faster", 50},    {"12", 50}};
    for (const auto& c : cases) {
        PathModelFixture f;
        f.Controls.Speed = c.Speed;
        EXPECT_EQ(f.Model.GetStepsPerSpan(), c.Steps) << '"' << c.Speed << '"';
    }
}

TEST(Generation, BSplineValueByHand)
{
    // Control values 6, 12, 18, 30: the cubic's coefficients are 6, 0, 36 and 72 before the 1/6.
    EXPECT_NEAR(TPathModel::BSplineValue(0.0, 6, 12, 18, 30), 12.0, 1e-12);
    EXPECT_NEAR(TPathModel::BSplineValue(1.0, 6, 12, 18, 30), 19.0, 1e-12);
    EXPECT_NEAR(TPathModel::BSplineValue(0.5, 6, 12, 18, 30), 15.125, 1e-12);
    // The end of one span is the start of the next.
    EXPECT_NEAR(TPathModel::BSplineValue(1.0, 6, 12, 18, 30), TPathModel::BSplineValue(0.0, 12, 18, 30, 7), 1e-12);
}

struct FlightCase {
    const char* What;
    int Points;
    const char* Speed;
    int MinHeight;
    int Steps;
    int Frames;  // F: frames 0..F-1 are stored
};

const FlightCase FlightCases[] = {
    {"4 points, Very Fast", 4, "Very Fast", 0, 10, 10},
    {"5 points, Moderate", 5, "Moderate", 0, 30, 60},
    {"18 points, Very Slow: 750 samples, 721 frames", 18, "Very Slow", 0, 50, 721},
    {"17 points, an unknown speed text", 17, "fast", 0, 50, 700},
    {"27 points, Moderate: exactly 720", 27, "Moderate", 0, 30, 720},
    {"28 points, Slow: past the buffer", 28, "Slow", 0, 40, 721},
    {"32 points, Very Fast", 32, "Very Fast", 0, 10, 290},
    {"8 points, Fast, camera raised to MinHeight", 8, "Fast", 520, 20, 100},
};

TEST(Generation, FlightFramesAndCurves)
{
    for (const FlightCase& c : FlightCases) {
        SCOPED_TRACE(c.What);
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        const Curve camera{CameraPoints(c.Points)}, view{ViewPoints(c.Points)};
        f.SetPoints(camera.P, view.P);
        f.Controls.Speed = c.Speed;
        f.Controls.MinHeight = c.MinHeight;
        const std::vector<TScriptFrame> before = f.FillFramesByAFlight();

        f.Model.GeneratePath();

        EXPECT_EQ(f.Model.LastFrame(), c.Frames - 1);
        for (int m = 0; m < c.Frames; ++m)
            ExpectSameFrames(f.Model.Frames()[m], ReferenceFrame(camera, view, c.Steps, c.MinHeight, m), m);
        for (int m = c.Frames; m < FrameCapacity; ++m) ASSERT_TRUE(SameFrame(f.Model.Frames()[m], before[m])) << m;

        // Both curves whole, the camera's first and the target's on top of it.
        std::vector<Figure> want = ReferenceLines(camera, c.Steps, CameraPathColour);
        const std::vector<Figure> target = ReferenceLines(view, c.Steps, TargetPathColour);
        want.insert(want.end(), target.begin(), target.end());
        EXPECT_EQ(want.size(), 2u * (c.Points - 3) * c.Steps);
        ExpectSameLines(f.Canvas.Figures, want);
        EXPECT_EQ(f.Canvas.Width, 1);
        EXPECT_TRUE(f.Controls.Save);
        EXPECT_EQ(f.Controls.Repaints, 1);
    }
}

TEST(Generation, MinHeightRaisesTheCameraOnly)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    // Camera heights 300 and 700 in turn, the view's equal to the camera's.
    std::vector<TPathPoint> points;
    for (int i = 0; i < 6; ++i) points.push_back({40.0f + 40 * i, i % 2 ? 700.0f : 300.0f, 80.0f});
    f.SetPoints(points, points);
    f.Controls.Speed = "Very Fast";
    f.Controls.MinHeight = 500;
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 29);
    int raised = 0, kept = 0;
    for (int m = 0; m <= 29; ++m) {
        const TScriptFrame& fr = f.Model.Frames()[m];
        if (fr.TargetY < 500.0f) {
            EXPECT_EQ(fr.CameraY, 500.0f) << m;
            ++raised;
        } else {
            EXPECT_EQ(fr.CameraY, fr.TargetY) << m;
            ++kept;
        }
    }
    // The curve swings between about 433 and 567, so both sides occur.
    EXPECT_GT(raised, 0);
    EXPECT_GT(kept, 0);
}

TEST(Generation, FourPointsVeryFastByHand)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    const std::vector<TPathPoint> points = {{30, 400, 20}, {60, 400, 50}, {90, 400, 110}, {200, 400, 150}};
    f.SetPoints(points, points);
    f.Controls.Speed = "Very Fast";
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 9);
    // (P1 + 4 P2 + P3) / 6 = (60, 55) px = world (-500 + 60 * 6.25, 200 + 55 * 6.25).
    EXPECT_NEAR(f.Model.Frames()[0].CameraX, -125.0, 1e-3);
    EXPECT_NEAR(f.Model.Frames()[0].CameraZ, 543.75, 1e-3);
    // The last target is the curve's end (P2 + 4 P3 + P4) / 6 = (620/6, 640/6) px.
    EXPECT_NEAR(f.Model.Frames()[9].TargetX, -500 + 620.0 / 6 * 6.25, 1e-3);
    EXPECT_NEAR(f.Model.Frames()[9].TargetZ, 200 + 640.0 / 6 * 6.25, 1e-3);
    for (int m = 0; m <= 9; ++m) {
        EXPECT_NEAR(f.Model.Frames()[m].CameraY, 400.0, 1e-3);
        EXPECT_NEAR(f.Model.Frames()[m].TargetY, 400.0, 1e-3);
    }
    // The first camera line runs from the sample at t1 back to (60, 55).
    ASSERT_FALSE(f.Canvas.Figures.empty());
    EXPECT_EQ(f.Canvas.Figures[0].X1, 60);
    EXPECT_EQ(f.Canvas.Figures[0].Y1, 55);
}

TEST(Generation, TargetIsOneStepAheadOfTheCameraOnEqualLists)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    const std::vector<TPathPoint> points = CameraPoints(7);
    f.SetPoints(points, points);
    f.Controls.Speed = "Fast";
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 79);
    for (int m = 0; m < 79; ++m) {
        // Across span ends too: ts of one span is t0 of the next.
        EXPECT_NEAR(f.Model.Frames()[m].TargetX, f.Model.Frames()[m + 1].CameraX, 1e-3) << m;
        EXPECT_NEAR(f.Model.Frames()[m].TargetZ, f.Model.Frames()[m + 1].CameraZ, 1e-3) << m;
        EXPECT_EQ(f.Model.Frames()[m].TargetY, f.Model.Frames()[m].CameraY) << m;
    }
    const TPathPoint &a = points[4], &b = points[5], &c = points[6];
    EXPECT_NEAR(f.Model.Frames()[79].TargetX, PathModelFixture::WorldX((a.X + 4.0 * b.X + c.X) / 6), 1e-3);
    EXPECT_NEAR(f.Model.Frames()[79].TargetZ, PathModelFixture::WorldZ((a.Z + 4.0 * b.Z + c.Z) / 6), 1e-3);
}

TEST(Generation, ParameterIsARunningSum)
{
    // Ten additions of 0.1 give 0.9999999999999999, not 1: at 1 the last target would lie exactly on
    // world X 0, (307 + 4 * 16 + 109) / 6 = 80 px, but the running sum leaves it 1.7e-13 beside it.
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    const std::vector<TPathPoint> points = {{92, 400, 77}, {307, 400, 49}, {16, 400, 36}, {109, 400, 84}};
    f.SetPoints(points, points);
    f.Controls.Speed = "Very Fast";
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 9);
    EXPECT_NE(ParamAt(10, 10), 1.0);
    EXPECT_EQ(f.Model.Frames()[9].TargetX,
              static_cast<float>(PathModelFixture::WorldX(Spline(ParamAt(10, 10), 92, 307, 16, 109))));
    EXPECT_NE(f.Model.Frames()[9].TargetX, 0.0f);
}

TEST(Generation, FourEqualPointsOnHalfPixels)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    const std::vector<TPathPoint> points(4, TPathPoint{10.5f, 200.0f, 11.5f});
    f.SetPoints(points, points);
    f.Controls.Speed = "Very Fast";
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 9);
    for (int m = 0; m <= 9; ++m) {
        EXPECT_TRUE(SameFrame(f.Model.Frames()[m], f.Model.Frames()[0])) << m;
        EXPECT_NEAR(f.Model.Frames()[m].CameraX, -500 + 10.5 * 6.25, 1e-3);
    }
    // 10.5 and 11.5 go to their even neighbours.
    ASSERT_EQ(f.Canvas.Figures.size(), 20u);
    for (const Figure& line : f.Canvas.Figures) {
        EXPECT_EQ(line.X0, 10);
        EXPECT_EQ(line.Y0, 12);
        EXPECT_EQ(line.X1, 10);
        EXPECT_EQ(line.Y1, 12);
    }
}

TEST(Generation, TooFewPointsStoreAndDrawNothing)
{
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        f.SetPoints(CameraPoints(n), ViewPoints(n));
        const std::vector<TScriptFrame> before = f.FillFramesByAFlight();
        f.Model.GeneratePath();
        EXPECT_EQ(f.Model.LastFrame(), -1);
        EXPECT_TRUE(f.Canvas.Figures.empty());
        EXPECT_EQ(f.Canvas.Width, 1);
        EXPECT_TRUE(f.Controls.Save);
        for (int m = 0; m < FrameCapacity; ++m) ASSERT_TRUE(SameFrame(f.Model.Frames()[m], before[m])) << m;
    }
}

TEST(Generation, ShorterGenerationLeavesLaterFramesAlone)
{
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    f.SetPoints(CameraPoints(5), ViewPoints(5));
    f.Controls.Speed = "Moderate";
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 59);
    const std::vector<TScriptFrame> first = f.Frames();

    f.SetPoints(CameraPoints(4), ViewPoints(4));  // the first four of the five
    f.Model.GeneratePath();
    ASSERT_EQ(f.Model.LastFrame(), 29);
    for (int m = 30; m < FrameCapacity; ++m) ASSERT_TRUE(SameFrame(f.Model.Frames()[m], first[m])) << m;

    f.SetPoints(CameraPoints(3), ViewPoints(3));
    f.Model.GeneratePath();
    EXPECT_EQ(f.Model.LastFrame(), -1);
    // The 30 frames of the 4-point generation are the first 30 of the 5-point one (the same spans).
    for (int m = 0; m < FrameCapacity; ++m) ASSERT_TRUE(SameFrame(f.Model.Frames()[m], first[m])) << m;
}

TEST(Generation, GeneratePathRepaintsFirstAndEnablesSaveForAnyType)
{
    for (int32_t type : {int32_t{ptFlight}, 3, -1, 99}) {
        SCOPED_TRACE(type);
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        f.SetPath(type, CameraPoints(6), ViewPoints(6));
        const std::vector<TScriptFrame> before = f.FillFramesByAFlight();
        const int32_t lastBefore = f.Model.LastFrame();
        size_t figuresAtRepaint = 99;
        bool saveAtRepaint = true;
        f.Controls.OnRepaint = [&] {
            figuresAtRepaint = f.Canvas.Figures.size();
            saveAtRepaint = f.Controls.Save;
        };
        f.Model.GeneratePath();
        EXPECT_EQ(f.Controls.Repaints, 1);
        EXPECT_EQ(figuresAtRepaint, 0u);
        EXPECT_FALSE(saveAtRepaint);
        EXPECT_TRUE(f.Controls.Save);
        if (type == ptFlight) {
            EXPECT_EQ(f.Model.LastFrame(), 3 * 30 - 1);
            EXPECT_FALSE(f.Canvas.Figures.empty());
        } else {
            // A type no generator knows changes nothing.
            EXPECT_EQ(f.Model.LastFrame(), lastBefore);
            EXPECT_TRUE(f.Canvas.Figures.empty());
            for (int m = 0; m < FrameCapacity; ++m) ASSERT_TRUE(SameFrame(f.Model.Frames()[m], before[m])) << m;
        }
    }
}

TEST(Generation, PointsThatNameNoPixelAreNotDrawn)
{
    // A loaded script may hold any number: the plan view draws what names a pixel (the frames such
    // points give are refused, below).
    PathModelFixture f;
    ASSERT_TRUE(f.Model.FormCreate());
    std::vector<TPathPoint> points = CameraPoints(5);
    points[0].X = std::numeric_limits<float>::quiet_NaN();  // the first span only
    points[4].Z = 3e38f;                                    // the second span only
    f.SetPoints(points, points);
    f.Controls.Speed = "Very Fast";
    f.Model.GeneratePath();
    // The second span of each curve, its far-off rows held to a range any rasteriser can subtract in.
    ASSERT_EQ(f.Canvas.Figures.size(), 20u);
    int farOff = 0;
    for (const Figure& line : f.Canvas.Figures) {
        for (int v : {line.X0, line.Y0, line.X1, line.Y1}) {
            EXPECT_LE(v, 1 << 30);
            EXPECT_GE(v, -(1 << 30));
        }
        farOff += line.Y0 == (1 << 30);
    }
    EXPECT_GT(farOff, 0);
    EXPECT_EQ(f.Canvas.Width, 1);
}

// Points of a loaded script so far out that a frame's world position passes a single's range (or is
// no number): Generate keeps no frame, says "Invalid Path" with the frame and the field, leaves the
// frame buffer as the generation before left it (so Reset and a save write that frame 0, never the
// refused one's), and a save then writes the path without frames. Points far out but within the
// range generate as ever.
TEST(Generation, FramesThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* Name;
        int32_t PathType;
        int Point;  // the pair changed, 0-based
        bool View;  // in the view list rather than the camera's
        float TPathPoint::*Field;
        float Value;
        std::string Detail;  // empty: generated as ever
    };
    const Case cases[] = {
        {"camera X near the single's limit", ptFlight, 0, false, &TPathPoint::X, 3.4e38f,
         "Reason: frame 0 would hold a camera X that is not a finite number"},
        {"camera Z far below", ptFlight, 2, false, &TPathPoint::Z, -3.4e38f,
         "Reason: frame 0 would hold a camera Z that is not a finite number"},
        {"a target only, in the second span", ptFlight, 4, true, &TPathPoint::X, 3.4e38f,
         "Reason: frame 19 would hold a target X that is not a finite number"},
        {"no number", ptFlight, 1, false, &TPathPoint::Z, nan,
         "Reason: frame 0 would hold a camera Z that is not a finite number"},
        {"a panorama about such a point", ptOutPanorama, 0, false, &TPathPoint::X, 3.4e38f,
         "Reason: frame 0 would hold a camera X that is not a finite number"},
        {"far out, within the range", ptFlight, 0, false, &TPathPoint::X, 1e35f, ""},
        {"a panorama far out, within the range", ptOutPanorama, 0, false, &TPathPoint::Z, -1e35f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PathModelFixture f;
        ASSERT_TRUE(f.Model.FormCreate());
        std::vector<TPathPoint> camera = CameraPoints(6), view = ViewPoints(6);
        (c.View ? view : camera)[static_cast<size_t>(c.Point)].*c.Field = c.Value;
        // A generation of another path first, whose frames the refused one must leave as they were.
        f.Controls.Speed = "Slow";
        f.SetPath(ptFlight, CameraPoints(5), ViewPoints(5));
        f.Model.GeneratePath();
        const std::vector<TScriptFrame> earlier(f.Model.Frames(), f.Model.Frames() + FrameCapacity);
        f.SetPath(c.PathType, camera, view);
        f.Controls.Speed = "Very Fast";
        f.Model.GeneratePath();
        EXPECT_TRUE(f.Controls.Save);
        if (c.Detail.empty()) {
            EXPECT_TRUE(f.Prompts.Messages.empty());
            EXPECT_EQ(f.Model.LastFrame(), c.PathType == ptFlight ? 29 : 121);
            for (int m = 0; m <= f.Model.LastFrame(); ++m)
                ASSERT_TRUE(std::isfinite(f.Model.Frames()[m].CameraX) && std::isfinite(f.Model.Frames()[m].CameraZ))
                    << m;
            continue;
        }
        EXPECT_EQ(f.Model.LastFrame(), -1);
        ASSERT_EQ(f.Prompts.Messages.size(), 1u);
        EXPECT_EQ(f.Prompts.Messages[0].Text, "Invalid Path");
        EXPECT_EQ(f.Prompts.Messages[0].Icon, TMessageIcon::Error);
        EXPECT_EQ(f.Prompts.Messages[0].Detail, c.Detail);
        EXPECT_EQ(std::memcmp(f.Model.Frames(), earlier.data(), sizeof(TScriptFrame) * FrameCapacity), 0)
            << "the refused generation left the frame buffer as it was";
        f.Model.ResetPathClick();
        EXPECT_EQ(f.Model.LastFrame(), 0);
        EXPECT_EQ(std::memcmp(&f.Model.Frames()[0], &earlier[0], sizeof(TScriptFrame)), 0) << "Save writes this";

        // The same path, its far-off point brought back, generates its frames again without a word.
        f.SetPath(c.PathType, CameraPoints(6), ViewPoints(6));
        f.Model.GeneratePath();
        EXPECT_EQ(f.Prompts.Messages.size(), 1u);
        EXPECT_EQ(f.Model.LastFrame(), c.PathType == ptFlight ? 29 : 121);
    }
}

}  // namespace
