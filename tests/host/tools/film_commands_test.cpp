// lift's look and terrain following, as terrain-host processes on the demo terrain (15390 x 11550 m,
// elevations 120 to 1450).
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "flight/script_frames.h"
#include "flight_command_support.h"
#include "host_test_support.h"
#include "support/flight_measures.h"
#include "support/test_files.h"

namespace {

using namespace flight_commands;

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

struct TRefusal {
    const char* Command;
    std::vector<std::string> Options;
    const char* Message;
};

// Values of lift's options that make no flight: one line naming the option and the values it takes,
// exit code 1, and no output.
TEST(FilmCommands, LiftRefusesValuesThatMakeNoFlight)
{
    TTempDir dir;
    WriteText(dir.File("f.srp"), BunchedFlight());
    const TRefusal refusals[] = {
        {"lift", {"--min-clearance", "-5"}, "--min-clearance needs a number from 0 to 20000, not '-5'"},
        {"lift", {"--min-clearance", "20001"}, "--min-clearance needs a number from 0 to 20000, not '20001'"},
        {"lift", {"--terrain-follow", "-1"}, "--terrain-follow needs a number from 0 to 20000, not '-1'"},
        {"lift", {"--terrain-follow", "1e6"}, "--terrain-follow needs a number from 0 to 20000, not '1e6'"},
        {"lift",
         {"--terrain-follow", "100", "--max-grade", "0"},
         "--max-grade needs a number above 0 and at most 10, not '0'"},
        {"lift",
         {"--terrain-follow", "100", "--max-grade", "11"},
         "--max-grade needs a number above 0 and at most 10, not '11'"},
        {"lift", {"--min-clearance", "100", "--max-grade", "1"}, "--max-grade goes with --terrain-follow H"},
        {"lift",
         {"--min-clearance", "100", "--terrain-follow", "100"},
         "lift takes --min-clearance M or --terrain-follow H, not both"},
        {"lift", {}, "lift needs --min-clearance M or --terrain-follow H"},
    };
    for (const TRefusal& r : refusals) {
        std::string what = r.Command;
        for (const std::string& option : r.Options) what += " " + option;
        const std::string out = dir.File(std::string(r.Command) + ".srp");
        ExpectOneErrorLine(RunHost(With({r.Command, dir.File("f.srp"), "--out", out}, r.Options)), r.Message, what);
        EXPECT_FALSE(Exists(out)) << what;
    }
}

// A level flight at 700 m across the demo terrain's ridges, looking ahead and down: lifted, or
// following the terrain, every frame looks the way it looked and check passes.
TEST(FilmCommands, LiftKeepsTheLookAndTerrainFollowingHoldsTheClearance)
{
    TTempDir dir;
    std::vector<TFrame> level;
    for (int m = 0; m < 300; ++m) level.push_back({500.0 + 50 * m, 700, 5000, 800.0 + 50 * m, 400, 5000});
    WriteText(dir.File("f.srp"), ScriptText(level));
    const std::vector<TScriptFrame> frames = ReadScriptFrames(dir.File("f.srp"));

    for (const std::vector<std::string>& how : {std::vector<std::string>{"--min-clearance", "150"},
                                                {"--terrain-follow", "150"},
                                                {"--terrain-follow", "150", "--max-grade", "0.2"}}) {
        const std::string what = how[0] + " " + how[1] + (how.size() > 2 ? " " + how[2] + " " + how[3] : "");
        const THostRun run = RunHost(With({"lift", dir.File("f.srp"), "--out", dir.File("l.srp")}, how));
        ASSERT_EQ(run.ExitCode, 0) << what << ": " << run.Err;
        EXPECT_EQ(RunHost({"check", dir.File("l.srp"), "--min-clearance", "150"}).ExitCode, 0) << what;
        const std::vector<TScriptFrame> lifted = ReadScriptFrames(dir.File("l.srp"));
        ASSERT_EQ(lifted.size(), frames.size()) << what;
        const double grade = how.size() > 2 ? 0.2 : 0.5;
        double largestPitchChange = 0;
        for (size_t m = 0; m < frames.size(); ++m) {
            largestPitchChange = std::max(largestPitchChange, std::fabs(PitchOf(lifted[m]) - PitchOf(frames[m])));
            if (how[0] == "--terrain-follow" && m > 0) {
                EXPECT_LE(std::fabs(double(lifted[m].CameraY) - lifted[m - 1].CameraY), grade * 50 + 1e-3)
                    << what << ", frame " << m;
            }
        }
        EXPECT_LT(largestPitchChange, 1.0) << what;
        if (how[0] == "--terrain-follow") {
            EXPECT_TRUE(Contains(run.Out, "l.srp: the camera follows the terrain 150.000 to ")) << run.Out;
        }
    }
}

}  // namespace
