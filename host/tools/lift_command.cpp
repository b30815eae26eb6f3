/*
 * Turns a flight script into a new one whose camera keeps its clearance from the ground. The parse
 * yields the options and the script's bytes, and the run reads frames, path and terrain from those
 * same bytes. RaiseFlight computes the new frames from the clearance and the terrain's grid, and
 * the result is built up in memory before one write at the end. An error thrown on the way
 * therefore comes before the output is written.
 */
#include "host/tools/lift_command.h"

#include <cstdio>

#include "flight/script_frames.h"
#include "host/dem/script_terrain.h"
#include "host/kit/flight_tools.h"
#include "host/kit/recipe_options.h"

namespace {

// One table drives both the parsing and the option list in the help, so a row added here reaches
// both. It is built on the first call and lives until the program ends, which keeps the returned
// reference valid.
const TCommandLine<TLiftOptions>& LiftCommandLine()
{
    static const TCommandLine<TLiftOptions> line{Joined<TLiftOptions>({
                                                     PartRows(&TLiftOptions::Clearance, ClearanceOptionRows()),
                                                     {NewScriptRow(&TLiftOptions::Out)},
                                                     PartRows(&TLiftOptions::Terrain, ScriptTerrainOptionRows()),
                                                 }),
                                                 ScriptArgument(&TLiftOptions::Script)};
    return line;
}

// The option list at the end comes from the table, but the usage lines and prose above it are
// written by hand and have to be changed along with the behaviour.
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

}  // namespace

TLiftOptions ParseLiftOptions(const std::vector<std::string>& arguments, std::string& bytes)
{
    TLiftOptions options = ParseScriptCommandLine(LiftCommandLine(), arguments, "lift", bytes);
    // Help leaves before the checks, so asking for it works without a clearance or an output.
    if (options.Help) return options;
    CheckClearanceOptions(options.Clearance, "lift");
    if (!options.Clearance.Given()) throw THostError("lift needs --min-clearance M or --terrain-follow H (see --help)");
    if (options.Out.empty()) throw THostError("lift needs --out NEW.srp (see --help)");
    CheckTerrainOptions(options.Terrain);
    return options;
}

int RunLiftCommand(const std::vector<std::string>& arguments)
{
    std::string bytes;
    const TLiftOptions options = ParseLiftOptions(arguments, bytes);
    if (options.Help) return ShowUsage(LiftUsage());
    const std::string& script = options.Script;
    const std::string& out = options.Out;

    const std::vector<TScriptFrame> frames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    const TScriptPath path = ReadFlightPath(bytes, script);
    TTerrainOptions served;
    // The loader reports through `served` the terrain options it used; the terrain record below is
    // made from these, not from the ones asked for.
    const THostTerrain terrain = LoadScriptTerrain(options.Terrain, bytes, script, &served);
    const TRaisedFlight raised = RaiseFlight(options.Clearance, frames, terrain.GridView(), script);
    // Works from the inside out: the raised frames become a script, its recipe paths are adapted
    // from the old file to the new one, and the terrain record is added last.
    WriteToolOutput(
        out, WithTerrainRecordOf(
                 WithRecipePathsMoved(NewScriptBytes(script, path, raised.Frames, bytes, raised.Cause), script, out),
                 terrain, served, out));
    // Printed after the write, so the summary never announces a file whose writing threw.
    for (const std::string& line : raised.Summary) std::printf("%s: %s\n", out.c_str(), line.c_str());
    return 0;
}
