/*
 * Runs the retime command: reads the options, checks them, reads the script, computes the new
 * flight over the chosen terrain, writes it and prints a summary. Everything that can refuse the
 * script comes before the terrain is loaded, and the output is written only after the frames are
 * complete. A problem ends the command by an exception; a normal return is 0.
 */
#include "host/retime_command.h"

#include <algorithm>
#include <cstdio>

#include "flight/clearance.h"
#include "flight/export_text.h"
#include "flight/retime.h"
#include "flight/script_frames.h"
#include "grid/ground.h"
#include "grid/plan_mapping.h"
#include "host/flight_tools.h"

namespace {

std::string RetimeUsage()
{
    // The limit of 721 is spelled out here, while the check of --frames uses FrameCapacity: a
    // change of the constant needs this text changed too.
    return "Usage: terrain-host retime SCRIPT --out NEW.srp [--frames N] [--terrain FILE|demo]\n"
           "\n"
           "Writes the same flight at constant camera speed: the B-splines of the script's [Path\n"
           "Parameters] evaluated again, camera and target at the same parameters as generation pairs\n"
           "them, at equal lengths along the camera's curve in world units. The camera keeps the\n"
           "script's MinHeight. NEW.srp holds the same [Path Parameters] and the new [Path Data], so\n"
           "the dialog loads it unchanged. Give the terrain options the script was made on.\n"
           "\n"
           "Options:\n"
           "  --out FILE          the new script (written whole or not at all; may be SCRIPT itself)\n"
           "  --frames N          frames of the new flight, 1 to 721 (default: as many as SCRIPT has)\n" +
           FlightTerrainUsage();
}

}  // namespace

int RunRetimeCommand(const std::vector<std::string>& arguments)
{
    TArgumentReader reader(arguments);
    TTerrainOptions terrainOptions;
    std::string script, out;
    // 0 means that --frames was not given; the script's own frame count then replaces it.
    int frameCount = 0;
    while (reader.Next()) {
        const std::string& option = reader.Name();
        // An argument that is no option is the script. Terrain options are offered to
        // ReadTerrainOption before the command's own names are compared, and whatever nobody takes
        // ends in reader.Unknown().
        if (!reader.IsOption())
            TakeScriptArgument(script, option);
        else if (ReadTerrainOption(reader, terrainOptions))
            continue;
        else if (option == "--out")
            out = reader.Value();
        else if (option == "--frames") {
            frameCount = reader.Integer(1);
            if (frameCount > FrameCapacity)
                throw THostError("--frames needs a whole number from 1 to " + std::to_string(FrameCapacity) + ", not " +
                                 std::to_string(frameCount));
        } else if (option == "--help" || option == "-h") {
            // Help returns from within the loop, before the checks for a script and --out, so that
            // it works without them.
            reader.NoValue();
            std::fputs(RetimeUsage().c_str(), stdout);
            return 0;
        } else
            reader.Unknown();
    }
    // Checked after the loop because the arguments may come in any order.
    RequireScript("retime", script);
    if (out.empty()) throw THostError("retime needs --out NEW.srp (see --help)");
    CheckTerrainOptions(terrainOptions);

    // The script is read once and everything below works from these bytes, including WriteScript.
    // That is why --out may name SCRIPT itself: nothing reads the file again after it is replaced.
    const std::string bytes = ReadFlightScript(script);
    const TScriptPath path = ReadFlightPath(bytes, script);
    // Asked before RetimeFlight, so that an unsuitable path is reported with the script's name and
    // the reason.
    if (const std::string refusal = RetimeRefusal(path); !refusal.empty())
        throw THostError(script + ": cannot be retimed: " + refusal);
    const std::vector<TScriptFrame> oldFrames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    // A script with more frames than FrameCapacity is cut to that number, the same limit that
    // --frames has.
    if (frameCount == 0) frameCount = static_cast<int>(std::min<size_t>(oldFrames.size(), FrameCapacity));

    const THostTerrain terrain = LoadChosenTerrain(terrainOptions);
    // The terrain's grid supplies the mapping in which lengths along the curve are measured, so
    // other terrain options would space the frames differently.
    const std::vector<TScriptFrame> frames = RetimeFlight(path, TPlanMapping(terrain.GridView()), frameCount);
    WriteToolOutput(out, WriteScript(path, frames, bytes));

    // What the user gets, in the figures check reports.
    const TGround none(TGridView{});
    // Both flights are measured against a ground made from an empty grid, since only the step
    // lengths are printed here.
    const TFlightCheck before = CheckFlight(oldFrames, none);
    const TFlightCheck after = CheckFlight(frames, none);
    std::printf("%s: %s at a step of %s", out.c_str(), FrameCount(frameCount).c_str(),
                FixedDigits(after.MeanStep, 3).c_str());
    // A step needs two frames; with fewer, the script has no range to compare with.
    if (oldFrames.size() >= 2)
        std::printf(" (the script's %d frames stepped %s to %s)", static_cast<int>(oldFrames.size()),
                    FixedDigits(before.SmallestStep, 3).c_str(), FixedDigits(before.LargestStep, 3).c_str());
    std::printf("\n");
    return 0;
}
