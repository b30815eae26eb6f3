#include "host/tools/lift_command.h"

#include <cstdio>
#include <optional>

#include "flight/export_text.h"
#include "flight/flight_error.h"
#include "flight/lift.h"
#include "flight/script_frames.h"
#include "grid/ground.h"
#include "host/dem/flight_tools.h"

namespace {

const TCommandLine<TLiftOptions>& LiftCommandLine()
{
    using TRow = TOptionRow<TLiftOptions>;
    static const TCommandLine<TLiftOptions> line{
        Joined<TLiftOptions>({
            {TRow{"--min-clearance", "M", "the least height of the camera above the ground",
                  NumberInto(&TLiftOptions::MinClearance)},
             NewScriptRow(&TLiftOptions::Out)},
            PartRows(&TLiftOptions::Terrain, TerrainOptionRows()),
        }),
        ScriptArgument(&TLiftOptions::Script)};
    return line;
}

std::string LiftUsage()
{
    return "Usage: terrain-host lift SCRIPT --min-clearance M --out NEW.srp [--terrain FILE|demo]\n"
           "\n"
           "Raises the camera wherever it is less than M above the ground, and only there, as a smooth\n"
           "lift: the height added over each run of low frames rises and falls over the frames around\n"
           "it, with no kink in the height profile. Targets below the ground are raised onto it; an\n"
           "unset target height (Y -1, a level look) stays. All other heights stay as they are, and\n"
           "check --min-clearance M then passes. NEW.srp holds the same [Path Parameters] and the new\n"
           "[Path Data], so the dialog loads it unchanged; a generation in the dialog makes the old\n"
           "heights again. Give the terrain options the script was made on.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(LiftCommandLine());
}

std::string RunText(const TFrameRun& run)
{
    return run.First == run.Last ? std::to_string(run.First)
                                 : std::to_string(run.First) + "-" + std::to_string(run.Last);
}

}  // namespace

TLiftOptions ParseLiftOptions(const std::vector<std::string>& arguments)
{
    TLiftOptions options = ParseCommandLine(LiftCommandLine(), arguments);
    if (options.Help) return options;
    RequireScript("lift", options.Script);
    if (!options.MinClearance) throw THostError("lift needs --min-clearance M (see --help)");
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
    const std::optional<double>& minimum = options.MinClearance;
    const TTerrainOptions& terrainOptions = options.Terrain;

    const std::string bytes = ReadFlightScript(script);
    const std::vector<TScriptFrame> frames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    const TScriptPath path = ReadFlightPath(bytes, script);
    const THostTerrain terrain = LoadChosenTerrain(terrainOptions);
    const TGround ground(terrain.GridView());
    const TLift lift = [&] {
        try {
            return LiftFlight(frames, ground, *minimum);
        } catch (const TFlightError& error) {
            throw THostError(script + ": " + error.what());
        }
    }();
    WriteToolOutput(out, WriteScript(path, lift.Frames, bytes));

    if (lift.Stretches.empty())
        std::printf("%s: every camera keeps %s above the ground; no frame lifted\n", out.c_str(),
                    NineDigits(*minimum).c_str());
    for (const TLiftedStretch& stretch : lift.Stretches)
        std::printf("%s: frames %s lifted by %s, eased over frames %s\n", out.c_str(), RunText(stretch.Low).c_str(),
                    FixedDigits(stretch.Added, 3).c_str(), RunText(stretch.Changed).c_str());
    if (lift.TargetsRaised > 0) std::printf("%s: %d targets raised onto the ground\n", out.c_str(), lift.TargetsRaised);
    return 0;
}
