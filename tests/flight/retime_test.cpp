#include "flight/retime.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "flight/clearance.h"
#include "flight/script_codec.h"
#include "flight_fixture.h"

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
    // The last target looks where generation's last target looks: sample 721, not the curve's end.
    EXPECT_NEAR(retimed.back().TargetX, generated.back().TargetX, 1e-2);
    EXPECT_NEAR(retimed.back().TargetZ, generated.back().TargetZ, 1e-2);
    EXPECT_LT(StepSpread(retimed), 0.01);

    // One frame: the camera at the start, looking at the stretch's end.
    const std::vector<TScriptFrame> one = RetimeFlight(path, Mapping(), 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].CameraX, generated[0].CameraX);
    EXPECT_NEAR(one[0].TargetX, generated.back().TargetX, 1e-2);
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
