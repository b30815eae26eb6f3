// terrain-host play with a script's recorded frame rate, and its warnings when the script's cameras
// lie off the terrain or under its ground: on stderr, counted in the summary, the exit code 0.
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "host_test_support.h"

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// `count` frames flying east from X `firstX` at height `y` along Z 10000 of the demo terrain (15390 x
// 11550 m, elevations 120 to 1450), looking ahead and down; `before` precedes the sections.
std::string Script(int count, double firstX, double y, const std::string& before = "")
{
    std::ostringstream text;
    text << before << "[Path Parameters]\nPathType=Flight\n[Path Data]\n";
    for (int m = 0; m < count; ++m) {
        const double x = firstX + 60.0 * m;
        text << "FRAME-" << m << "=" << x << ":" << y << ":10000:" << x + 3000 << ":900:4000:0:0:0\n";
    }
    return text.str();
}

TEST(PlayTimingAndWarnings, CamerasOffTheTerrainOrUnderItAreToldAndCounted)
{
    TTempDir dir;
    // Frames 0-5 west of the terrain (X below 0), 6-7 on it at 1500 m.
    WriteText(dir.File("off.srp"), Script(8, -360, 1500));
    THostRun run = RunHost({"play", dir.File("off.srp"), "--out", dir.File("out"), "--size", "32x18"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(WithoutProgress(run.Err),
              "terrain-host: warning: 6 of 8 cameras lie outside demo terrain: is this the terrain the "
              "script was made on? (give the terrain options it was made on)\n");
    EXPECT_TRUE(Contains(run.Out, "; warnings: 6 of 8 cameras outside the terrain\n")) << run.Out;

    // At 0 m every camera is under the ground; --frames numbers them as the script does.
    WriteText(dir.File("low.srp"), Script(6, 2000, 0));
    run = RunHost({"play", dir.File("low.srp"), "--out", dir.File("out"), "--size", "32x18", "--frames", "2-4"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(WithoutProgress(run.Err), "terrain-host: warning: 3 frames with the camera under the ground: 2-4\n");
    EXPECT_TRUE(Contains(run.Out, "; warnings: 3 frames with the camera under the ground\n")) << run.Out;

    WriteText(dir.File("fine.srp"), Script(3, 2000, 1500));
    run = RunHost({"play", dir.File("fine.srp"), "--out", dir.File("out"), "--size", "32x18"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(WithoutProgress(run.Err), "");
    EXPECT_FALSE(Contains(run.Out, "warnings")) << run.Out;
}

TEST(PlayTimingAndWarnings, TheVideoTakesTheRecordedRateUnlessTold)
{
    if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    TTempDir dir;
    WriteText(dir.File("f.srp"), Script(4, 2000, 1500, "[Playback]\nFramesPerSecond=12\n"));
    const auto rateOf = [&](const std::string& video) {
        return RunHostless("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 " +
                           video)
            .Out;
    };
    THostRun run = RunHost(
        {"play", dir.File("f.srp"), "--out", dir.File("out"), "--size", "32x18", "--video", dir.File("recorded.mp4")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(rateOf(dir.File("recorded.mp4")), "12/1\n");
    run = RunHost({"play", dir.File("f.srp"), "--out", dir.File("out"), "--size", "32x18", "--video",
                   dir.File("told.mp4"), "--fps", "25"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(rateOf(dir.File("told.mp4")), "25/1\n");

    // A rate that does not read is named, and nothing is rendered.
    WriteText(dir.File("bad.srp"), Script(4, 2000, 1500, "[Playback]\nFramesPerSecond=0\n"));
    run = RunHost({"play", dir.File("bad.srp"), "--out", dir.File("bad"), "--video", dir.File("bad.mp4")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(WithoutProgress(run.Err),
              "terrain-host: " + dir.File("bad.srp") +
                  ": [Playback] FramesPerSecond: '0' is not a whole number of 1 to 1000 (give --fps N)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad")));
    // The window plays at the recorded rate too: it reads it before it looks for a display.
    run = RunHost({"play", dir.File("bad.srp"), "--window"}, {"DISPLAY=", "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(WithoutProgress(run.Err),
              "terrain-host: " + dir.File("bad.srp") +
                  ": [Playback] FramesPerSecond: '0' is not a whole number of 1 to 1000 (give --fps N)\n");
}

}  // namespace
