// A script's film recipe as the defaults of retime, lift, check and export: read by the same rows as
// the command line, overridden by it, and refused in one line, with nothing written, where it holds
// what no command line could.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "flight_command_support.h"
#include "host_test_support.h"
#include "support/test_files.h"

namespace {

using namespace flight_commands;

std::string PathDataOf(const std::string& bytes)
{
    const size_t start = bytes.find("[Path Data]");
    return bytes.substr(start, bytes.find("\n[", start) - start);
}

// The flight with a recipe of `entries` ("speed=100\n...").
std::string WithRecipe(const std::string& entries)
{
    return BunchedFlight() + "[Film]\n" + entries;
}

TEST(FilmRecipe, RetimeAndLiftTakeTheRecipeAsTheirDefaultsAndTheCommandLineOverridesIt)
{
    TTempDir dir;
    WriteText(dir.File("plain.srp"), BunchedFlight());
    WriteText(dir.File("film.srp"), WithRecipe("Speed=400\nfps=24\nease=2\nterrain-follow=150\nmax-grade=0.4\n"
                                               "colours=natural\n"));

    // The recipe alone gives what its options give on the command line, key names in any case.
    ASSERT_EQ(RunHost({"retime", dir.File("plain.srp"), "--speed", "400", "--fps", "24", "--ease", "2", "--out",
                       dir.File("given.srp")})
                  .ExitCode,
              0);
    THostRun run = RunHost({"retime", dir.File("film.srp"), "--out", dir.File("recipe.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "at 24 a second")) << run.Out;
    EXPECT_EQ(PathDataOf(ReadBytes(dir.File("recipe.srp"))), PathDataOf(ReadBytes(dir.File("given.srp"))));
    ASSERT_EQ(RunHost({"lift", dir.File("given.srp"), "--terrain-follow", "150", "--max-grade", "0.4", "--out",
                       dir.File("given-low.srp")})
                  .ExitCode,
              0);
    run = RunHost({"lift", dir.File("recipe.srp"), "--out", dir.File("recipe-low.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PathDataOf(ReadBytes(dir.File("recipe-low.srp"))), PathDataOf(ReadBytes(dir.File("given-low.srp"))));

    // Given on the command line, an option overrides the recipe's, and drops those it stands for:
    // --duration the recipe's speed, --frames its whole timing, --min-clearance its following.
    ASSERT_EQ(RunHost({"retime", dir.File("plain.srp"), "--duration", "20", "--fps", "24", "--ease", "2", "--out",
                       dir.File("given.srp")})
                  .ExitCode,
              0);
    run = RunHost({"retime", dir.File("film.srp"), "--duration", "20", "--out", dir.File("recipe.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(PathDataOf(ReadBytes(dir.File("recipe.srp"))), PathDataOf(ReadBytes(dir.File("given.srp"))));
    run = RunHost({"retime", dir.File("film.srp"), "--frames", "30", "--out", dir.File("counted.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "30 frames at a step of")) << run.Out;
    run = RunHost({"lift", dir.File("recipe.srp"), "--min-clearance", "50", "--out", dir.File("lifted.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_FALSE(Contains(run.Out, "follows the terrain")) << run.Out;
}

// export takes the recipe's picture for a camera only: csv has no use for it and is not refused.
TEST(FilmRecipe, ExportTakesTheRecipesPictureForACamera)
{
    TTempDir dir;
    WriteText(dir.File("plain.srp"), BunchedFlight());
    WriteText(dir.File("film.srp"), WithRecipe("fov=40\nsize=1920x800\nfps=24\n"));
    THostRun given =
        RunHost({"export", dir.File("plain.srp"), "--format", "chan", "--fov", "40", "--size", "1920x800"});
    THostRun recipe = RunHost({"export", dir.File("film.srp"), "--format", "chan"});
    ASSERT_EQ(recipe.ExitCode, 0) << recipe.Err;
    EXPECT_EQ(recipe.Out, given.Out);
    EXPECT_NE(recipe.Out, RunHost({"export", dir.File("plain.srp"), "--format", "chan"}).Out);
    given = RunHost({"export", dir.File("plain.srp"), "--format", "csv", "--fps", "24"});
    recipe = RunHost({"export", dir.File("film.srp"), "--format", "csv"});
    ASSERT_EQ(recipe.ExitCode, 0) << recipe.Err;
    EXPECT_EQ(recipe.Out, given.Out);
}

// The recipe's paths are the script's folder's: a script that retime and lift write into another
// folder names the same terrain and drape from there.
TEST(FilmRecipe, AScriptWrittenIntoAnotherFolderNamesTheRecipesFilesFromThere)
{
    TTempDir dir;
    for (const char* folder : {"film", "film/maps", "dem", "out", "out/deeper"})
        ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0755), 0) << folder;
    WriteRaster(dir.File("dem/hills.tif"), "GTiff", SmallUtmRaster());
    WriteText(dir.File("film/maps/ortho.png"), "");
    WriteText(dir.File("film/flight.srp"),
              WithRecipe("Terrain=../dem/hills.tif\nspeed=400\ndrape=maps/ortho.png\nterrain-follow=100\n"));
    const auto shown = [](const std::string& script) {
        const THostRun run = RunHost({"film", script, "--show"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::string values;
        for (const char* key : {"terrain=", "drape="}) {
            const size_t at = run.Out.find(key);
            values += at == std::string::npos ? "" : run.Out.substr(at, run.Out.find(' ', at) - at) + "\n";
        }
        return values;
    };
    const std::string original = shown(dir.File("film/flight.srp"));
    ASSERT_TRUE(Contains(original, "terrain=" + dir.File("dem/hills.tif"))) << original;

    THostRun run = RunHost({"retime", dir.File("film/flight.srp"), "--out", dir.File("out/timed.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(shown(dir.File("out/timed.srp")), original);
    const std::string timed = ReadBytes(dir.File("out/timed.srp"));
    EXPECT_TRUE(Contains(timed, "Terrain=../dem/hills.tif\n")) << timed;
    EXPECT_TRUE(Contains(timed, "drape=../film/maps/ortho.png\n")) << timed;
    run = RunHost({"lift", dir.File("out/timed.srp"), "--out", dir.File("out/deeper/low.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(shown(dir.File("out/deeper/low.srp")), original);
    // Into the script's own folder, the recipe stays byte for byte.
    run = RunHost({"lift", dir.File("out/timed.srp"), "--out", dir.File("out/low.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string low = ReadBytes(dir.File("out/low.srp"));
    const auto recipeOf = [](const std::string& bytes) {
        const size_t start = bytes.find("[Film]");
        return bytes.substr(start, bytes.find("\n[", start) - start);
    };
    EXPECT_EQ(recipeOf(low), recipeOf(timed));
}

TEST(FilmRecipe, ABadRecipeIsOneLineAndNothingIsWritten)
{
    TTempDir dir;
    ::mkfifo(dir.File("pipe.tif").c_str(), 0600);
    const struct {
        const char* Recipe;
        const char* Says;
    } cases[] = {
        {"speed=100\nsped=4\n", "f.srp: [Film] sped=4: no such option of the recipe (see film --help)"},
        {"out=elsewhere\n", "[Film] out=elsewhere: no such option of the recipe"},
        {"speed=fast\n", "f.srp: [Film] speed=fast: --speed needs a number above 0 and at most 1000000, not 'fast'"},
        {"speed=100\nfps=0\n", "[Film] fps=0: --fps needs a whole number from 1 to 1000, not '0'"},
        {"speed=100\nkeep-cells=maybe\n", "[Film] keep-cells=maybe: --keep-cells takes yes or no"},
        {"speed=100\nnodata=some\n", "[Film] nodata=some: --nodata needs fill-inside, fill or lowest, not 'some'"},
        {"speed=100\nduration=5\n",
         "f.srp: [Film] speed=100, duration=5: --speed and --duration contradict each other; keep one"},
        {"speed=100\nterrain-follow=50\nmin-clearance=10\n",
         "[Film] terrain-follow=50, min-clearance=10: --terrain-follow and --min-clearance contradict"},
        {"speed=100\nterrain=missing.tif\n", "missing.tif: no such file"},
        {"speed=100\nterrain=pipe.tif\n", "pipe.tif: not a regular file (a pipe, a device or a socket)"},
        {"speed=100\nterrain=/dev/zero\n", "/dev/zero: not a regular file (a pipe, a device or a socket)"},
    };
    for (const auto& c : cases) {
        WriteText(dir.File("f.srp"), WithRecipe(c.Recipe));
        ExpectOneErrorLine(RunHost({"retime", dir.File("f.srp"), "--out", dir.File("new.srp")}), c.Says, c.Recipe);
        EXPECT_FALSE(Exists(dir.File("new.srp"))) << c.Recipe;
    }
    // The terrain's path is the script's folder's.
    WriteText(dir.File("f.srp"), WithRecipe("terrain=pipe.tif\n"));
    ExpectOneErrorLine(RunHost({"check", dir.File("f.srp")}), dir.File("pipe.tif") + ": not a regular file", "check");

    // The scene's drape is refused before anything opens it, from the recipe or the command line; the
    // timeout only ends a run that waits on the pipe.
    WriteText(dir.File("f.srp"), WithRecipe("drape=pipe.tif\n"));
    const auto exportScene = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = {"export",         dir.File("f.srp"), "--format",          "blender",
                                              "--with-terrain", "--out",           dir.File("scene.py")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunHostless("timeout -k 5 60 " + HostCommandLine(arguments));
    };
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--drape", dir.File("pipe.tif")}}) {
        ExpectOneErrorLine(exportScene(more), "pipe.tif: not a regular file (a pipe, a device or a socket)",
                           "export's drape");
        EXPECT_FALSE(Exists(dir.File("scene.py")));
    }
}

}  // namespace
