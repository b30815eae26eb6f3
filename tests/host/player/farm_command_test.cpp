// farm's refusals: each in one line, with nothing written; and the job files' words stay words
// whatever the paths hold.
#include <filesystem>
#include <gtest/gtest.h>

#include "host/player/farm_plan.h"
#include "host_test_support.h"
#include "play_scripts.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Runs farm as a process with inputs it must refuse, then checks the frame split and the two kinds
// of job text by calling their functions directly. The refusal test first makes a folder that
// already holds a part of another script's film and lists its files; after each run the list must
// be unchanged and the new output folder absent. The plan test gives the same four parts to
// SlurmJobScript and ParallelCommands, along with a path full of shell characters that has to stay
// one word.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(FarmCommand, BadInputIsRefusedInOneLineAndNothingIsWritten)
{
    TTempDir dir;
    const std::string script = dir.File("flight.srp");
    WriteText(script, FlightScript(5));
    WriteText(dir.File("other.srp"), FlightScript(5, 700));
    // A part folder of another script's film, made by its own farm and play.
    const std::string taken = dir.File("taken");
    ASSERT_EQ(RunHost({"farm", dir.File("other.srp"), "--parts", "2", "--out", taken, "--size", "32x18"}).ExitCode, 0);
    // Five frames in two parts leave frames 3-4 to part-1, so this fills the folder that the farm
    // of flight.srp will want for its own second part.
    ASSERT_EQ(RunHost({"play", dir.File("other.srp"), "--out", taken + "/part-1", "--frames", "3-4", "--size", "32x18"})
                  .ExitCode,
              0);
    const std::vector<std::string> before = FilesIn(taken);
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        const char* Says;
    } cases[] = {
        {"no parts", {"--parts", "0", "--out", dir.File("a")}, "--parts"},
        {"more parts than frames", {"--parts", "6", "--out", dir.File("a")}, "has only 5 frames"},
        {"more parts than the frames chosen", {"--parts", "3", "--frames", "1-2", "--out", dir.File("a")}, "only 2"},
        {"frames past the script", {"--parts", "2", "--frames", "3-9", "--out", dir.File("a")}, "has frames 0 to 4"},
        {"a part folder of another script",
         {"--parts", "2", "--out", taken, "--size", "32x18"},
         "part-1 holds frames of another"},
        {"another look in the same folder",
         {"--parts", "2", "--out", taken, "--size", "64x36"},
         "holds frames of another"},
        {"an option no part takes", {"--parts", "2", "--out", dir.File("a"), "--window"}, "--window"},
        {"a film no player takes", {"--parts", "2", "--out", dir.File("a"), "--video", dir.File("film.avi")}, ".mp4"},
        {"both jobs", {"--parts", "2", "--out", dir.File("a"), "--slurm", "--parallel"}, "give one"},
        {"a line break for parallel",
         {"--parts", "2", "--out", dir.File("a"), "--parallel", "--drape", "x\ny"},
         "line break"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"farm", script};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const THostRun run = RunHost(arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        // One line break in all means that the message ends in one and holds none inside, also in
        // the case whose argument is itself broken over two lines.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Err.rfind("terrain-host: ", 0), 0u) << c.Name << ": " << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Says)) << c.Name << ": " << run.Err;
        // The cases share the folder a, so a run that made it would fail the cases after it too.
        EXPECT_FALSE(fs::exists(dir.File("a"))) << c.Name;
        EXPECT_EQ(FilesIn(taken), before) << c.Name;
    }
}

TEST(FarmPlan, FramesAreSharedEvenlyAndTheJobsQuoteEveryWord)
{
    const std::vector<TFarmPart> parts = SplitFrames(10, 10, 4);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts.front().First, 10);
    EXPECT_EQ(parts.back().Last, 19);
    // Each part starts one past the end of the one before; with both ends checked above, 10 to 19
    // is covered without gap or overlap. Last belongs to the part, so a difference of 1 or 2 means
    // two or three frames.
    for (size_t k = 1; k < parts.size(); ++k) {
        EXPECT_EQ(parts[k].First, parts[k - 1].Last + 1);
        EXPECT_GE(parts[k].Last - parts[k].First, 1);
        EXPECT_LE(parts[k].Last - parts[k].First, 2);
    }

    // A path that would be shell code unquoted comes back from the shell as the one word it is.
    TTempDir dir;
    const std::string nasty = "it's $(touch " + dir.File("pwned") + ") `x` \"q\" ; a\\b";
    // printf with '%s' adds no line break and reads no escapes in its argument, so the output can
    // be compared with the path as a whole.
    const THostRun echo = RunHostless("printf '%s' " + ShellQuoted(nasty));
    ASSERT_EQ(echo.ExitCode, 0) << echo.Err;
    EXPECT_EQ(echo.Out, nasty);
    EXPECT_FALSE(fs::exists(dir.File("pwned")));

    TFarmPlan plan;
    plan.Folder = "/films/a 'b'";
    plan.Parts = parts;
    const TFarmCommand command{"/opt/terrain host", "play", "/work/it's", {nasty, "--size", "64x36"}};
    const std::string job = SlurmJobScript(plan, command);
    EXPECT_TRUE(Contains(job, "#SBATCH --array=0-3\n")) << job;
    EXPECT_TRUE(Contains(job, ShellQuoted(nasty))) << job;
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote is
    // added and the word is opened again.
    EXPECT_TRUE(Contains(job, "cd '/work/it'\\''s' || exit 1\n")) << job;
    const std::string lines = ParallelCommands(plan, command);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << "a line a part";
    // The first part takes frames 10 and 11, so the second has 12 to 14. Its number follows the
    // closing quote directly, and the shell joins the two into one word ending in part-1.
    EXPECT_TRUE(Contains(lines, "--frames 12-14 --out '/films/a '\\''b'\\''/part-'1 ")) << lines;
}

}  // namespace
