// The output folder called directly: its files and the video go in place all or none, whether the
// putting in place fails or the run is killed at any step of it (a child process killed from the
// step hook), and the next run clears what killed runs left, never what a live run holds.
#include "host/player/play_output.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/kit/host_error.h"
#include "host_test_support.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Every entry of a folder, hidden ones included, with its bytes ("folder" for a folder).
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_directory() ? "folder" : ReadBytes(entry.path().string());
    return files;
}

// A folder with an earlier run's frames and sheet, a file of the user's, and an earlier video beside.
struct TEarlierRun {
    TTempDir Dir;
    std::string Out = Dir.File("out");
    TEarlierRun() { Reset(); }
    void Reset()
    {
        fs::remove_all(Out);
        fs::create_directories(Out);
        for (int frame = 0; frame < 3; ++frame)
            WriteBytes(Out + "/frame-000" + std::to_string(frame) + ".png", "old frame " + std::to_string(frame));
        WriteBytes(Out + "/sheet.png", "old sheet");
        WriteBytes(Out + "/notes.txt", "the user's");
        WriteBytes(Dir.File("flight.mp4"), "old video");
    }
    std::map<std::string, std::string> Beside() const
    {
        auto files = Snapshot(Dir.File(""));
        files.erase("out");
        return files;
    }
};

// A new run of five frames, a sheet and a video, put in place.
void PlaceNewRun(const std::string& out, const std::string& videoFolder)
{
    TOutputFolder folder(out);
    for (int frame = 0; frame < 5; ++frame)
        folder.Write("frame-000" + std::to_string(frame) + ".png", [frame](const TByteSink& sink) {
            const std::string bytes = "new frame " + std::to_string(frame);
            sink(bytes.data(), bytes.size());
        });
    folder.Write("sheet.png", [](const TByteSink& sink) { sink("new sheet", 9); });
    const int videoFd = ::open(videoFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    TBesideFile video{videoFolder, "flight.mp4", CreateFreshFile(videoFd, "flight.mp4", 0666)};
    ASSERT_TRUE(HoldFreshFile(videoFd, video.File));
    ASSERT_EQ(::write(video.File.Fd, "new video", 9), 9);
    try {
        folder.PutInPlace(&video);
    } catch (...) {
        // As the video encoder does when the run fails.
        RemoveFreshFile(videoFd, video.File);
        ::close(video.File.Fd);
        ::close(videoFd);
        throw;
    }
    ::close(video.File.Fd);
    ::close(videoFd);
}

// The new run in a child, stopped by SIGKILL at `killStep` of the putting in place.
void PlaceNewRunKilledAt(const std::string& out, const std::string& videoFolder, int killStep)
{
    const pid_t child = ::fork();
    if (child == 0) {
        SetPlacementStepHook([killStep](int step) {
            if (step == killStep) ::raise(SIGKILL);
            return 0;
        });
        try {
            PlaceNewRun(out, videoFolder);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << killStep << ": " << status;
}

TEST(PlayOutput, AKillAtAnyStepLeavesTheOldFilesOrTheNewOnesWholeOnceTheNextRunComes)
{
    TEarlierRun earlier;
    const auto oldOut = Snapshot(earlier.Out);
    const auto oldBeside = earlier.Beside();
    // Five old files moved aside, then seven new ones placed: steps 0 to 11; -1 once all are placed.
    for (const int step : {0, 2, 3, 4, 5, 6, 9, 10, 11, -1}) {
        earlier.Reset();
        PlaceNewRunKilledAt(earlier.Out, earlier.Dir.File(""), step);
        // The next run into the folder.
        {
            TOutputFolder next(earlier.Out);
        }
        if (step >= 0) {
            EXPECT_EQ(Snapshot(earlier.Out), oldOut) << "killed at step " << step;
            EXPECT_EQ(earlier.Beside(), oldBeside) << "killed at step " << step;
        } else {
            const auto out = Snapshot(earlier.Out);
            EXPECT_EQ(out.size(), 7u) << "five frames, the sheet and the user's file";
            EXPECT_EQ(out.at("frame-0004.png"), "new frame 4");
            EXPECT_EQ(out.at("sheet.png"), "new sheet");
            EXPECT_EQ(out.at("notes.txt"), "the user's");
            EXPECT_EQ(earlier.Beside(), (std::map<std::string, std::string>{{"flight.mp4", "new video"}}));
        }
    }
}

TEST(PlayOutput, AFailureBeforeOrWhilePuttingInPlaceLeavesEverythingAsItWas)
{
    TEarlierRun earlier;
    const auto oldBeside = earlier.Beside();
    const struct {
        const char* Name;
        int FailStep;  // -2: none, a folder is in the way instead
        const char* Said;
    } cases[] = {
        {"a folder named as a frame", -2, "out/frame-0004.png in place: a folder of that name is in the way"},
        {"moving an old frame aside", 1, "out/frame-0001.png in place: Input/output error"},
        {"moving the old video aside", 4, "flight.mp4 in place: Input/output error"},
        {"placing a new frame", 8, "out/frame-0003.png in place: Input/output error"},
        {"placing the video", 11, "flight.mp4 in place: Input/output error"},
    };
    for (const auto& c : cases) {
        earlier.Reset();
        if (c.FailStep == -2) fs::create_directory(earlier.Out + "/frame-0004.png");
        const auto oldOut = Snapshot(earlier.Out);
        SetPlacementStepHook([&c](int step) { return step == c.FailStep ? EIO : 0; });
        std::string said;
        try {
            PlaceNewRun(earlier.Out, earlier.Dir.File(""));
        } catch (const THostError& error) {
            said = error.what();
        }
        SetPlacementStepHook({});
        EXPECT_NE(said.find(c.Said), std::string::npos) << c.Name << ": " << said;
        EXPECT_EQ(Snapshot(earlier.Out), oldOut) << c.Name;
        EXPECT_EQ(earlier.Beside(), oldBeside) << c.Name;
    }
}

TEST(PlayOutput, AnotherRunIntoTheFolderWaitsWhileOnePutsItsFilesInPlace)
{
    TEarlierRun earlier;
    // Were a second run to rename in the folder meanwhile, the folder would end with some frames of
    // each: it takes the folder's lock first, which the first run holds at every step of its renames.
    const auto anotherRunWouldWait = [&earlier] {
        const int fd = ::open(earlier.Out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool waits = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        return waits;
    };
    std::vector<int> stepsUnlocked;
    SetPlacementStepHook([&](int step) {
        if (!anotherRunWouldWait()) stepsUnlocked.push_back(step);
        return 0;
    });
    PlaceNewRun(earlier.Out, earlier.Dir.File(""));
    SetPlacementStepHook({});
    EXPECT_TRUE(stepsUnlocked.empty()) << "first step with the folder unlocked: " << stepsUnlocked.front();
    EXPECT_FALSE(anotherRunWouldWait()) << "the lock goes with the putting in place";
    EXPECT_EQ(ReadBytes(earlier.Out + "/frame-0004.png"), "new frame 4");
}

TEST(PlayOutput, TheNextRunClearsWhatKilledRunsLeftAndNothingALiveRunHolds)
{
    TEarlierRun earlier;
    const int videoFd = ::open(earlier.Dir.File("").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A live run: its work folder with a frame in it, and its video's temporary.
    TOutputFolder live(earlier.Out);
    live.Write("frame-0000.png", [](const TByteSink& sink) { sink("live", 4); });
    const TFreshFile liveVideo = CreateFreshFile(videoFd, "flight.mp4", 0666);
    ASSERT_TRUE(HoldFreshFile(videoFd, liveVideo));
    const auto whileLive = Snapshot(earlier.Out);
    const auto besideWhileLive = earlier.Beside();

    // Two runs killed while they wrote, before putting anything in place.
    for (int run = 0; run < 2; ++run) {
        const pid_t child = ::fork();
        if (child == 0) {
            TOutputFolder folder(earlier.Out);
            folder.Write("frame-0001.png", [](const TByteSink& sink) { sink("killed", 6); });
            const TFreshFile video = CreateFreshFile(videoFd, "flight.mp4", 0666);
            if (HoldFreshFile(videoFd, video)) ::raise(SIGKILL);
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
    }
    EXPECT_EQ(Snapshot(earlier.Out).size(), whileLive.size() + 1)
        << "the second cleared the first's work folder as it began; its own is left";
    EXPECT_EQ(earlier.Beside().size(), besideWhileLive.size() + 2) << "their videos' temporaries are left";

    {
        TOutputFolder next(earlier.Out);
    }
    RemoveAbandonedFreshFiles(videoFd, "flight.mp4");
    EXPECT_EQ(Snapshot(earlier.Out), whileLive) << "the killed runs' work folders go, the live run's stays";
    EXPECT_EQ(earlier.Beside(), besideWhileLive) << "the killed runs' temporaries go, the live run's stays";

    live.PutInPlace();
    EXPECT_EQ(ReadBytes(earlier.Out + "/frame-0000.png"), "live");
    ::close(liveVideo.Fd);
    RemoveFreshFile(videoFd, liveVideo);
    ::close(videoFd);
}

}  // namespace
