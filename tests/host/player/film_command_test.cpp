// terrain-host film: one film from one script, its recipe kept in the script. The film of a saved
// recipe is the film of the same options given, and the film retime, lift and play make one after
// another; --save and --show; bad recipes refused in one line with nothing written.
#include "host/player/film_command.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "flight/film_recipe.h"
#include "host/kit/recipe_options.h"
#include "host_test_support.h"
#include "support/test_files.h"
#include "tools/flight_command_support.h"

namespace {

using namespace flight_commands;
namespace fs = std::filesystem;

// The frames a run wrote into `folder`, by name.
std::vector<std::pair<std::string, std::string>> FramesIn(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> frames;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("frame-", 0) == 0)
            frames.emplace_back(entry.path().filename().string(), ReadBytes(entry.path().string()));
    std::sort(frames.begin(), frames.end());
    return frames;
}

const std::vector<std::string> FilmOptions = {"--speed",          "2000",    "--fps",  "12",     "--ease",    "1",
                                              "--terrain-follow", "200",     "--size", "96x54",  "--samples", "1",
                                              "--colours",        "natural", "--sun",  "120,25", "--haze",    "2"};

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The recipe's table names options film has, and the paths among them: a key that no row reads would
// be taken and then do nothing.
TEST(FilmCommand, EveryOptionOfTheRecipeIsARowOfFilm)
{
    const TRecipeRules& rules = FilmRecipeRules();
    const auto isRow = [](const std::string& name) {
        const auto& rows = FilmCommandLine().Options;
        return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.Name == name; });
    };
    for (const std::string& option : rules.Options) EXPECT_TRUE(isRow(option)) << option;
    for (const std::string& option : rules.Paths)
        EXPECT_NE(std::find(rules.Options.begin(), rules.Options.end(), option), rules.Options.end()) << option;
    for (const auto& [option, replaced] : rules.Replaces) {
        EXPECT_TRUE(isRow(option)) << option;
        for (const std::string& other : replaced) EXPECT_TRUE(isRow(other)) << other;
    }
}

TEST(FilmCommand, ASavedRecipeMakesTheFilmOfItsOptionsAsRetimeLiftAndPlayMakeIt)
{
    TTempDir dir;
    WriteText(dir.File("f.srp"), BunchedFlight());
    THostRun run = RunHost(With({"film", dir.File("f.srp"), "--out", dir.File("given"), "--save"}, FilmOptions));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<TRecipeEntry> recipe = ReadFilmRecipe(ReadBytes(dir.File("f.srp")));
    ASSERT_EQ(recipe.size(), 9u);
    EXPECT_EQ(recipe[0], (TRecipeEntry{"speed", "2000"}));
    EXPECT_EQ(recipe[3], (TRecipeEntry{"terrain-follow", "200"}));
    EXPECT_EQ(ParametersOf(ReadBytes(dir.File("f.srp"))), ParametersOf(BunchedFlight())) << "the path as it was";

    run = RunHost({"film", dir.File("f.srp"), "--out", dir.File("recipe")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto frames = FramesIn(dir.File("given"));
    ASSERT_GT(frames.size(), 20u);
    EXPECT_TRUE(FramesIn(dir.File("recipe")) == frames) << "the recipe's film is the options' film, byte for byte";

    // Each tool reads the recipe as its defaults: retime, lift and play one after another make it too.
    ASSERT_EQ(RunHost({"retime", dir.File("f.srp"), "--out", dir.File("timed.srp")}).ExitCode, 0);
    ASSERT_EQ(RunHost({"lift", dir.File("timed.srp"), "--out", dir.File("low.srp")}).ExitCode, 0);
    run = RunHost({"play", dir.File("low.srp"), "--out", dir.File("tools")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(FramesIn(dir.File("tools")) == frames) << "retime, lift and play make the same film";

    // The command line overrides the recipe, and --show says where each value comes from.
    run = RunHost({"film", dir.File("f.srp"), "--show", "--size", "64x36"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "size=64x36                  # the command line\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "speed=2000                  # " + dir.File("f.srp") + ": [Film]\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "terrain=demo                # " + dir.File("f.srp") + ": [Terrain]")) << run.Out;
    EXPECT_FALSE(Contains(run.Out, "size=96x54")) << run.Out;
}

TEST(FilmCommand, SaveReplacesTheKeysGivenAndThoseTheyStandForAndKeepsEveryOtherLine)
{
    TTempDir dir;
    ::mkdir(dir.File("maps").c_str(), 0755);
    WriteRaster(dir.File("maps/map.tif"), "GTiff", [] {
        TRasterSpec spec;
        spec.Width = 4, spec.Height = 3, spec.Bands = 3;
        spec.Values.assign(36, 200);
        spec.HasTransform = false;
        return spec;
    }());
    WriteText(dir.File("f.srp"), BunchedFlight() + "[Film]\n; the client's cut\nSpeed=100\nsun-at=2024-06-21 09:30\n" +
                                     "[After]\nkept=yes\n");
    // The drape is given from the working folder and saved as the script's folder sees it.
    THostRun run = RunHostless("cd " + dir.File("maps") + " && " +
                               HostCommandLine({"film", "../f.srp", "--save", "--duration", "30", "--sun", "90,10",
                                                "--drape", "map.tif", "--no-shadows"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string saved = ReadBytes(dir.File("f.srp"));
    EXPECT_TRUE(Contains(saved, "[Film]\n; the client's cut\nduration=30\nsun=90,10\ndrape=maps/map.tif\n"
                                "no-shadows=yes\n[After]\nkept=yes\n"))
        << saved;
    EXPECT_TRUE(Contains(saved, "\n[Terrain]\nFile=demo\n")) << saved;
    run = RunHost({"film", dir.File("f.srp"), "--show"});
    EXPECT_TRUE(Contains(run.Out, "drape=" + dir.File("maps/map.tif"))) << run.Out;
}

TEST(FilmCommand, ABadRecipeIsOneLineAndNothingIsWritten)
{
    TTempDir dir;
    ::mkfifo(dir.File("pipe.tif").c_str(), 0600);
    const struct {
        const char* Recipe;
        const char* Says;
    } cases[] = {
        {"speed=100\ncolour=natural\n", "f.srp: [Film] colour=natural: no such option of the recipe"},
        {"speed=100\ncolours=sepia\n", "f.srp: [Film] colours=sepia: --colours needs "},
        {"size=0x10\n", "f.srp: [Film] size=0x10: --size needs"},
        {"sun=400,10\n", "f.srp: [Film] sun=400,10: --sun needs AZIMUTH,ALTITUDE"},
        {"drape=missing.tif\n", "missing.tif: no such file"},
        {"terrain=pipe.tif\n", "pipe.tif: not a regular file (a pipe, a device or a socket)"},
        {"terrain=/dev/null\n", "/dev/null: not a regular file (a pipe, a device or a socket)"},
        {"sun=10,10\nsun-at=2024-06-21 09:30\n",
         "[Film] sun=10,10, sun-at=2024-06-21 09:30: --sun and --sun-at contradict"},
    };
    for (const auto& c : cases) {
        const std::string script = BunchedFlight() + "[Film]\nsamples=1\nsize=32x18\n" + c.Recipe;
        WriteText(dir.File("f.srp"), script);
        for (const char* more : {"--out", "--save"}) {
            std::vector<std::string> arguments = {"film", dir.File("f.srp"), more};
            if (std::string(more) == "--out") arguments.push_back(dir.File("frames"));
            ExpectOneErrorLine(RunHost(arguments), c.Says, std::string(c.Recipe) + more);
            EXPECT_FALSE(Exists(dir.File("frames"))) << c.Recipe;
            EXPECT_EQ(ReadBytes(dir.File("f.srp")), script) << c.Recipe;
        }
    }
    // The drape's path is the script's folder's, and a missing one is said to be missing.
    WriteText(dir.File("f.srp"), BunchedFlight() + "[Film]\ndrape=missing.tif\n");
    ExpectOneErrorLine(RunHost({"film", dir.File("f.srp"), "--out", dir.File("frames")}),
                       "--drape " + dir.File("missing.tif") + ": no such file", "missing drape");
}

}  // namespace
