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
#include "host/kit/flight_tools.h"

namespace {

// The most seconds an ease may take at either end, and the most a flight may last or go a second:
// values beyond them are slips of the keyboard, not flights.
constexpr double LongestEase = 3600;
constexpr double LongestDuration = 1e6;
constexpr double HighestSpeed = 1e6;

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
                  }},
             TRow{"--speed", "M/S",
                  "fly the whole curve at M world units a second (metres on a\n"
                  "projected terrain) along the camera's curve",
                  NumberWithinInto(&TRetimeOptions::Speed, {0, HighestSpeed, true})},
             TRow{"--duration", "SECONDS", "fly the whole curve in SECONDS",
                  NumberWithinInto(&TRetimeOptions::Duration, {0, LongestDuration, true})},
             TRow{"--fps", "N",
                  "frames a second of the timed flight, 1 to 1000 (default: the rate\n"
                  "SCRIPT records, else 30); recorded in NEW.srp",
                  WholeNumberWithinInto(&TRetimeOptions::Fps, 1, MaxFramesPerSecond)},
             TRow{"--ease", "SECONDS",
                  "start from rest and stop at rest, the speed rising and falling\n"
                  "over SECONDS at either end without a jolt (default 0)",
                  NumberWithinInto(&TRetimeOptions::Ease, {0, LongestEase})}},
            PartRows(&TRetimeOptions::Terrain, TerrainOptionRows()),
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

std::string Seconds(double seconds)
{
    return NineDigits(seconds) + (seconds == 1 ? " second" : " seconds");
}

// How long the timed flight lasts before its frames are counted, in seconds; throws THostError
// when the speed and the ease do not fit the curve.
double TimedSeconds(const TRetimeOptions& options, double length, const std::string& script)
{
    if (!(length > 0))
        throw THostError(script + ": the camera's curve has no length, so it has no speed to time (its points stand "
                                  "on one spot)");
    const double ease = options.Ease.value_or(0);
    if (options.Duration) return *options.Duration;
    const double speed = *options.Speed;
    // Each ease covers half the distance the cruise would in its time.
    if (length < speed * ease)
        throw THostError("--ease " + NineDigits(ease) + " at --speed " + NineDigits(speed) +
                         " needs a flight of at least " + NineDigits(speed * ease) + " (" +
                         NineDigits(speed * ease / 2) + " for each ease), and the camera's curve of " + script +
                         " is " + FixedDigits(length, 3) + " long");
    return length / speed + ease;
}

TFlightTiming TimingOf(const TRetimeOptions& options, double length, int fps, const std::string& script)
{
    const double seconds = TimedSeconds(options, length, script);
    if (seconds * fps > MostTimedFrames)
        throw THostError("a flight of " + Seconds(seconds) + " takes " + NineDigits(std::round(seconds * fps)) +
                         " frames at " + std::to_string(fps) + " a second, more than the " +
                         std::to_string(MostTimedFrames) + " a script may hold: choose " +
                         (options.Speed ? "a higher --speed" : "a shorter --duration") + " or a lower --fps");
    return TimeFlight(length, seconds, options.Ease.value_or(0), fps);
}

}  // namespace

TRetimeOptions ParseRetimeOptions(const std::vector<std::string>& arguments)
{
    TRetimeOptions options = ParseCommandLine(RetimeCommandLine(), arguments);
    if (options.Help) return options;
    RequireScript("retime", options.Script);
    if (options.Out.empty()) throw THostError("retime needs --out NEW.srp (see --help)");
    if (options.Speed && options.Duration) throw THostError("retime needs --speed M/S or --duration SECONDS, not both");
    if (options.Timed() && options.FrameCount > 0)
        throw THostError("retime needs --frames N or --speed M/S or --duration SECONDS, not both: the speed and the "
                         "duration choose the frame count themselves");
    if (!options.Timed() && options.Fps) throw THostError("--fps needs --speed M/S or --duration SECONDS");
    if (!options.Timed() && options.Ease) throw THostError("--ease needs --speed M/S or --duration SECONDS");
    if (options.Duration && options.Ease && *options.Duration < 2 * *options.Ease)
        throw THostError("--ease " + NineDigits(*options.Ease) + " needs a --duration of at least " +
                         Seconds(2 * *options.Ease) + " (the ease at either end), not " +
                         NineDigits(*options.Duration));
    CheckTerrainOptions(options.Terrain);
    return options;
}

int RunRetimeCommand(const std::vector<std::string>& arguments)
{
    const TRetimeOptions options = ParseRetimeOptions(arguments);
    if (options.Help) return ShowUsage(RetimeUsage());
    const std::string& script = options.Script;
    const std::string& out = options.Out;

    const std::string bytes = ReadFlightScript(script);
    const TScriptPath path = ReadFlightPath(bytes, script);
    if (const std::string refusal = RetimeRefusal(path); !refusal.empty())
        throw THostError(script + ": cannot be retimed: " + refusal);
    const std::vector<TScriptFrame> oldFrames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    const int fps = options.Timed() ? ScriptFramesPerSecond(options.Fps, bytes, script) : 0;

    const THostTerrain terrain = LoadChosenTerrain(options.Terrain);
    const TPlanMapping mapping(terrain.GridView());
    std::vector<TScriptFrame> frames;
    std::string newBytes;
    std::string timing;
    if (options.Timed()) {
        const TFlightTiming timed = TimingOf(options, CameraCurveLength(path, mapping), fps, script);
        frames = RetimeFlightTimed(path, mapping, timed);
        newBytes = NewScriptBytes(script, path, frames, WithRecordedFramesPerSecond(bytes, fps), "retiming");
        const TSpeedProfile& profile = timed.Profile;
        timing = " at " + std::to_string(fps) + " a second, " + FixedDigits(profile.Duration(), 3) +
                 " seconds: " + FixedDigits(profile.Length(), 3) + " along the camera's curve at " +
                 FixedDigits(profile.CruiseSpeed(), 3) + " a second" +
                 (profile.Ease() > 0 ? ", eased over " + Seconds(profile.Ease()) + " at either end" : "");
    } else {
        const int frameCount = options.FrameCount > 0
                                   ? options.FrameCount
                                   : static_cast<int>(std::min<size_t>(oldFrames.size(), FrameCapacity));
        frames = RetimeFlight(path, mapping, frameCount);
        newBytes = NewScriptBytes(script, path, frames, bytes, "retiming");
    }
    WriteToolOutput(out, newBytes);

    // The script's own frames tell whether it was made on this terrain; the new ones, where they go.
    const TGround ground(terrain.GridView());
    const TFlightWarnings warnings = FlightWarningsOf(CheckFlight(oldFrames, ground), CheckFlight(frames, ground));
    PrintFlightWarnings(warnings, TerrainSourceName(options.Terrain));

    // What the user gets, in the figures check reports.
    const TGround none(TGridView{});
    const TFlightCheck was = CheckFlight(oldFrames, none);
    const TFlightCheck now = CheckFlight(frames, none);
    std::printf("%s: %s%s", out.c_str(), FrameCount(static_cast<long long>(frames.size())).c_str(),
                timing.empty() ? (" at a step of " + FixedDigits(now.MeanStep, 3)).c_str() : timing.c_str());
    if (oldFrames.size() >= 2)
        std::printf(" (the script's %d frames stepped %s to %s)", static_cast<int>(oldFrames.size()),
                    FixedDigits(was.SmallestStep, 3).c_str(), FixedDigits(was.LargestStep, 3).c_str());
    std::printf("%s\n", SummaryWarnings(warnings).c_str());
    return 0;
}
