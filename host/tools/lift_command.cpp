#include "host/tools/lift_command.h"

#include <cstdio>
#include <optional>

#include "flight/export_text.h"
#include "flight/flight_error.h"
#include "flight/lift.h"
#include "flight/script_frames.h"
#include "flight/terrain_follow.h"
#include "grid/ground.h"
#include "host/kit/flight_tools.h"

namespace {

// Clearances a flight can have: none below the ground, and none so high that the terrain is no more
// than a speck (20 km, twice the highest mountains' height).
constexpr TNumberRange Clearances{0, 20000};
// Grades from a gentle rise to a near-vertical one (10 in 1, 84 degrees).
constexpr TNumberRange Grades{0, 10, true};

const TCommandLine<TLiftOptions>& LiftCommandLine()
{
    using TRow = TOptionRow<TLiftOptions>;
    static const TCommandLine<TLiftOptions> line{
        Joined<TLiftOptions>({
            {TRow{"--min-clearance", "M", "the least height of the camera above the ground, 0 to 20000",
                  NumberWithinInto(&TLiftOptions::MinClearance, Clearances)},
             TRow{"--terrain-follow", "H",
                  "instead hold the camera H above the ground all along the flight,\n"
                  "0 to 20000",
                  NumberWithinInto(&TLiftOptions::TerrainFollow, Clearances)},
             TRow{"--max-grade", "G",
                  "with --terrain-follow: the steepest climb or descent, G times\n"
                  "the horizontal distance flown, above 0 and at most 10 (default\n"
                  "0.5, one in two)",
                  NumberWithinInto(&TLiftOptions::MaxGrade, Grades)},
             NewScriptRow(&TLiftOptions::Out)},
            PartRows(&TLiftOptions::Terrain, TerrainOptionRows()),
        }),
        ScriptArgument(&TLiftOptions::Script)};
    return line;
}

std::string LiftUsage()
{
    return "Usage: terrain-host lift SCRIPT --min-clearance M --out NEW.srp [--terrain FILE|demo]\n"
           "       terrain-host lift SCRIPT --terrain-follow H [--max-grade G] --out NEW.srp\n"
           "                         [--terrain FILE|demo]\n"
           "\n"
           "Raises the camera wherever it is less than M above the ground, and only there, as a smooth\n"
           "lift: the height added over each run of low frames rises and falls over the frames around\n"
           "it, with no kink in the height profile. With --terrain-follow, holds the camera at least H\n"
           "above the ground along the whole flight instead, on the lowest profile that climbs and\n"
           "sinks no steeper than G, eased where its grade changes. Either way each target rises and\n"
           "sinks with its camera, so every frame looks the way it looked; an unset target height (Y\n"
           "-1, a level look) stays. check --min-clearance M (or H) then passes. NEW.srp holds the\n"
           "same [Path Parameters] and the new [Path Data], so the dialog loads it unchanged; a\n"
           "generation in the dialog makes the old heights again. Give the terrain options the script\n"
           "was made on.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(LiftCommandLine());
}

void PrintLift(const std::string& out, const TLift& lift, double minimum)
{
    if (lift.Stretches.empty())
        std::printf("%s: every camera keeps %s above the ground; no frame lifted\n", out.c_str(),
                    NineDigits(minimum).c_str());
    for (const TLiftedStretch& stretch : lift.Stretches)
        std::printf("%s: frames %s lifted by %s, eased over frames %s\n", out.c_str(), RunsText({stretch.Low}).c_str(),
                    FixedDigits(stretch.Added, 3).c_str(), RunsText({stretch.Changed}).c_str());
}

void PrintFollow(const std::string& out, const TTerrainFollow& follow, double grade)
{
    std::printf("%s: the camera follows the terrain %s to %s above it, at grades of at most %s (limit %s)", out.c_str(),
                FixedDigits(follow.LowestClearance, 3).c_str(), FixedDigits(follow.HighestClearance, 3).c_str(),
                FixedDigits(follow.SteepestGrade, 3).c_str(), NineDigits(grade).c_str());
    if (follow.FramesOffGrid > 0)
        std::printf("; %s outside the terrain held level", FrameCount(follow.FramesOffGrid).c_str());
    std::printf("\n");
}

}  // namespace

TLiftOptions ParseLiftOptions(const std::vector<std::string>& arguments)
{
    TLiftOptions options = ParseCommandLine(LiftCommandLine(), arguments);
    if (options.Help) return options;
    RequireScript("lift", options.Script);
    if (options.MinClearance && options.TerrainFollow)
        throw THostError("lift needs --min-clearance M or --terrain-follow H, not both");
    if (!options.MinClearance && !options.TerrainFollow)
        throw THostError("lift needs --min-clearance M or --terrain-follow H (see --help)");
    if (options.MaxGrade && !options.TerrainFollow) throw THostError("--max-grade needs --terrain-follow H");
    if (options.Out.empty()) throw THostError("lift needs --out NEW.srp (see --help)");
    CheckTerrainOptions(options.Terrain);
    return options;
}

int RunLiftCommand(const std::vector<std::string>& arguments)
{
    const TLiftOptions options = ParseLiftOptions(arguments);
    if (options.Help) return ShowUsage(LiftUsage());
    const std::string& script = options.Script;
    const std::string& out = options.Out;

    const std::string bytes = ReadFlightScript(script);
    const std::vector<TScriptFrame> frames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    const TScriptPath path = ReadFlightPath(bytes, script);
    const THostTerrain terrain = LoadChosenTerrain(options.Terrain);
    const TGround ground(terrain.GridView());
    const auto named = [&](auto&& work) {
        try {
            return work();
        } catch (const TFlightError& error) {
            throw THostError(script + ": " + error.what());
        }
    };

    if (options.TerrainFollow) {
        const double grade = options.MaxGrade.value_or(DefaultFollowGrade);
        const TTerrainFollow follow =
            named([&] { return FollowTerrain(frames, ground, *options.TerrainFollow, grade); });
        WriteToolOutput(out, NewScriptBytes(script, path, follow.Frames, bytes, "following the terrain"));
        PrintFollow(out, follow, grade);
        return 0;
    }
    const TLift lift = named([&] { return LiftFlight(frames, ground, *options.MinClearance); });
    WriteToolOutput(out, NewScriptBytes(script, path, lift.Frames, bytes, "the lift"));
    PrintLift(out, lift, *options.MinClearance);
    return 0;
}
