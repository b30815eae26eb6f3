// retime to a speed or a length in seconds, the frame rate it records for export, lift's look and
// terrain following, and the warnings of a script played over ground it was not made on, as
// terrain-host processes on the demo terrain (15390 x 11550 m, elevations 120 to 1450).
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "flight/script_frames.h"
#include "flight/script_timing.h"
#include "flight_command_support.h"
#include "host_test_support.h"
#include "support/flight_measures.h"
#include "support/test_files.h"

namespace {

using namespace flight_commands;

// `arguments` is taken by value, so the call's own braced list is extended in place and `more`
// stays as it was. The added options land after the script and --out, which keeps the command's
// name first.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The line of `text` that starts with `start`, without its end; empty when there is none.
std::string LineStarting(const std::string& text, const std::string& start)
{
    // Searching with the newline in front finds `start` only at the beginning of a later line, so
    // "24," does not match inside "124,". The first line has no newline before it and is handled
    // apart, on the next line.
    const size_t at = text.find("\n" + start);
    // rfind from position 0 can match only at 0, which makes it a test of the prefix. Otherwise
    // the line begins one past the newline found: in "a\n24,1" the newline is at 1 and the line
    // begins at 2.
    const size_t begin = text.rfind(start, 0) == 0 ? 0 : at == std::string::npos ? std::string::npos : at + 1;
    if (begin == std::string::npos) return "";
    // On a last line without a newline, find gives npos. The length is then larger than what
    // remains, and substr cuts it at the end of the text.
    return text.substr(begin, text.find('\n', begin) - begin);
}

// One refused command line: the options that follow the script and --out, and a part of the error
// line they must give. The message is searched for, not compared whole, so a row may leave out a
// number that depends on the flight.
struct TRefusal {
    const char* Command;
    std::vector<std::string> Options;
    const char* Message;
};

// Values of retime's and lift's options that make no flight: one line naming the option and the
// values it takes, exit code 1, and no output.
TEST(FilmCommands, RetimeAndLiftRefuseValuesThatMakeNoFlight)
{
    TTempDir dir;
    // The script itself can be retimed and lifted, so each refusal below comes from the options
    // alone.
    WriteText(dir.File("f.srp"), BunchedFlight());
    // The limits that combine two options can be followed by hand. Two eases of 6 seconds need 12,
    // more than a duration of 10. 100000 seconds at 24 a second are 2400000 frames. A speed of
    // 0.001 at 30 a second covers only some 33 units in 1000000 frames. An ease of 100 seconds up
    // to speed 1000 averages 500, so it covers 50000 at each end.
    const TRefusal refusals[] = {
        {"retime", {"--speed", "0"}, "--speed needs a number above 0 and at most 1000000, not '0'"},
        {"retime", {"--speed", "-5"}, "--speed needs a number above 0 and at most 1000000, not '-5'"},
        {"retime", {"--speed", "fast"}, "--speed needs a number above 0 and at most 1000000, not 'fast'"},
        {"retime", {"--duration", "0"}, "--duration needs a number above 0 and at most 1000000, not '0'"},
        {"retime", {"--speed", "10", "--ease", "-1"}, "--ease needs a number from 0 to 3600, not '-1'"},
        {"retime", {"--speed", "10", "--fps", "0"}, "--fps needs a whole number from 1 to 1000, not '0'"},
        {"retime", {"--speed", "10", "--fps", "1001"}, "--fps needs a whole number from 1 to 1000, not '1001'"},
        {"retime", {"--speed", "10", "--duration", "5"}, "retime needs --speed M/S or --duration SECONDS, not both"},
        {"retime",
         {"--speed", "10", "--frames", "100"},
         "retime needs --frames N or --speed M/S or --duration SECONDS, not both"},
        {"retime", {"--fps", "24"}, "--fps needs --speed M/S or --duration SECONDS"},
        {"retime", {"--ease", "2"}, "--ease needs --speed M/S or --duration SECONDS"},
        {"retime", {"--duration", "10", "--ease", "6"}, "--ease 6 needs a --duration of at least 12 seconds"},
        {"retime",
         {"--speed", "0.001"},
         "frames at 30 a second, more than the 1000000 a script may hold: choose a higher --speed or a lower --fps"},
        {"retime",
         {"--duration", "100000", "--fps", "24"},
         "more than the 1000000 a script may hold: choose a shorter --duration or a lower --fps"},
        {"retime",
         {"--speed", "1000", "--ease", "100"},
         "--ease 100 at --speed 1000 needs a flight of at least 100000 (50000 for each ease), and the camera's "
         "curve of "},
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
        {"lift", {"--min-clearance", "100", "--max-grade", "1"}, "--max-grade needs --terrain-follow H"},
        {"lift",
         {"--min-clearance", "100", "--terrain-follow", "100"},
         "lift needs --min-clearance M or --terrain-follow H, not both"},
        {"lift", {}, "lift needs --min-clearance M or --terrain-follow H"},
    };
    // The rows share one folder and one script. `what` rebuilds the command and its options, so
    // that a failure tells which row it belongs to.
    for (const TRefusal& r : refusals) {
        std::string what = r.Command;
        for (const std::string& option : r.Options) what += " " + option;
        // The output is named after the command and must not exist after any row. A file left
        // behind by one row would also fail the later rows of the same command.
        const std::string out = dir.File(std::string(r.Command) + ".srp");
        ExpectOneErrorLine(RunHost(With({r.Command, dir.File("f.srp"), "--out", out}, r.Options)), r.Message, what);
        EXPECT_FALSE(Exists(out)) << what;
    }
}

// At 50 a second the bunched flight's curve of about 15 km takes some 7000 frames at 24 a second,
// far beyond the dialog's 721; the rate is recorded for export and the next retime.
TEST(FilmCommands, RetimeFliesTheWholeCurveAtTheSpeedAndRecordsTheRate)
{
    TTempDir dir;
    WriteText(dir.File("f.srp"), BunchedFlight());
    THostRun run = RunHost(
        {"retime", dir.File("f.srp"), "--out", dir.File("r.srp"), "--speed", "50", "--fps", "24", "--ease", "2"});
    // An assertion that ends the test here: what follows reads r.srp, which a failed run would not
    // have written.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, " frames at 24 a second, ")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, " along the camera's curve at 50.0")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, ", eased over 2 seconds at either end")) << run.Out;

    const std::string bytes = ReadBytes(dir.File("r.srp"));
    EXPECT_EQ(RecordedFramesPerSecond(bytes, "r.srp"), 24);
    // The frame rate has to be recorded outside [Path Parameters]: that section is compared as
    // text, from its header to the next one, and an added key would show.
    EXPECT_EQ(ParametersOf(bytes), ParametersOf(BunchedFlight())) << "the dialog loads it unchanged";
    EXPECT_TRUE(Contains(bytes, "[Notes]\nkept=1\n")) << "other sections are kept";
    const std::vector<TScriptFrame> frames = ReadScriptFrames(dir.File("r.srp"));
    ASSERT_GT(frames.size(), 5000u);
    const std::vector<double> steps = CameraSteps(frames);
    // Leaves out the 2 x 24 = 48 steps of the ease at either end; between them each step must be
    // 50 / 24 = 2.083, within 1 percent. The bound adds to m instead of subtracting from the size,
    // which is unsigned and would wrap on a short list.
    for (size_t m = 2 * 24; m + 2 * 24 < steps.size(); ++m)
        ASSERT_NEAR(steps[m], 50.0 / 24, 0.01 * 50 / 24) << "frame " << m + 1;
    // The bound is 0.0208. A speed that rose in a straight line to 50 over 2 seconds would already
    // cover 0.5 x 25 / 24² = 0.0217 in its first frame, so the ease has to start more gently than
    // that.
    EXPECT_LT(steps.front(), 0.01 * 50 / 24) << "from rest";
    EXPECT_LT(steps.back(), 0.01 * 50 / 24) << "to rest";
    // Four of the flight's control points lie at 900 and two at 950 or 1000, so the curve has to
    // be held up to the script's MinHeight of 1000.
    for (const TScriptFrame& f : frames) ASSERT_GE(f.CameraY, 1000.0f) << "MinHeight";

    // The times of the export are the recorded rate's, unless told otherwise.
    run = RunHost({"export", dir.File("r.srp"), "--format", "csv"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Frame 24 at 24 frames a second falls on second 1. The comma after the 1 is part of the
    // comparison, so a time such as 1.25 would not pass.
    EXPECT_EQ(LineStarting(run.Out, "24,").substr(0, 5), "24,1,") << run.Out.substr(0, 400);
    run = RunHost({"export", dir.File("r.srp"), "--format", "csv", "--fps", "30"});
    // --fps goes before the recorded 24: now it is frame 30 that falls on second 1.
    EXPECT_EQ(LineStarting(run.Out, "30,").substr(0, 5), "30,1,");
    run = RunHost({"export", dir.File("r.srp"), "--format", "json"});
    EXPECT_TRUE(Contains(run.Out, "\"fps\": 24")) << run.Out.substr(0, 400);

    // A second retime keeps the recorded rate: 60 seconds at 24 a second.
    run = RunHost({"retime", dir.File("r.srp"), "--out", dir.File("s.srp"), "--duration", "60"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // 60 seconds x 24 = 1440 frames. No --fps is given, so the 24 can only come from the script
    // that the first retime wrote.
    EXPECT_EQ(ReadScriptFrames(dir.File("s.srp")).size(), 1440u);
    EXPECT_EQ(RecordedFramesPerSecond(ReadBytes(dir.File("s.srp")), "s.srp"), 24);
}

TEST(FilmCommands, ARecordedRateThatDoesNotReadIsNamedUnlessARateIsGiven)
{
    TTempDir dir;
    // "2x4" begins with a digit: a reader that stopped at the first other character would take it
    // for 2 and time the export wrongly without a word.
    WriteText(dir.File("f.srp"),
              "[Playback]\nFramesPerSecond=2x4\n" +
                  ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}, {1100, 5000, 1000, 1200, 5000, 1000}}));
    ExpectOneErrorLine(RunHost({"export", dir.File("f.srp"), "--format", "csv", "--out", dir.File("f.csv")}),
                       "f.srp: [Playback] FramesPerSecond: '2x4' is not a whole number of 1 to 1000 (give --fps N)",
                       "a malformed rate");
    EXPECT_FALSE(Exists(dir.File("f.csv")));
    // With --fps the recorded rate is not needed, and the same script exports. Frame 1 at 10 a
    // second has the time 0.1. Without --out the rows arrive on standard output.
    const THostRun run = RunHost({"export", dir.File("f.srp"), "--format", "csv", "--fps", "10"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "\n1,0.1,")) << run.Out;
}

// A script whose cameras lie far off the demo terrain (UTM coordinates of another one) and another
// whose frames 1-2 and 4 fly under the ground: export and retime say so on stderr, as check lists
// the frames, and still succeed.
TEST(FilmCommands, ExportAndRetimeWarnOfAnotherTerrainAndOfFramesUnderTheGround)
{
    TTempDir dir;
    WriteText(dir.File("utm.srp"), ScriptText({{744927, 1500, 4059270, 745027, 1400, 4059270},
                                               {745027, 1500, 4059270, 745127, 1400, 4059270},
                                               {745127, 1500, 4059270, 745227, 1400, 4059270}}));
    THostRun run = RunHost({"export", dir.File("utm.srp"), "--format", "csv", "--out", dir.File("utm.csv")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // The whole of stderr is compared, so the cameras outside must give this one line and no
    // second one about the ground, which is unknown where they are.
    EXPECT_EQ(run.Err, "terrain-host: warning: 3 of 3 cameras lie outside demo terrain: is this the terrain the "
                       "script was made on? (give the terrain options it was made on)\n");

    // The demo's ground is never below 120, so cameras at 0 and 10 are under it wherever they
    // stand: frames 1, 2 and 4. Frame 2's target is under it too, but the warning counts cameras.
    WriteText(dir.File("low.srp"), ScriptText({{1000, 5000, 1000, 1100, 5000, 1000},
                                               {1100, 0, 1000, 1200, 5000, 1000},
                                               {1200, 0, 1000, 1300, 0, 1000},
                                               {1300, 5000, 1000, 1400, 5000, 1000},
                                               {1400, 10, 1000, 1500, 5000, 1000}}));
    run = RunHost({"export", dir.File("low.srp"), "--format", "csv", "--out", dir.File("low.csv")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "terrain-host: warning: 3 frames with the camera under the ground: 1-2, 4\n");
    EXPECT_TRUE(Contains(RunHost({"check", dir.File("low.srp")}).Out, "Camera below the ground: 1-2, 4\n"));

    // Retime: the script's own frames lie off this terrain, and its new frames (MinHeight 0, points
    // at 100) fly under the ground; the summary counts both.
    std::string other = BunchedFlight();
    // Without this, MinHeight would hold the new frames at 1000 or higher and hide the effect of
    // the low points set next.
    other.replace(other.find("MinHeight=1000"), 14, "MinHeight=0");
    // Replaces the height between the two colons of each control point: "20:900:20" becomes
    // "20:100:20", under the demo's lowest ground of 120. The "=" in the search ties the match to
    // the start of a value. The view points, at 700, stay as they are.
    for (const char* point :
         {"20:900:20", "25:900:22", "30:950:25", "150:1200:100", "300:1000:200", "305:900:205", "310:900:210"}) {
        std::string low = point;
        low.replace(low.find(':') + 1, low.rfind(':') - low.find(':') - 1, "100");
        other.replace(other.find(std::string("=") + point), std::string(point).size() + 1, "=" + low);
    }
    // Moves the Z of the 60 saved cameras from 1000 to -90000, far off the terrain. The
    // replacement does not hold the text searched for, so the loop comes to an end. The control
    // points stay on the plan view, so the frames retime makes from them lie on the terrain.
    for (size_t at = other.find(":0:1000:"); at != std::string::npos; at = other.find(":0:1000:", at + 1))
        other.replace(at, 8, ":0:-90000:");
    WriteText(dir.File("other.srp"), other);
    run = RunHost({"retime", dir.File("other.srp"), "--out", dir.File("r.srp"), "--speed", "200"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "terrain-host: warning: 60 of 60 cameras lie outside demo terrain: is this the "
                                  "terrain the script was made on?"))
        << run.Err;
    // The newline in front makes this match a warning that follows another line, not the first
    // one.
    EXPECT_TRUE(Contains(run.Err, "\nterrain-host: warning: ")) << "a second line, for the frames under the ground";
    EXPECT_TRUE(Contains(run.Out, "; warnings: 60 of 60 cameras outside the terrain, ")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, " with the camera under the ground\n")) << run.Out;

    // A flight made here and flown above the ground: nothing to say.
    run = RunHost({"retime", dir.File("r.srp"), "--out", dir.File("s.srp")});
    // r.srp holds frames made on this terrain, so the question about another terrain must be gone.
    // Its points are still at a height of 100, which is why only that part of stderr is tested.
    EXPECT_FALSE(Contains(run.Err, "outside demo terrain")) << run.Err;
    WriteText(dir.File("high.srp"), ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}}));
    run = RunHost({"export", dir.File("high.srp"), "--format", "csv"});
    EXPECT_EQ(run.Err, "");
}

// A level flight at 700 m across the demo terrain's ridges, looking ahead and down: lifted, or
// following the terrain, every frame looks the way it looked and check passes.
TEST(FilmCommands, LiftKeepsTheLookAndTerrainFollowingHoldsTheClearance)
{
    TTempDir dir;
    std::vector<TFrame> level;
    // Each camera looks 300 m ahead and 300 m down, 45 degrees below level, and stands 50 m
    // further east than the one before. The limit on the climb below builds on that step of 50.
    for (int m = 0; m < 300; ++m) level.push_back({500.0 + 50 * m, 700, 5000, 800.0 + 50 * m, 400, 5000});
    WriteText(dir.File("f.srp"), ScriptText(level));
    // Read back from the script, so that the frames before and after have both been through the
    // same rounding to singles and the same text.
    const std::vector<TScriptFrame> frames = ReadScriptFrames(dir.File("f.srp"));

    // The first list spells out its type because the braced lists after it cannot tell the loop
    // what they are.
    for (const std::vector<std::string>& how : {std::vector<std::string>{"--min-clearance", "150"},
                                                {"--terrain-follow", "150"},
                                                {"--terrain-follow", "150", "--max-grade", "0.2"}}) {
        const std::string what = how[0] + " " + how[1] + (how.size() > 2 ? " " + how[2] + " " + how[3] : "");
        const THostRun run = RunHost(With({"lift", dir.File("f.srp"), "--out", dir.File("l.srp")}, how));
        ASSERT_EQ(run.ExitCode, 0) << what << ": " << run.Err;
        // Exit code 0 stands for no frame under the minimum; check gives 3 when there is one.
        EXPECT_EQ(RunHost({"check", dir.File("l.srp"), "--min-clearance", "150"}).ExitCode, 0) << what;
        const std::vector<TScriptFrame> lifted = ReadScriptFrames(dir.File("l.srp"));
        ASSERT_EQ(lifted.size(), frames.size()) << what;
        // The limit the climb is held to: 0.2 where --max-grade gives it, otherwise 0.5.
        const double grade = how.size() > 2 ? 0.2 : 0.5;
        double largestPitchChange = 0;
        for (size_t m = 0; m < frames.size(); ++m) {
            // Camera and target have to rise together. Were the camera alone raised by 100 m, its
            // look would tip from 45 to 53.1 degrees below level, atan(400 / 300).
            largestPitchChange = std::max(largestPitchChange, std::fabs(PitchOf(lifted[m]) - PitchOf(frames[m])));
            if (how[0] == "--terrain-follow" && m > 0) {
                // Over a step of 50 m the height may change by 25 m at a grade of 0.5 and by 10 m
                // at 0.2; the 1e-3 allows for heights rounded to singles. Frame 0 has none before
                // it and is left out. --min-clearance alone promises no such limit.
                EXPECT_LE(std::fabs(double(lifted[m].CameraY) - lifted[m - 1].CameraY), grade * 50 + 1e-3)
                    << what << ", frame " << m;
            }
        }
        EXPECT_LT(largestPitchChange, 1.0) << what;
        if (how[0] == "--terrain-follow") {
            // The lowest clearance reached is the height asked for: the camera comes down to 150
            // somewhere and does not merely stay above it.
            EXPECT_TRUE(Contains(run.Out, "l.srp: the camera follows the terrain 150.000 to ")) << run.Out;
        }
    }
}

}  // namespace
