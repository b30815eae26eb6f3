// The video encoder called directly: frames of known colours go through ffmpeg and come back as the
// YUV values of the BT.709 matrix in the video range, the stream says BT.709, and the container
// follows the file's extension; ffmpeg's command line, read without ffmpeg.
#include "host/player/video_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/kit/host_error.h"
#include "host_test_support.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

bool HaveFfmpeg()
{
    return !FindFfmpeg().empty() && fs::exists("/usr/bin/ffprobe");
}

struct TYuv {
    double Y, U, V;
};

// The BT.709 matrix in the video range (Y 16 to 235, U and V 16 to 240) for 8-bit R, G, B.
TYuv Bt709(int r, int g, int b)
{
    const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    const double u = (b / 255.0 - y) / 1.8556;
    const double v = (r / 255.0 - y) / 1.5748;
    return {16 + 219 * y, 128 + 224 * u, 128 + 224 * v};
}

TEST(VideoEncoder, ColoursAreConvertedByBt709AndTaggedSo)
{
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps installs it)";
    TTempDir dir;
    // An odd size: the padding column and row must be black, not a colour smeared out.
    const int width = 15, height = 9;
    const struct {
        int R, G, B;
    } colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 150, 40}};
    {
        TVideoEncoder video(dir.File("colours.mkv"), width, height, 10, 0);  // lossless: exact values
        for (const auto& c : colours)
            video.Write(std::vector<uint32_t>(size_t(width) * height,
                                              0xff000000u | uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | uint32_t(c.B)));
        video.Finish();
        video.PutInPlace();
    }
    const THostRun probe = RunHostless("ffprobe -v error -select_streams v:0 -show_entries "
                                       "stream=width,height,color_space,color_transfer,color_primaries,color_range:"
                                       "format=format_name -of csv=p=0 " +
                                       dir.File("colours.mkv"));
    EXPECT_EQ(probe.Out, "16,10,tv,bt709,bt709,bt709\n\"matroska,webm\"\n") << probe.Err;

    const THostRun decode = RunHostless("ffmpeg -v error -i " + dir.File("colours.mkv") +
                                        " -f rawvideo -pix_fmt yuv420p " + dir.File("colours.yuv"));
    ASSERT_EQ(decode.ExitCode, 0) << decode.Err;
    const std::string yuv = ReadBytes(dir.File("colours.yuv"));
    const size_t lumaSize = 16 * 10, chromaSize = 8 * 5, frameSize = lumaSize + 2 * chromaSize;
    ASSERT_EQ(yuv.size(), frameSize * std::size(colours));
    for (size_t i = 0; i < std::size(colours); ++i) {
        const auto& c = colours[i];
        const auto at = [&](size_t offset) { return double(uint8_t(yuv[i * frameSize + offset])); };
        const TYuv expected = Bt709(c.R, c.G, c.B);
        // Pixel (4, 4) and its chroma sample (2, 2), well inside the picture.
        EXPECT_NEAR(at(4 * 16 + 4), expected.Y, 1) << "Y of colour " << i;
        EXPECT_NEAR(at(lumaSize + 2 * 8 + 2), expected.U, 1) << "U of colour " << i;
        EXPECT_NEAR(at(lumaSize + chromaSize + 2 * 8 + 2), expected.V, 1) << "V of colour " << i;
        EXPECT_NEAR(at(9 * 16 + 4), 16, 1) << "the padding row is black";
    }
}

TEST(VideoEncoder, ContainerByTheExtension)
{
    const struct {
        const char* Path;
        const char* Container;
    } cases[] = {
        {"flight.mp4", "mp4"},      {"a/b.c/flight.M4V", "mp4"}, {"flight.mov", "mov"},
        {"flight.MKV", "matroska"}, {"flight.avi", ""},          {"flight", ""},
        {"a.mp4/flight", ""},       {"flight.mp4.partial", ""},  {"flight.webm", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(VideoContainerOf(c.Path), c.Container) << c.Path;
    EXPECT_EQ(VideoExtensions(), ".mp4, .m4v, .mov or .mkv") << "every extension the containers know, for messages";
    // The encoder refuses a name as the early check does, with the same message.
    const auto messageOf = [](auto&& work) {
        try {
            work();
        } catch (const THostError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const std::string message = "--video needs a file name ending in .mp4, .m4v, .mov or .mkv, not 'flight.avi'";
    EXPECT_EQ(messageOf([] { TVideoEncoder("flight.avi", 4, 4, 30); }), message);
    EXPECT_EQ(messageOf([] { VideoToolsFor("flight.avi"); }), message);
}

// An ffmpeg that a signal ends, while it takes frames or after the last, is named with the signal.
TEST(VideoEncoder, AnFfmpegKilledByASignalIsSaidSoNamingTheSignal)
{
    TTempDir dir;
    const struct {
        const char* Script;  // the fake ffmpeg's body
        const char* Said;
    } cases[] = {
        {"kill -KILL $$", "ffmpeg was killed by SIGKILL"},
        {"cat > /dev/null; kill -SEGV $$", "ffmpeg was killed by SIGSEGV"},
    };
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    for (const auto& c : cases) {
        fs::create_directories(dir.File("fake"));
        WriteText(dir.File("fake/ffmpeg"), std::string("#!/bin/sh\n") + c.Script + "\n");
        fs::permissions(dir.File("fake/ffmpeg"), fs::perms::owner_all);
        ::setenv("PATH", (dir.File("fake") + ":/usr/bin:/bin").c_str(), 1);
        std::string message;
        try {
            TVideoEncoder video(dir.File("killed.mp4"), 64, 64, 30);
            // More than a pipe holds, so that a writer finds a reader that has gone.
            for (int frame = 0; frame < 20; ++frame) video.Write(std::vector<uint32_t>(64 * 64, 0xff336699u));
            video.Finish();
        } catch (const THostError& error) {
            message = error.what();
        }
        ::setenv("PATH", oldPath.c_str(), 1);
        EXPECT_EQ(message, "cannot write the video " + dir.File("killed.mp4") + ": " + c.Said) << c.Script;
        EXPECT_FALSE(fs::exists(dir.File("killed.mp4")));
    }
}

// The value that follows `option` in `arguments`, or "(none)".
std::string After(const std::vector<std::string>& arguments, const std::string& option)
{
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    return found == arguments.end() || found + 1 == arguments.end() ? "(none)" : *(found + 1);
}

TEST(VideoEncoder, FfmpegReadsRawFramesOnItsInputAndWritesTheContainerToDescriptorThree)
{
    const struct {
        const char* Container;
        const char* MovFlags;
    } cases[] = {{"mp4", "+faststart"}, {"mov", "+faststart"}, {"matroska", "(none)"}};
    for (const auto& c : cases) {
        const std::vector<std::string> arguments = FfmpegArguments("/opt/ffmpeg", c.Container, 641, 359, 25, 23);
        ASSERT_FALSE(arguments.empty());
        EXPECT_EQ(arguments.front(), "/opt/ffmpeg");
        EXPECT_EQ(arguments.back(), "/proc/self/fd/3") << c.Container;
        EXPECT_EQ(After(arguments, "-i"), "pipe:0");
        EXPECT_EQ(After(arguments, "-s"), "641x359");
        EXPECT_EQ(After(arguments, "-r"), "25");
        EXPECT_EQ(After(arguments, "-crf"), "23");
        EXPECT_EQ(After(arguments, "-c:v"), "libx264");
        EXPECT_EQ(After(arguments, "-colorspace"), "bt709");
        EXPECT_EQ(After(arguments, "-movflags"), c.MovFlags) << c.Container;
        // The input's format comes before the input, the output's before the output.
        EXPECT_EQ(After(arguments, "-f"), "rawvideo");
        EXPECT_EQ(arguments[arguments.size() - 2], c.Container);
        EXPECT_EQ(arguments[arguments.size() - 3], "-f");
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-nostdin"), arguments.end());
    }
}

}  // namespace
