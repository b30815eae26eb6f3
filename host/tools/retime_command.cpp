#include "host/tools/retime_command.h"

#include <algorithm>
#include <cstdio>

#include "flight/clearance.h"
#include "flight/export_text.h"
#include "flight/retime.h"
#include "flight/script_frames.h"
#include "grid/ground.h"
#include "grid/plan_mapping.h"
#include "host/dem/flight_tools.h"

namespace {

const TCommandLine<TRetimeOptions>& RetimeCommandLine()
{
    using TRow = TOptionRow<TRetimeOptions>;
    static const TCommandLine<TRetimeOptions> line{
        Joined<TRetimeOptions>({
            {NewScriptRow(&TRetimeOptions::Out),
             TRow{"--frames", "N", "frames of the new flight, 1 to 721 (default: as many as SCRIPT has)",
                  [](TArgumentReader& reader, TRetimeOptions& options) {
                      options.FrameCount = reader.Integer(1);
                      if (options.FrameCount > FrameCapacity)
                          throw THostError("--frames needs a whole number from 1 to " + std::to_string(FrameCapacity) +
                                           ", not " + std::to_string(options.FrameCount));
                  }}},
            PartRows(&TRetimeOptions::Terrain, TerrainOptionRows()),
        }),
        ScriptArgument(&TRetimeOptions::Script)};
    return line;
}

std::string RetimeUsage()
{
    return "Usage: terrain-host retime SCRIPT --out NEW.srp [--frames N] [--terrain FILE|demo]\n"
           "\n"
           "Writes the same flight at constant camera speed: the B-splines of the script's [Path\n"
           "Parameters] evaluated again, camera and target at the same parameters as generation pairs\n"
           "them, at equal lengths along the camera's curve in world units. The camera keeps the\n"
           "script's MinHeight. NEW.srp holds the same [Path Parameters] and the new [Path Data], so\n"
           "the dialog loads it unchanged. Give the terrain options the script was made on.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(RetimeCommandLine());
}

}  // namespace

TRetimeOptions ParseRetimeOptions(const std::vector<std::string>& arguments)
{
    TRetimeOptions options = ParseCommandLine(RetimeCommandLine(), arguments);
    if (options.Help) return options;
    RequireScript("retime", options.Script);
    if (options.Out.empty()) throw THostError("retime needs --out NEW.srp (see --help)");
    CheckTerrainOptions(options.Terrain);
    return options;
}

int RunRetimeCommand(const std::vector<std::string>& arguments)
{
    const TRetimeOptions options = ParseRetimeOptions(arguments);
    if (options.Help) return ShowUsage(RetimeUsage());
    const std::string& script = options.Script;
    const std::string& out = options.Out;
    const TTerrainOptions& terrainOptions = options.Terrain;

    const std::string bytes = ReadFlightScript(script);
    const TScriptPath path = ReadFlightPath(bytes, script);
    if (const std::string refusal = RetimeRefusal(path); !refusal.empty())
        throw THostError(script + ": cannot be retimed: " + refusal);
    const std::vector<TScriptFrame> oldFrames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    const int frameCount = options.FrameCount > 0 ? options.FrameCount
                                                  : static_cast<int>(std::min<size_t>(oldFrames.size(), FrameCapacity));

    const THostTerrain terrain = LoadChosenTerrain(terrainOptions);
    const std::vector<TScriptFrame> frames = RetimeFlight(path, TPlanMapping(terrain.GridView()), frameCount);
    WriteToolOutput(out, WriteScript(path, frames, bytes));

    // What the user gets, in the figures check reports.
    const TGround none(TGridView{});
    const TFlightCheck before = CheckFlight(oldFrames, none);
    const TFlightCheck after = CheckFlight(frames, none);
    std::printf("%s: %s at a step of %s", out.c_str(), FrameCount(frameCount).c_str(),
                FixedDigits(after.MeanStep, 3).c_str());
    if (oldFrames.size() >= 2)
        std::printf(" (the script's %d frames stepped %s to %s)", static_cast<int>(oldFrames.size()),
                    FixedDigits(before.SmallestStep, 3).c_str(), FixedDigits(before.LargestStep, 3).c_str());
    std::printf("\n");
    return 0;
}
