#include "flight/retime.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "flight/clearance.h"
#include "flight/frame_export.h"
#include "flight/script_codec.h"
#include "flight/script_timing.h"
#include "flight_fixture.h"
#include "support/flight_measures.h"

namespace {

std::vector<TScriptFrame> GeneratedFrames(const TPathModel& model)
{
    return std::vector<TScriptFrame>(model.Frames(), model.Frames() + model.LastFrame() + 1);
}

// The largest deviation of a step from the mean step, as a share of the mean.
double StepSpread(const std::vector<TScriptFrame>& frames)
{
    const TFlightCheck check = CheckFlight(frames, TGround(TGridView{}));
    return std::max(check.LargestStep - check.MeanStep, check.MeanStep - check.SmallestStep) / check.MeanStep;
}

std::vector<TPathPoint> Lowered(std::vector<TPathPoint> points, float by)
{
    for (TPathPoint& p : points) p.Y -= by;
    return points;
}

double HeadingOf(const TScriptFrame& f)
{
    return std::atan2(double(f.TargetX) - f.CameraX, -(double(f.TargetZ) - f.CameraZ)) * 180 / std::numbers::pi;
}

double TurnBetween(double from, double to)
{
    return std::abs(std::remainder(to - from, 360.0));
}

double MedianPitch(const std::vector<TScriptFrame>& frames)
{
    std::vector<double> pitches;
    for (const TScriptFrame& f : frames) pitches.push_back(PitchOf(f));
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

// "[Path Parameters]" and its lines, up to the next section.
std::string ParametersOf(const std::string& bytes)
{
    const size_t start = bytes.find("[Path Parameters]");
    return bytes.substr(start, bytes.find("\n[", start) - start);
}

struct TRetimeTest : ::testing::Test, TFlightFixture {
    std::unique_ptr<ModelHarness<RecordingCanvas>> Made = NewModel();

    // Generates the flight of the points in the dialog's model and saves it; returns the script's bytes.
    std::string MakeScript(const std::vector<TPathPoint>& camera, const std::vector<TPathPoint>& view,
                           const std::string& speed, int minHeight)
    {
        Made->SetPoints(camera, view);
        Made->Controls.Speed = speed;
        Made->Controls.MinHeight = minHeight;
        Made->Model.GeneratePath();
        Made->Model.SaveScript(File("made.srp"));
        return ReadBytes(File("made.srp"));
    }

    static TScriptPath PathOf(const std::string& bytes)
    {
        const TScriptRead read = ReadScript(bytes);
        EXPECT_TRUE(read.Path) << read.Error.Entry << ": " << read.Error.Message;
        return read.Path.value_or(TScriptPath{});
    }
};

// A flight clicked as in the walk-through, across the river and towards the ridges, the camera 500
// above the ground.
const std::vector<TPathPoint> ClickedCamera = {{30, 1005, 230}, {60, 859, 170},  {110, 1249, 125}, {170, 1982, 95},
                                               {230, 1223, 85}, {280, 1269, 60}, {300, 1311, 25}};

// Four points close together, a long stretch, and four close together again.
const std::vector<TPathPoint> BunchedCamera = {{20, 900, 20},   {22, 905, 21},   {24, 910, 22},
                                               {26, 915, 23},   {120, 1100, 90}, {280, 1000, 200},
                                               {284, 990, 203}, {288, 980, 206}, {292, 970, 209}};
const std::vector<TPathPoint> BunchedView = {{30, 700, 20},   {32, 700, 25},   {34, 700, 30},
                                             {36, 700, 35},   {130, 700, 95},  {290, 700, 210},
                                             {294, 700, 212}, {298, 700, 214}, {300, 700, 216}};

TEST_F(TRetimeTest, BunchedPointsGiveEvenSteps)
{
    const TScriptPath path = PathOf(MakeScript(BunchedCamera, BunchedView, "Fast", 0));
    const std::vector<TScriptFrame> generated = GeneratedFrames(Made->Model);
    ASSERT_EQ(generated.size(), 120u);
    EXPECT_GT(StepSpread(generated), 0.5) << "the generated flight bunches its frames";

    for (const int frames : {120, 300, 721, 17}) {
        const std::vector<TScriptFrame> retimed = RetimeFlight(path, Mapping(), frames);
        ASSERT_EQ(retimed.size(), size_t(frames));
        EXPECT_LT(StepSpread(retimed), 0.01) << frames << " frames";
        // The same stretch of the curve: it starts where generation starts.
        EXPECT_EQ(retimed[0].CameraX, generated[0].CameraX);
        EXPECT_EQ(retimed[0].CameraZ, generated[0].CameraZ);
    }
}

TEST_F(TRetimeTest, TheRetimedScriptLoadsInTheDialogWithTheSamePoints)
{
    const std::string bytes = MakeScript(BunchedCamera, BunchedView, "Slow", 950);
    const TScriptPath path = PathOf(bytes);
    const std::string retimed = WriteScript(path, RetimeFlight(path, Mapping(), 200), bytes);
    EXPECT_EQ(ParametersOf(retimed), ParametersOf(bytes)) << "the same [Path Parameters], byte for byte";
    WriteBytes(File("retimed.srp"), retimed);

    const auto loaded = NewModel();
    loaded->Model.LoadScript(File("retimed.srp"));
    EXPECT_TRUE(loaded->Prompts.Messages.empty()) << loaded->Prompts.Messages[0].Text;
    ASSERT_EQ(loaded->Model.PointCount(), int(BunchedCamera.size()));
    for (int n = 1; n <= loaded->Model.PointCount(); ++n) {
        EXPECT_EQ(loaded->Model.ControlPoints()[n].X, BunchedCamera[n - 1].X) << n;
        EXPECT_EQ(loaded->Model.ControlPoints()[n].Y, BunchedCamera[n - 1].Y) << n;
        EXPECT_EQ(loaded->Model.ControlPoints()[n].Z, BunchedCamera[n - 1].Z) << n;
        EXPECT_EQ(loaded->Model.ViewPoints()[n].X, BunchedView[n - 1].X) << n;
        EXPECT_EQ(loaded->Model.ViewPoints()[n].Z, BunchedView[n - 1].Z) << n;
    }
    EXPECT_EQ(loaded->Controls.Speed, "Slow");
    EXPECT_EQ(loaded->Controls.MinHeight, 950);
    EXPECT_EQ(loaded->Controls.Height, 500);
    EXPECT_TRUE(loaded->Controls.Generate);
}

// Points evenly spaced on straight lines make B-splines that run at constant speed, so equal lengths
// are equal parameters: the retimed frames are generation's, camera and target paired alike.
TEST_F(TRetimeTest, AnEvenStraightFlightRetimesToTheGeneratedFrames)
{
    std::vector<TPathPoint> camera, view;
    for (int i = 0; i < 7; ++i) {
        camera.push_back({20.0f + 40 * i, 800.0f + 30 * i, 30.0f + 25 * i});
        view.push_back({60.0f + 35 * i, 600.0f - 20 * i, 20.0f + 30 * i});
    }
    const TScriptPath path = PathOf(MakeScript(camera, view, "Moderate", 0));
    const std::vector<TScriptFrame> generated = GeneratedFrames(Made->Model);
    const std::vector<TScriptFrame> retimed = RetimeFlight(path, Mapping(), int(generated.size()));
    ASSERT_EQ(retimed.size(), 120u);
    for (size_t m = 0; m < retimed.size(); ++m) {
        EXPECT_NEAR(retimed[m].CameraX, generated[m].CameraX, 2e-3) << m;
        EXPECT_NEAR(retimed[m].CameraY, generated[m].CameraY, 2e-3) << m;
        EXPECT_NEAR(retimed[m].CameraZ, generated[m].CameraZ, 2e-3) << m;
        EXPECT_NEAR(retimed[m].TargetX, generated[m].TargetX, 2e-3) << m;
        EXPECT_NEAR(retimed[m].TargetY, generated[m].TargetY, 2e-3) << m;
        EXPECT_NEAR(retimed[m].TargetZ, generated[m].TargetZ, 2e-3) << m;
    }
}

TEST_F(TRetimeTest, TheCameraKeepsMinHeightAndTheTargetIsNotRaised)
{
    const TScriptPath path = PathOf(MakeScript(BunchedCamera, BunchedView, "Fast", 950));
    const std::vector<TScriptFrame> retimed = RetimeFlight(path, Mapping(), 150);
    int raised = 0;
    for (const TScriptFrame& f : retimed) {
        EXPECT_GE(f.CameraY, 950.0f);
        raised += f.CameraY == 950.0f;
        EXPECT_EQ(f.TargetY, 700.0f);  // the view points' heights, below MinHeight
    }
    EXPECT_GT(raised, 10) << "the camera curve dips below MinHeight in the first span";

    TScriptPath high = path;
    high.MinHeight = 20000;  // the dialog holds at most 9999
    for (const TScriptFrame& f : RetimeFlight(high, Mapping(), 40)) EXPECT_EQ(f.CameraY, 9999.0f);
}

TEST_F(TRetimeTest, AFlightLongerThanTheBufferKeepsTheStretchItsFramesFly)
{
    std::vector<TPathPoint> camera, view;
    for (int i = 0; i < 18; ++i) {
        camera.push_back({20.0f + 16 * i + (i % 3) * 5, 900, 40.0f + 9 * i});
        view.push_back({22.0f + 16 * i, 800, 44.0f + 9 * i});
    }
    const TScriptPath path = PathOf(MakeScript(camera, view, "Very Slow", 0));
    const std::vector<TScriptFrame> generated = GeneratedFrames(Made->Model);
    ASSERT_EQ(generated.size(), 721u);
    const std::vector<TScriptFrame> retimed = RetimeFlight(path, Mapping(), 721);
    // The last camera stands about where generation's last camera stands, by sample 720 and not at
    // the curve's end, and looks as it looks.
    EXPECT_NEAR(retimed.back().CameraX, generated.back().CameraX, 2.0);
    EXPECT_NEAR(retimed.back().CameraZ, generated.back().CameraZ, 2.0);
    EXPECT_NEAR(HeadingOf(retimed.back()), HeadingOf(generated.back()), 0.5);
    EXPECT_LT(StepSpread(retimed), 0.01);

    // One frame: the camera at the start, looking as the dialog's first frame looks.
    const std::vector<TScriptFrame> one = RetimeFlight(path, Mapping(), 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].CameraX, generated[0].CameraX);
    EXPECT_EQ(one[0].TargetX, generated[0].TargetX);
    EXPECT_EQ(one[0].TargetZ, generated[0].TargetZ);
}

struct TTimedCase {
    const char* Name;
    double Speed;  // world units a second
    double Ease;   // seconds
    int Fps;
};

// Speeds that give a few hundred frames and far more than the dialog's 721 over the bunched curve of
// about 11 km on this 6400 x 4800 terrain.
const TTimedCase TimedCases[] = {
    {"100 a second at 30", 100, 0, 30},
    {"25 a second at 24, beyond the dialog's 721 frames", 25, 0, 24},
    {"400 a second at 60, eased over 2 seconds", 400, 2, 60},
    {"50 a second at 30, eased over 10 seconds", 50, 10, 30},
};

// Each step measured between the frames' cameras (a chord of the curve, short enough to be its arc to
// well within the tolerance) is the cruising speed's step wherever the flight cruises, however
// unevenly the points were clicked; in the eases it rises from and falls to nearly nothing.
TEST_F(TRetimeTest, ATimedFlightMovesAtItsSpeedAlongTheWholeCurve)
{
    const TScriptPath path = PathOf(MakeScript(BunchedCamera, BunchedView, "Fast", 950));
    const double length = CameraCurveLength(path, Mapping());
    const std::vector<TScriptFrame> generated = GeneratedFrames(Made->Model);
    for (const TTimedCase& c : TimedCases) {
        const TFlightTiming timing = TimeFlight(length, length / c.Speed + c.Ease, c.Ease, c.Fps);
        EXPECT_NEAR(timing.Profile.CruiseSpeed(), c.Speed, c.Speed * 0.5 / timing.FrameCount) << c.Name;
        const std::vector<TScriptFrame> frames = RetimeFlightTimed(path, Mapping(), timing);
        ASSERT_EQ(frames.size(), size_t(timing.FrameCount)) << c.Name;
        EXPECT_EQ(frames[0].CameraX, generated[0].CameraX) << c.Name;
        EXPECT_EQ(frames[0].CameraZ, generated[0].CameraZ) << c.Name;

        const std::vector<double> steps = CameraSteps(frames);
        const double cruiseStep = timing.Profile.CruiseSpeed() / c.Fps;
        const int easeFrames = static_cast<int>(std::ceil(c.Ease * c.Fps));
        double total = 0;
        for (size_t m = 0; m < steps.size(); ++m) {
            total += steps[m];
            const int frame = static_cast<int>(m) + 1;  // the step ends at this frame
            if (frame > easeFrames && frame < timing.FrameCount - easeFrames) {
                EXPECT_NEAR(steps[m], cruiseStep, 0.005 * cruiseStep) << c.Name << ", frame " << frame;
            } else {
                EXPECT_LE(steps[m], cruiseStep * 1.005) << c.Name << ", frame " << frame;
            }
            EXPECT_GE(double(frames[m].CameraY), 950.0) << c.Name << ": MinHeight";
        }
        // The flight runs to the curve's end: the steps and the last frame's step to its target make
        // up the curve (a chord of the bends shorter than the arc by a little).
        EXPECT_NEAR(total + cruiseStep * (c.Ease > 0 ? 0 : 1), length, 2e-3 * length) << c.Name;
        if (c.Ease > 0) {
            EXPECT_LT(steps.front(), 0.01 * cruiseStep) << c.Name << ": from rest";
            EXPECT_LT(steps.back(), 0.01 * cruiseStep) << c.Name << ": to rest";
        }
    }
}

// A timed and eased frame looks where the dialog's frame at its place looks, however slowly or fast
// the camera goes there: at rest in the eases it does not look at its own position, a fast camera
// does not look down at a target a few metres ahead, and the heading turns smoothly from the first
// frame to the last. Both view lists the dialog makes: on the camera's points (a level look) and
// lowered below them in the profile.
TEST_F(TRetimeTest, ATimedFrameLooksWhereTheDialogsFrameAtItsPlaceLooks)
{
    for (const float lowered : {0.0f, 100.0f}) {
        const TScriptPath path = PathOf(MakeScript(ClickedCamera, Lowered(ClickedCamera, lowered), "Slow", 0));
        const std::vector<TScriptFrame> generated = GeneratedFrames(Made->Model);
        const double length = CameraCurveLength(path, Mapping());
        for (const double speed : {25.0, 100.0, 400.0}) {
            const std::string name = "lowered " + std::to_string(int(lowered)) + ", " + std::to_string(int(speed));
            const std::vector<TScriptFrame> frames =
                RetimeFlightTimed(path, Mapping(), TimeFlight(length, length / speed + 3, 3, 30));
            EXPECT_NEAR(HeadingOf(frames[0]), HeadingOf(generated[0]), 0.01) << name;
            EXPECT_NEAR(PitchOf(frames[0]), PitchOf(generated[0]), 0.01) << name;
            double largestTurn = 0;
            for (size_t m = 1; m < frames.size(); ++m)
                largestTurn = std::max(largestTurn, TurnBetween(HeadingOf(frames[m - 1]), HeadingOf(frames[m])));
            EXPECT_LT(largestTurn, 1.0) << name;
            EXPECT_NEAR(MedianPitch(frames), MedianPitch(generated), 1.0) << name;
            // The first frame of the camera channels is level when the dialog's is.
            const std::vector<TChanPose> poses = ChanPoses({frames[0]}, TExportMap{}, TUpAxis::Y);
            if (lowered == 0) {
                EXPECT_NEAR(poses[0].RX, 0.0, 1e-3) << name;
            }
        }
    }
}

// At the curve's end an eased camera comes to rest and still looks a generated step ahead, along
// the last span's cubic past the end, as far ahead as the dialog's last frame looks: its look does
// not shrink to the camera's own position there.
TEST_F(TRetimeTest, TheLastFramesLookAStepPastTheCurvesEnd)
{
    const TScriptPath path = PathOf(MakeScript(BunchedCamera, BunchedCamera, "Moderate", 0));
    const std::vector<TScriptFrame> generated = GeneratedFrames(Made->Model);
    const double length = CameraCurveLength(path, Mapping());
    const std::vector<TScriptFrame> timed =
        RetimeFlightTimed(path, Mapping(), TimeFlight(length, length / 100 + 3, 3, 30));
    const auto reach = [](const TScriptFrame& f) {
        return std::hypot(double(f.TargetX) - f.CameraX, double(f.TargetZ) - f.CameraZ);
    };
    EXPECT_NEAR(reach(timed.back()), reach(generated.back()), 0.05 * reach(generated.back()));
    EXPECT_NEAR(HeadingOf(timed.back()), HeadingOf(generated.back()), 0.5);
}

// The timed script, with more frames than the dialog's buffer holds and its rate recorded, loads in
// the dialog: the dialog reads [Path Parameters] only. Its next save replaces [Path Data] with the
// frames of its own last generation and keeps the rate's section.
TEST_F(TRetimeTest, ATimedScriptLoadsInTheDialogAndItsSaveKeepsTheRate)
{
    const std::string bytes = MakeScript(BunchedCamera, BunchedView, "Slow", 950);
    const TScriptPath path = PathOf(bytes);
    const double length = CameraCurveLength(path, Mapping());
    const TFlightTiming timing = TimeFlight(length, length / 20, 0, 24);
    ASSERT_GT(timing.FrameCount, 4 * FrameCapacity);
    const std::string timed =
        WriteScript(path, RetimeFlightTimed(path, Mapping(), timing), WithRecordedFramesPerSecond(bytes, 24));
    EXPECT_EQ(ParametersOf(timed), ParametersOf(bytes));
    WriteBytes(File("timed.srp"), timed);

    const auto loaded = NewModel();
    const int32_t lastFrame = loaded->Model.LastFrame();
    loaded->Model.LoadScript(File("timed.srp"));
    ASSERT_TRUE(loaded->Prompts.Messages.empty()) << loaded->Prompts.Messages[0].Text;
    ASSERT_EQ(loaded->Model.PointCount(), int(BunchedCamera.size()));
    EXPECT_EQ(loaded->Model.ControlPoints()[5].X, BunchedCamera[4].X);
    EXPECT_EQ(loaded->Controls.MinHeight, 950);
    EXPECT_EQ(loaded->Model.LastFrame(), lastFrame) << "loading reads no frames";

    loaded->Model.GeneratePath();
    loaded->Model.SaveScript(File("timed.srp"));
    const std::string saved = ReadBytes(File("timed.srp"));
    EXPECT_EQ(RecordedFramesPerSecond(saved, "timed.srp"), 24);
    EXPECT_EQ(ParametersOf(saved), ParametersOf(bytes));
    EXPECT_EQ(saved.find("FRAME-" + std::to_string(FrameCapacity) + "="), std::string::npos)
        << "the dialog's save holds its own generation's frames";
}

TEST(Retime, PanoramasAndShortFlightsAreRefused)
{
    TScriptPath path;
    path.PointCount = 4;
    EXPECT_EQ(RetimeRefusal(path), "");
    path.PathType = ptOutPanorama;
    EXPECT_EQ(RetimeRefusal(path), "it is a panorama (OutPanorama), which has no flight to retime");
    path.PathType = ptInPanorama;
    EXPECT_EQ(RetimeRefusal(path), "it is a panorama (InPanorama), which has no flight to retime");
    path.PathType = ptFlight;
    path.PointCount = 3;
    EXPECT_EQ(RetimeRefusal(path), "its flight has 3 points, and a flight needs 4 to have frames");
}

}  // namespace
