/*
 * Checks TemplateScript from both sides: the text it composes, and what a model makes of that text
 * after LoadScript reads it from a file. NewModel returns a harness holding the model together
 * with the Prompts and Controls that the tests inspect for messages, the height and whether
 * generating is enabled.
 */
#include "flight/script_template.h"

#include <gtest/gtest.h>

#include "flight_fixture.h"

namespace {

// gtest builds a new object for each TEST_F, so what the fixture holds is not carried from one
// test to the next.
struct TTemplateTest : ::testing::Test, TFlightFixture {};

TEST_F(TTemplateTest, AnOutPanoramaTemplateLoadsAndGenerates122Frames)
{
    // The third number lands in the middle of the written point: 100, 80, 1234.5 becomes
    // 100:1234.5:80.
    WriteBytes(File("pano.srp"), TemplateScript(ptOutPanorama, 100, 80, 1234.5f, 300, ""));
    EXPECT_EQ(ReadBytes(File("pano.srp")), "[Path Parameters]\n"
                                           "PathType=OutPanorama\n"
                                           "ControlPointCount=1\n"
                                           "Control Points1=100:1234.5:80\n"
                                           "View Points1=100:1234.5:80\n"
                                           "Height=300\n"
                                           "MinHeight=0\n"
                                           "Speed=Moderate\n");
    const auto harness = NewModel();
    TPathModel& model = harness->Model;
    model.LoadScript(File("pano.srp"));
    EXPECT_TRUE(harness->Prompts.Messages.empty());
    EXPECT_EQ(model.PathType(), ptOutPanorama);
    ASSERT_EQ(model.PointCount(), 1);
    EXPECT_EQ(harness->Controls.Height, 300);
    ASSERT_TRUE(harness->Controls.Generate) << "Generate is enabled by the load";

    model.GeneratePath();
    // LastFrame is an index from 0, so 121 means 122 frames.
    EXPECT_EQ(model.LastFrame(), 121) << "122 frames";
    // The camera stands over the point: the ground under it (cell 20, 16 of the ramp) plus twice 300.
    const TPlanMapping mapping = Mapping();
    EXPECT_EQ(model.Frames()[0].CameraX, float(mapping.PlanToWorld(100, 80).X));
    EXPECT_EQ(model.Frames()[0].CameraZ, float(mapping.PlanToWorld(100, 80).Z));
    // The ground is 100 + 20 + 1600 = 1720, and twice the height of 300 brings the camera to 2320;
    // the 1234.5 of the point plays no part.
    EXPECT_EQ(model.Frames()[60].CameraY, 100.0f + 20 + 100 * 16 + 2 * 300);
}

TEST_F(TTemplateTest, InPanoramaAndFlightTemplatesLoad)
{
    WriteBytes(File("in.srp"), TemplateScript(ptInPanorama, 10, 20, 600, 500, ""));
    auto harness = NewModel();
    harness->Model.LoadScript(File("in.srp"));
    EXPECT_TRUE(harness->Prompts.Messages.empty());
    EXPECT_EQ(harness->Model.PathType(), ptInPanorama);
    EXPECT_EQ(harness->Model.PointCount(), 1);
    EXPECT_TRUE(harness->Controls.Generate);

    WriteBytes(File("flight.srp"), TemplateScript(ptFlight, 10, 20, 600, 700, ""));
    // A new harness, so the point loaded from the panorama cannot linger in the count below.
    harness = NewModel();
    harness->Model.LoadScript(File("flight.srp"));
    EXPECT_TRUE(harness->Prompts.Messages.empty());
    EXPECT_EQ(harness->Model.PathType(), ptFlight);
    // The 10, 20 and 600 do not become a point in a flight template, and with no points Generate
    // stays off.
    EXPECT_EQ(harness->Model.PointCount(), 0);
    EXPECT_EQ(harness->Controls.Height, 700);
    EXPECT_FALSE(harness->Controls.Generate);
}

TEST_F(TTemplateTest, WrittenIntoAnExistingFileItKeepsTheOtherSections)
{
    const std::string old =
        "[Notes]\nkeep=me\n[Path Parameters]\nPathType=Flight\n[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n";
    // The old parameters are replaced and the [Path Data] section is dropped, so no frames remain
    // beside parameters that did not produce them.
    EXPECT_EQ(TemplateScript(ptOutPanorama, 1, 2, 3, 4, old),
              "[Notes]\nkeep=me\n[Path Parameters]\nPathType=OutPanorama\nControlPointCount=1\nControl Points1=1:3:2\n"
              "View Points1=1:3:2\nHeight=4\nMinHeight=0\nSpeed=Moderate\n");
}

}  // namespace
