// --resume and the record beside the frames: a run stopped half-way keeps the frames it put in
// place, a frame that is not whole or not of the same script frame and look is rendered again, and
// what a resumed run makes is byte for byte what one run makes.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/kit/host_error.h"
#include "host/player/output_work_folder.h"
#include "host/player/play_command.h"
#include "host/player/play_record.h"
#include "host_test_support.h"
#include "offscreen_application.h"
#include "play_scripts.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

ino_t InodeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> Play(const std::string& script, const std::string& out, std::vector<std::string> more = {})
{
    std::vector<std::string> arguments = {"play", script, "--out", out, "--size", "48x27", "--samples", "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

void ExpectSameFrames(const std::string& folder, const std::string& reference, int count)
{
    for (int m = 0; m < count; ++m) {
        const std::string name = "frame-" + std::string(m < 10 ? "000" : "00") + std::to_string(m) + ".png";
        EXPECT_EQ(ReadBytes(folder + "/" + name), ReadBytes(reference + "/" + name)) << name;
    }
}

TEST(PlayResume, ARunStoppedHalfWayKeepsTheFramesItPutInPlace)
{
    NeedOffscreenApplication();
    TTempDir dir;
    const std::string script = dir.File("flight.srp");
    WriteText(script, FlightScript(40));
    ASSERT_EQ(RunHost(Play(script, dir.File("one"))).ExitCode, 0);

    // The second batch of frames (two of forty) fails half-way through its putting in place.
    int placements = 0;
    SetPlacementStepHook([&placements](int step) {
        if (step < 0) ++placements;
        return step >= 0 && placements == 1 ? EIO : 0;
    });
    const std::vector<std::string> resume = Play(script, dir.File("out"), {"--resume"});
    EXPECT_THROW(RunPlayCommand({resume.begin() + 1, resume.end()}), THostError);
    SetPlacementStepHook({});
    EXPECT_EQ(FilesIn(dir.File("out")),
              (std::vector<std::string>{"frame-0000.png", "frame-0001.png", "play-record.txt"}));
    const std::optional<TPlayRecord> record = ReadRecordIn(dir.File("out"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Frames.size(), 2u);
    const ino_t first = InodeOf(dir.File("out/frame-0000.png"));

    const THostRun again = RunHost(resume);
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_TRUE(Contains(again.Out, "Rendered 40 frames (0 to 39)")) << again.Out;
    EXPECT_TRUE(Contains(again.Out, ", 2 of them kept from an earlier run")) << again.Out;
    EXPECT_EQ(InodeOf(dir.File("out/frame-0000.png")), first) << "a kept frame is not written again";
    ExpectSameFrames(dir.File("out"), dir.File("one"), 40);
    EXPECT_EQ(ReadBytes(dir.File("out/sheet.png")), ReadBytes(dir.File("one/sheet.png")));
    EXPECT_EQ(ReadBytes(dir.File("out/play-record.txt")), ReadBytes(dir.File("one/play-record.txt")));
}

TEST(PlayResume, OnlyWholeFramesOfTheSameScriptFrameAndLookAreKept)
{
    TTempDir dir;
    const std::string script = dir.File("flight.srp");
    WriteText(script, FlightScript(6));
    const std::string out = dir.File("out");
    ASSERT_EQ(RunHost(Play(script, out, {"--resume"})).ExitCode, 0);
    const std::string whole = ReadBytes(out + "/frame-0002.png");

    // A frame cut short, one gone, one of another camera: those three are rendered again.
    WriteText(out + "/frame-0002.png", whole.substr(0, whole.size() / 2));
    fs::remove(out + "/frame-0003.png");
    WriteText(script, FlightScript(6).replace(FlightScript(6).find("FRAME-4=2240"), 12, "FRAME-4=2241"));
    THostRun run = RunHost(Play(script, out, {"--resume"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, ", 3 of them kept")) << run.Out;
    EXPECT_EQ(ReadBytes(out + "/frame-0002.png"), whole);

    // Another look keeps none; without --resume none is kept either.
    run = RunHost(Play(script, out, {"--resume", "--haze", "2"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_FALSE(Contains(run.Out, "kept")) << run.Out;
    run = RunHost(Play(script, out, {"--haze", "2"}));
    EXPECT_FALSE(Contains(run.Out, "kept")) << run.Out;
    // The threads are no part of the look.
    run = RunHost(Play(script, out, {"--resume", "--haze", "2", "--threads", "1"}));
    EXPECT_TRUE(Contains(run.Out, ", 6 of them kept")) << run.Out;
}

}  // namespace
