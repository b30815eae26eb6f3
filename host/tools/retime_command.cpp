/*
 * Writes a flight again at constant camera speed, in one of two ways. A timed flight gets its
 * frame count from a speed or duration and a frame rate; otherwise a given or inherited count is
 * spread along the path. Both ways leave new frames and new script bytes, which share one write.
 * After it, the old and new frames are checked against the terrain for warnings and against each
 * other for the printed step figures.
 */
#include "host/tools/retime_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flight/clearance.h"
#include "flight/export_text.h"
#include "flight/retime.h"
#include "flight/script_frames.h"
#include "flight/script_timing.h"
#include "grid/ground.h"
#include "grid/plan_mapping.h"
#include "host/dem/script_terrain.h"
#include "host/kit/flight_tools.h"
#include "host/kit/recipe_options.h"

namespace {

// Shared by the parser and the help text. The timing rows come from a common table, but their
// names are repeated in ParseRetimeOptions, so the two have to agree.
const TCommandLine<TRetimeOptions>& RetimeCommandLine()
{
    using TRow = TOptionRow<TRetimeOptions>;
    static const TCommandLine<TRetimeOptions> line{
        Joined<TRetimeOptions>({
            {NewScriptRow(&TRetimeOptions::Out),
             TRow{"--frames", "N", "frames of the new flight, 1 to 721 (default: as many as SCRIPT has)",
                  [](TArgumentReader& reader, TRetimeOptions& options) {
                      // The reader is given the lower bound and the upper one is tested here.
                      // Since a given count is at least 1, a FrameCount of 0 can stand for "not
                      // given" in the parse and the run.
                      options.FrameCount = reader.Integer(1);
                      if (options.FrameCount > FrameCapacity)
                          throw THostError("--frames needs a whole number from 1 to " + std::to_string(FrameCapacity) +
                                           ", not " + std::to_string(options.FrameCount));
                  }}},
            PartRows(&TRetimeOptions::Timing, TimingOptionRows()),
            PartRows(&TRetimeOptions::Terrain, ScriptTerrainOptionRows()),
        }),
        ScriptArgument(&TRetimeOptions::Script)};
    return line;
}

std::string RetimeUsage()
{
    return "Usage: terrain-host retime SCRIPT --out NEW.srp [--frames N] [--terrain FILE|demo]\n"
           "       terrain-host retime SCRIPT --out NEW.srp --speed M/S|--duration SECONDS [--fps N]\n"
           "                           [--ease SECONDS] [--terrain FILE|demo]\n"
           "\n"
           "Writes the same flight at constant camera speed: the B-splines of the script's [Path\n"
           "Parameters] evaluated again at equal lengths along the camera's curve in world units, each\n"
           "frame looking where the dialog's frame at its place looks (the view curve one generated\n"
           "step ahead), so that heading and pitch do not depend on the speed. The camera keeps the\n"
           "script's MinHeight. NEW.srp holds the same [Path Parameters] and the new [Path Data], so\n"
           "the dialog loads it unchanged. Give the terrain options the script was made on.\n"
           "\n"
           "With --frames or neither, the frames spread over the stretch the script's frames fly, at\n"
           "most 721. With --speed or --duration, the whole curve is flown at that speed or in that\n"
           "time at --fps frames a second, in as many frames as it takes (at most 1000000), and the\n"
           "rate is recorded in NEW.srp's [Playback] for play --video and export. With --ease, the speed\n"
           "rises from rest and falls back to it over that time at either end, as the quintic\n"
           "smootherstep 6x^5 - 15x^4 + 10x^3 of time, so that acceleration and jerk stay smooth too.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(RetimeCommandLine());
}

}  // namespace

// Parses twice: first the arguments alone, to learn whether they hold a frame count, then again
// together with the script's recipe, with a filter that depends on the answer.
TRetimeOptions ParseRetimeOptions(const std::vector<std::string>& arguments, std::string& bytes)
{
    // A frame count given leaves the recipe's timing out: it times the flight itself.
    const bool framesGiven = ParseCommandLine(RetimeCommandLine(), arguments).FrameCount > 0;
    // A timing option missing from this list would still be taken from the recipe beside --frames.
    // The reference keeps the temporary vector alive until the function returns, which the
    // lambda's capture by reference relies on.
    const std::vector<std::string>& timing = {"--speed", "--duration", "--fps", "--ease"};
    // Maps a recipe option to itself to keep it, or to an empty string to drop it. With --frames
    // given, "--speed" becomes "" while "--terrain" stays; without it, every option stays.
    const auto takes = [framesGiven, &timing](const std::string& option) {
        return framesGiven && std::find(timing.begin(), timing.end(), option) != timing.end() ? "" : option;
    };
    TRetimeOptions options = ParseScriptCommandLine(RetimeCommandLine(), arguments, "retime", bytes, takes);
    if (options.Help) return options;
    if (options.Out.empty()) throw THostError("retime needs --out NEW.srp (see --help)");
    CheckTimingOptions(options.Timing, "retime");
    // The filter has already dropped the recipe's timing when the arguments hold --frames, so a
    // script recorded with a speed can still be retimed by frame count; typing both is what ends
    // here.
    if (options.Timing.Timed() && options.FrameCount > 0)
        throw THostError("retime needs --frames N or --speed M/S or --duration SECONDS, not both: the speed and the "
                         "duration choose the frame count themselves");
    CheckTerrainOptions(options.Terrain);
    return options;
}

int RunRetimeCommand(const std::vector<std::string>& arguments)
{
    std::string bytes;
    const TRetimeOptions options = ParseRetimeOptions(arguments, bytes);
    if (options.Help) return ShowUsage(RetimeUsage());
    const std::string& script = options.Script;
    const std::string& out = options.Out;

    const TScriptPath path = ReadFlightPath(bytes, script);
    // An empty refusal means that the path can be retimed. Asking before the terrain is loaded
    // spares that work for a script that is turned down.
    if (const std::string refusal = RetimeRefusal(path); !refusal.empty())
        throw THostError(script + ": cannot be retimed: " + refusal);
    const std::vector<TScriptFrame> oldFrames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    const TTimingOptions& timing = options.Timing;
    // The rate matters to a timed flight alone; the 0 of the other case is not read again.
    const int fps = timing.Timed() ? ScriptFramesPerSecond(timing.Fps, bytes, script) : 0;

    TTerrainOptions served;
    const THostTerrain terrain = LoadScriptTerrain(options.Terrain, bytes, script, &served);
    const TPlanMapping mapping(terrain.GridView());
    std::vector<TScriptFrame> frames;
    std::string newBytes;
    std::string summary;
    if (timing.Timed()) {
        TTimedFlight timed = TimeFlight(timing, path, terrain.GridView(), fps, script);
        frames = std::move(timed.Frames);
        // The rate is put into the old bytes first, so that the new script built from them carries
        // it.
        newBytes = NewScriptBytes(script, path, frames, WithRecordedFramesPerSecond(bytes, fps), "retiming");
        summary = timed.Summary;
    } else {
        // Without --frames the old count is kept up to the capacity: at a capacity of 721, 300
        // frames stay 300 and 1500 become 721. The explicit size_t lets min compare two different
        // integer types.
        const int frameCount = options.FrameCount > 0
                                   ? options.FrameCount
                                   : static_cast<int>(std::min<size_t>(oldFrames.size(), FrameCapacity));
        frames = RetimeFlight(path, mapping, frameCount);
        newBytes = NewScriptBytes(script, path, frames, bytes, "retiming");
    }
    WriteToolOutput(out, WithTerrainRecordOf(WithRecipePathsMoved(newBytes, script, out), terrain, served, out));

    // The script's own frames tell whether it was made on this terrain; the new ones, where they go.
    const TGround ground(terrain.GridView());
    // Takes the old flight first and the new one second; swapping them would turn the meaning of
    // the warnings round.
    const TFlightWarnings warnings = FlightWarningsOf(CheckFlight(oldFrames, ground), CheckFlight(frames, ground));
    PrintFlightWarnings(warnings, TerrainSourceName(served));

    // What the user gets, in the figures check reports.
    const TGround none(TGridView{});
    // Only the step figures are read from these two checks, and they need no ground, hence the
    // empty grid.
    const TFlightCheck was = CheckFlight(oldFrames, none);
    const TFlightCheck now = CheckFlight(frames, none);
    // An empty summary marks the flight spread by frame count, which shows its mean step instead.
    // The temporary strings live until the end of this statement, so their c_str pointers must not
    // be stored for later. The line is left open for the parts that follow.
    std::printf("%s: %s%s", out.c_str(), FrameCount(static_cast<long long>(frames.size())).c_str(),
                summary.empty() ? (" at a step of " + FixedDigits(now.MeanStep, 3)).c_str() : summary.c_str());
    // A step lies between two frames, so a script with fewer has none to compare.
    if (oldFrames.size() >= 2)
        std::printf(" (the script's %d frames stepped %s to %s)", static_cast<int>(oldFrames.size()),
                    FixedDigits(was.SmallestStep, 3).c_str(), FixedDigits(was.LargestStep, 3).c_str());
    // Ends the line begun above, with the warnings in short form; the full ones were printed
    // before that line started, so they don't split it.
    std::printf("%s\n", SummaryWarnings(warnings).c_str());
    return 0;
}
