// What terrain-host play writes, and what it must not: an output that is one of its inputs, links and
// pipes planted where it writes, two runs into one video, an interrupted run, an ffmpeg that stops
// reading, a disk that fills up and frames larger than the memory there is.
#include <QImageReader>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "host_test_support.h"
#include "play_scripts.h"
#include "support/sanitized_build.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool HaveFfmpeg()
{
    // Looks at this fixed path and not through PATH, so the fake ffmpeg folders that tests put
    // first in PATH have no effect on the answer. The wrapper in the interrupted-run test execs
    // the same path.
    return fs::exists("/usr/bin/ffmpeg");
}

// Progress output is stripped before the lines are counted, so a run may show progress and still
// pass. What remains must be one newline-terminated message: a second warning makes the count 2,
// and a message without its newline makes it 0.
void ExpectOneLine(const THostRun& run, const std::string& part, const std::string& what)
{
    const std::string err = WithoutProgress(run.Err);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what << ": " << run.Err;
    // rfind with position 0 can match at the very start alone, which makes this a starts-with
    // test.
    EXPECT_EQ(err.rfind("terrain-host: ", 0), 0u) << what << ": " << run.Err;
    EXPECT_TRUE(Contains(run.Err, part)) << what << ": " << run.Err;
}

// Every file of a folder with its bytes (a link as "-> target", a pipe as "pipe").
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Links are tested first because is_directory and is_fifo follow a link and would report
        // its target. Pipes must be sorted out before ReadBytes, since opening a pipe that has no
        // writer blocks.
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            files[name] = "folder";
        else if (entry.is_fifo())
            files[name] = "pipe";
        else
            files[name] = ReadBytes(entry.path().string());
    }
    return files;
}

// The tests take a name with a leading dot as the sign of a temporary, either still being written
// or left behind. This relies on FilesIn listing dot names too.
bool HiddenFileIn(const std::string& folder)
{
    for (const std::string& name : FilesIn(folder))
        if (name[0] == '.') return true;
    return false;
}

// A fake ffmpeg that writes its process id to `pidFile` and then does `then`.
void WriteFakeFfmpeg(const std::string& folder, const std::string& pidFile, const std::string& then)
{
    fs::create_directories(folder);
    // $$ is the shell's own process id. When `then` begins with exec, the program it starts
    // replaces the shell and keeps that id, so the file names the process that really has to end.
    // Without exec it would name the shell.
    WriteText(folder + "/ffmpeg", "#!/bin/sh\necho $$ > '" + pidFile + "'\n" + then + "\n");
    // Without the execute permission the script could not be started as ffmpeg from PATH.
    fs::permissions(folder + "/ffmpeg", fs::perms::owner_all);
}

int ReadPid(const std::string& pidFile)
{
    const std::string text = ReadBytes(pidFile);
    // The shell creates the file before echo fills it, so an empty read is possible and gives -1
    // for "not yet". stoi stops at the newline: "4711\n" gives 4711.
    return text.empty() ? -1 : std::stoi(text);
}

// Waits up to `limit` for `done`; whether it came.
template <typename Condition> bool WaitFor(Condition done, std::chrono::seconds limit)
{
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is looked at after `done` has failed, so the condition is tried once more
        // after the last sleep. It is also tried at least once, whatever the limit.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whether process `pid` is gone (or has been reaped); a survivor is killed, so that no test leaves one.
bool ProcessEnds(int pid)
{
    // No known process counts as ended. This also keeps 0 and -1 away from the kill below, where
    // they would address the process group or all processes the test may signal.
    if (pid <= 0) return true;
    // An ended process keeps its /proc entry until its parent reaps it, so the ten seconds have to
    // cover the reaping as well.
    if (WaitFor([&] { return !fs::exists("/proc/" + std::to_string(pid)); }, 10s)) return true;
    ::kill(pid, SIGKILL);
    // Still false after the kill: the process had to be ended from here, and the caller's
    // expectation must fail.
    return false;
}

// Each case gives a run an output path that is also something it reads, under the same name or
// through a link. The run must refuse with exit code 1 and one line, leaving the input's bytes and
// the output folder untouched.
TEST(PlayOutputs, AnOutputThatIsAnInputIsRefused)
{
    TTempDir dir;
    const std::string script = dir.File("flight.srp");
    WriteText(script, FlightScript(3));
    fs::create_symlink(script, dir.File("link.mp4"));
    // A hard link has no target to resolve: it is a second name for the same inode, so comparing
    // resolved paths would not reveal it.
    fs::create_hard_link(script, dir.File("hard.mp4"));
    // A script, and a terrain, with a video's name: what a slip of the command line gives.
    const std::string named = dir.File("named.mp4");
    WriteText(named, FlightScript(3));
    const std::string grid = dir.File("ground.asc"), raster = dir.File("ground.mkv");
    WriteRaster(grid, "AAIGrid", SmallUtmRaster());
    WriteRaster(raster, "GTiff", SmallUtmRaster());
    // The .prj comes from writing the grid and is not named on any command line. The case that
    // links to it means nothing unless it exists.
    ASSERT_TRUE(fs::exists(dir.File("ground.prj")));
    fs::create_symlink(dir.File("ground.prj"), dir.File("projection.mov"));
    // An image without a georeference, stretched over the whole grid.
    const std::string drape = dir.File("drape.mkv");
    TRasterSpec picture;
    picture.Width = 4;
    picture.Height = 2;
    picture.Bands = 3;
    // 4 x 2 pixels in 3 bands make 24 values.
    picture.Values.assign(24, 200);
    picture.HasTransform = false;
    WriteRaster(drape, "GTiff", picture);
    fs::create_directories(dir.File("out"));
    // These two inputs carry names the run itself gives to its output in the folder, so their
    // cases need no --video to collide.
    const std::string framed = dir.File("out/frame-0000.png");
    WriteText(framed, FlightScript(2));
    const std::string sheetTerrain = dir.File("out/sheet.png");
    WriteRaster(sheetTerrain, "GTiff", SmallUtmRaster());

    // Victim is the file whose bytes must survive. In the link cases it is the file behind the
    // link and not the name given to --video.
    const struct {
        const char* Name;
        std::string Script;
        std::vector<std::string> Options;
        std::string Victim;
    } cases[] = {
        {"the script as the video", named, {"--video", named}, named},
        {"a link to the script as the video", script, {"--video", dir.File("link.mp4")}, script},
        {"a hard link of the script as the video", script, {"--video", dir.File("hard.mp4")}, script},
        {"the terrain as the video", script, {"--terrain", raster, "--video", raster}, raster},
        {"a link to the terrain's .prj as the video",
         script,
         {"--terrain", grid, "--video", dir.File("projection.mov")},
         dir.File("ground.prj")},
        {"the drape as the video", script, {"--drape", drape, "--video", drape}, drape},
        {"the script as a frame", framed, {}, framed},
        {"the terrain as the sheet", script, {"--terrain", sheetTerrain}, sheetTerrain},
    };
    for (const auto& c : cases) {
        const std::string before = ReadBytes(c.Victim);
        std::vector<std::string> arguments = {"play", c.Script, "--out", dir.File("out"), "--size", "32x18"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const THostRun run = RunHost(arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        ExpectOneLine(run, "an input of this run", c.Name);
        EXPECT_EQ(ReadBytes(c.Victim), before) << c.Name;
        // The cases share this folder, which holds just the two planted inputs. A frame, a sheet
        // or a hidden temporary from any refused run would show up here.
        EXPECT_EQ(FilesIn(dir.File("out")), (std::vector<std::string>{"frame-0000.png", "sheet.png"})) << c.Name;
    }
}

TEST(PlayOutputs, LinksAndPipesWhereItWritesAreReplacedNeverFollowed)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(3));
    for (const char* victim : {"frame.txt", "sheet.txt", "depth.txt", "video.txt"}) WriteText(dir.File(victim), "mine");
    fs::create_directories(dir.File("out"));
    // A relative target is resolved from the folder that holds the link, so "../frame.txt" in out/
    // is the victim beside out/.
    fs::create_symlink("../frame.txt", dir.File("out/frame-0001.png"));
    // This link dangles. Writing through it would create nowhere.png, which is checked for after
    // the run.
    fs::create_symlink("../nowhere.png", dir.File("out/frame-0002.png"));
    fs::create_symlink("../sheet.txt", dir.File("out/sheet.png"));
    fs::create_symlink("../depth.txt", dir.File("out/depth-0000.png"));
    // Where the video's temporary used to be.
    fs::create_symlink("video.txt", dir.File("linked.mp4.partial"));
    // Opening a pipe for writing blocks until someone reads it, so a run that used this name would
    // hang instead of failing.
    ASSERT_EQ(::mkfifo(dir.File("piped.mp4.partial").c_str(), 0600), 0);

    std::vector<std::string> arguments = {"play",   dir.File("flight.srp"), "--out", dir.File("out"), "--size", "32x18",
                                          "--depth"};
    if (HaveFfmpeg()) arguments.insert(arguments.end(), {"--video", dir.File("linked.mp4")});
    // The time limit turns a hang on a pipe into a failure: timeout sends TERM after 60 s and KILL
    // 5 s later, and either way the exit code is not 0.
    THostRun run = RunHostless("timeout -k 5 60 " + HostCommandLine(arguments));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* victim : {"frame.txt", "sheet.txt", "depth.txt", "video.txt"})
        EXPECT_EQ(ReadBytes(dir.File(victim)), "mine") << victim;
    EXPECT_FALSE(fs::exists(dir.File("nowhere.png")));
    for (const char* name : {"frame-0001.png", "frame-0002.png", "sheet.png", "depth-0000.png"}) {
        // symlink_status looks at the entry itself. Plain status would follow a link left in place
        // and report the regular file behind it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File("out/") + name))) << name;
        EXPECT_EQ(ReadBytes(dir.File("out/") + name).substr(0, 4), "\x89PNG") << name;
    }
    EXPECT_FALSE(HiddenFileIn(dir.File("out")));
    if (!HaveFfmpeg()) return;
    // The planted link must still be there: a run that took this name for its temporary would have
    // replaced or renamed it.
    EXPECT_TRUE(fs::is_symlink(dir.File("linked.mp4.partial")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File("linked.mp4"))));

    run = RunHostless("timeout -k 5 60 " + HostCommandLine({"play", dir.File("flight.srp"), "--out", dir.File("out"),
                                                            "--size", "32x18", "--video", dir.File("piped.mp4")}));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(fs::is_fifo(dir.File("piped.mp4.partial")));
    EXPECT_TRUE(fs::is_regular_file(dir.File("piped.mp4")));
    EXPECT_FALSE(HiddenFileIn(dir.File("")));
}

TEST(PlayOutputs, TwoRunsIntoOneVideoEachWriteAWholeVideo)
{
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps installs it)";
    TTempDir dir;
    // The scripts differ in length so that the frame count of the finished video tells which run
    // it came from, and a mixture matches neither.
    WriteText(dir.File("long.srp"), FlightScript(160));
    WriteText(dir.File("short.srp"), FlightScript(120, 2500));
    // Each run goes in a subshell that appends its exit code to a shared file. The order in which
    // the two finish does not matter, as both codes must be 0.
    const auto run = [&](const char* script, const char* out) {
        return "(" +
               HostCommandLine({"play", dir.File(script), "--out", dir.File(out), "--size", "320x180", "--video",
                                dir.File("both.mp4")}) +
               " >/dev/null 2>>" + dir.File("errors") + "; echo $? >>" + dir.File("codes") + ")";
    };
    // A bare wait returns 0 whatever the background jobs returned, so this exit code speaks for
    // the shell alone. The runs' own results are in the codes file.
    const THostRun both = RunHostless(run("long.srp", "a") + " & " + run("short.srp", "b") + " & wait");
    ASSERT_EQ(both.ExitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("codes")), "0\n0\n") << ReadBytes(dir.File("errors"));
    // -count_frames makes ffprobe decode the whole stream instead of trusting the header, so a cut
    // or interleaved file shows as a wrong count or as an error on stderr.
    const THostRun probe = RunHostless("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                       "stream=nb_read_frames -of csv=p=0 " +
                                       dir.File("both.mp4"));
    // Either run may be the last to put its video in place, so both counts are right.
    EXPECT_TRUE(probe.Out == "160\n" || probe.Out == "120\n") << probe.Out << probe.Err;
    EXPECT_EQ(probe.Err, "");
    EXPECT_FALSE(HiddenFileIn(dir.File("")));
}

TEST(PlayOutputs, AnInterruptedRunSaysSoAndLeavesTheFolderAsItWas)
{
    TTempDir dir;
    WriteText(dir.File("first.srp"), FlightScript(40));
    // Long enough to be caught while it writes, and over the terrain: no warning before the line.
    WriteText(dir.File("second.srp"), FlightScript(150, 2500));
    // The pid file sits inside wrap/, which the snapshot of the outer folder records as just
    // "folder". Beside the videos it would differ from run to run and break the comparison.
    const std::string out = dir.File("out"), pidFile = dir.File("wrap/ffmpeg.pid");
    WriteFakeFfmpeg(dir.File("wrap"), pidFile, "exec /usr/bin/ffmpeg \"$@\"");
    const auto arguments = [&](const char* script) {
        std::vector<std::string> list = {"play", dir.File(script), "--out", out, "--size", "640x360", "--depth"};
        if (HaveFfmpeg()) list.insert(list.end(), {"--video", dir.File("flight.mp4")});
        return list;
    };
    const std::vector<std::string> path = {"PATH=" + dir.File("wrap") + ":/usr/bin:/bin"};
    ASSERT_EQ(RunHost(arguments("first.srp"), path).ExitCode, 0);
    const auto frames = Snapshot(out);
    const auto beside = Snapshot(dir.File(""));

    for (const int signal : {SIGTERM, SIGINT}) {
        // The earlier run's id must go first, or ReadPid could return a process that ended long
        // ago and the check on ffmpeg would pass for nothing.
        fs::remove(pidFile);
        TBackgroundHost host(arguments("second.srp"), path);
        // Interrupted once it writes: a temporary in the folder, or a frame replaced.
        const bool writing = WaitFor(
            [&] { return HiddenFileIn(out) || ReadBytes(out + "/frame-0000.png") != frames.at("frame-0000.png"); },
            60s);
        ASSERT_TRUE(writing) << "the second run never wrote";
        host.Signal(signal);
        const THostRun run = host.Wait();
        // The shell's convention for a signal: 143 for SIGTERM (15) and 130 for SIGINT (2).
        EXPECT_EQ(run.ExitCode, 128 + signal) << signal;
        ExpectOneLine(run, "interrupted", std::to_string(signal));
        // Compared inside EXPECT_TRUE, so a failure prints this message and not the bytes of all
        // the images.
        EXPECT_TRUE(Snapshot(out) == frames) << signal << ": the folder holds the first run's frames and sheet";
        EXPECT_TRUE(Snapshot(dir.File("")) == beside) << signal << ": the first run's video, no temporary beside it";
        if (HaveFfmpeg()) {
            EXPECT_TRUE(ProcessEnds(ReadPid(pidFile))) << signal << ": ffmpeg ends with the run";
        }
    }
}

TEST(PlayOutputs, AnFfmpegThatStopsReadingEndsTheRunAndNeverOutlivesIt)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(160));
    const std::string pidFile = dir.File("ffmpeg.pid");
    // sleep reads nothing from its input, so whatever the host sends stays in the pipe until that
    // is full and further writes make no progress.
    WriteFakeFfmpeg(dir.File("stuck"), pidFile, "exec sleep 3600");
    const std::vector<std::string> arguments = {
        "play",    dir.File("flight.srp"), "--out", dir.File("out"), "--size", "320x180",
        "--video", dir.File("stuck.mp4")};
    const std::vector<std::string> path = {"PATH=" + dir.File("stuck") + ":/usr/bin:/bin"};

    // The host has to give up by itself within 90 s. If timeout has to stop it, the exit code is
    // not the expected 1.
    const THostRun run = RunHostless("timeout -k 5 90 " + HostCommandLine(arguments, path));
    EXPECT_EQ(run.ExitCode, 1);
    ExpectOneLine(run, "cannot write the video " + dir.File("stuck.mp4") + ": ffmpeg stopped reading", "stalled");
    EXPECT_FALSE(fs::exists(dir.File("stuck.mp4")));
    EXPECT_FALSE(HiddenFileIn(dir.File("")));
    EXPECT_TRUE(ProcessEnds(ReadPid(pidFile))) << "ffmpeg ends with the run";

    // Killed outright, the host cannot stop ffmpeg itself: ffmpeg must die with it all the same.
    fs::remove(pidFile);
    TBackgroundHost host(arguments, path);
    // ffmpeg must be running before the kill. Were the host killed earlier, there would be no
    // child to outlive it and the check would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return ReadPid(pidFile) > 0; }, 60s));
    host.Signal(SIGKILL);
    host.Wait();
    EXPECT_TRUE(ProcessEnds(ReadPid(pidFile))) << "ffmpeg dies with the host";
}

TEST(PlayOutputs, AFullDiskIsSaidInWordsNamingTheFile)
{
    // Mounting needs root: -r maps the user to root in a new user namespace and -m gives a private
    // mount namespace. Running true there tells whether the system allows both.
    if (RunHostless("unshare -rm true").ExitCode != 0) GTEST_SKIP() << "no user namespaces to mount a small disk in";
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(60));
    const std::string disk = dir.File("disk");
    fs::create_directories(disk);
    // The word after the script becomes $0 and the disk $1; after shift, "$@" is the host's
    // command. The mount vanishes with its namespace, so nothing needs unmounting, but the files
    // cannot be seen from the test either, which leaves the exit code and stderr to check.
    const THostRun run = RunHostless(
        "unshare -rm sh -c 'mount -t tmpfs -o size=256k tmpfs \"$1\" && shift && exec \"$@\"' sh " + disk + " " +
        HostCommandLine({"play", dir.File("flight.srp"), "--out", disk + "/out", "--size", "320x180"}));
    EXPECT_EQ(run.ExitCode, 1);
    ExpectOneLine(run, ": No space left on device", "full disk");
    // The match stops at the folder, because which file meets the full disk depends on how large
    // the frames turn out.
    EXPECT_TRUE(Contains(run.Err, "cannot write " + disk + "/out/")) << run.Err;
}

TEST(PlayOutputs, SheetsOfThinFramesStayASaneSize)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(9));
    for (const char* size : {"2x16384", "1x16384", "16384x1"}) {
        const std::string out = dir.File(std::string("out-") + size);
        const THostRun run = RunHost({"play", dir.File("flight.srp"), "--out", out, "--size", size});
        ASSERT_EQ(run.ExitCode, 0) << size << ": " << run.Err;
        // An image that cannot be read gives an invalid size of -1 x -1. That would pass both
        // upper limits, so the width is checked to be above 0 first.
        const QSize sheet = QImageReader(QString::fromStdString(out + "/sheet.png")).size();
        EXPECT_GT(sheet.width(), 0) << size;
        // Eight tiles a row, none of them more than a few hundred pixels on either side.
        EXPECT_LE(sheet.width(), 4200) << size;
        EXPECT_LE(sheet.height(), 4200) << size;
        EXPECT_EQ(FilesIn(out).size(), 11u) << size;  // 9 frames, the sheet and the record
    }
}

TEST(PlayOutputs, MemoryARunCannotHaveIsRefusedBeforeTheFirstFrame)
{
    if (SanitizedBuild) GTEST_SKIP() << "the sanitizers reserve more address space than any limit a test could set";
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(2));
    // 1.4 GiB of address space: the program and its threads take some 0.4 GiB of it.
    const auto limited = [&](const char* size) {
        // ulimit -v counts in KiB. The shell sets the limit on itself and exec hands it on to the
        // host.
        return RunHostless("ulimit -v 1500000 && exec " +
                           HostCommandLine({"play", dir.File("flight.srp"), "--out", dir.File(size), "--size", size,
                                            "--depth", "--frames", "0-0"}));
    };
    // At the 6 bytes a pixel implied by 384 MiB for 8192 x 8192, this frame takes 1.5 GiB, more
    // than the whole limit, so it cannot fit however little the program uses.
    const THostRun refused = limited("16384x16384");
    EXPECT_EQ(refused.ExitCode, 1);
    ExpectOneLine(refused, "memory", "16384x16384");
    EXPECT_FALSE(fs::exists(dir.File("16384x16384/frame-0000.png")));

    // A frame of 8192 x 8192 with depth (384 MiB) fits, or does not, depending on what the program and
    // its libraries have taken by then: never a crash.
    const THostRun tight = limited("8192x8192");
    // Both outcomes are accepted, but a success must have written its frame and a failure must be
    // the ordinary refusal with exit code 1. Death by a signal gives neither code.
    if (tight.ExitCode == 0)
        EXPECT_TRUE(fs::exists(dir.File("8192x8192/frame-0000.png")));
    else {
        EXPECT_EQ(tight.ExitCode, 1);
        ExpectOneLine(tight, "memory", "8192x8192");
    }
    // Checked for both runs, whichever way the tight one went: a failed allocation must be told in
    // the host's own words and not as a raw exception name or an internal error.
    for (const THostRun* run : {&refused, &tight}) {
        EXPECT_FALSE(Contains(run->Err, "bad_alloc")) << run->Err;
        EXPECT_FALSE(Contains(run->Err, "internal")) << run->Err;
    }
}

}  // namespace
