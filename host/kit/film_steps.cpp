/*
 * Times a flight along its camera curve and raises its camera above the ground, with the option
 * rows and checks for both steps. For timing, the curve's length and the options give a duration,
 * that gives a speed profile, and the path is sampled anew from it. For raising, the frames go
 * through either terrain following or a lift. The Check functions belong before the steps: they
 * catch conflicts visible in the options alone, while the steps refuse what depends on the curve
 * or the terrain.
 */
#include "host/kit/film_steps.h"

#include <cmath>

#include "flight/export_text.h"
#include "flight/flight_error.h"
#include "flight/lift.h"
#include "flight/retime.h"
#include "flight/script_timing.h"
#include "flight/terrain_follow.h"
#include "grid/ground.h"
#include "grid/plan_mapping.h"
#include "host/kit/host_error.h"

namespace {

// The most seconds an ease may take at either end, and the most a flight may last or go a second:
// values beyond them are slips of the keyboard, not flights.
constexpr double LongestEase = 3600;
constexpr double LongestDuration = 1e6;
constexpr double HighestSpeed = 1e6;

// Clearances a flight can have: none below the ground, and none so high that the terrain is no more
// than a speck (20 km, twice the highest mountains' height).
constexpr TNumberRange Clearances{0, 20000};
// Grades from a gentle rise to a near-vertical one (10 in 1, 84 degrees).
constexpr TNumberRange Grades{0, 10, true};

// Gives "1 second" but "0.5 seconds" and "2 seconds".
std::string Seconds(double seconds)
{
    return NineDigits(seconds) + (seconds == 1 ? " second" : " seconds");
}

// How long the timed flight lasts before its frames are counted, in seconds; throws THostError
// when the speed and the ease do not fit the curve.
double TimedSeconds(const TTimingOptions& options, double length, const std::string& script)
{
    // Tested before either way of timing, since a given duration needs a curve to fly as well. The
    // negated form also refuses a NaN length.
    if (!(length > 0))
        throw THostError(script + ": the camera's curve has no length, so it has no speed to time (its points stand "
                                  "on one spot)");
    const double ease = options.Ease.value_or(0);
    // A given duration already includes both eases; CheckTimingOptions has made sure that they fit
    // into it.
    if (options.Duration) return *options.Duration;
    // Without a duration there must be a speed: the caller has to have seen Timed() true.
    const double speed = *options.Speed;
    // Each ease covers half the distance the cruise would in its time.
    if (length < speed * ease)
        throw THostError("--ease " + NineDigits(ease) + " at --speed " + NineDigits(speed) +
                         " needs a flight of at least " + NineDigits(speed * ease) + " (" +
                         NineDigits(speed * ease / 2) + " for each ease), and the camera's curve of " + script +
                         " is " + FixedDigits(length, 3) + " long");
    // The two eases take 2 * ease seconds but cover only speed * ease, so easing adds one ease to
    // the plain flying time. For a length of 1200 at speed 100 with an ease of 2: the eases cover
    // 200 in 4 seconds, the other 1000 takes 10, and 1200 / 100 + 2 gives the same 14.
    return length / speed + ease;
}

TFlightTiming TimingOf(const TTimingOptions& options, double length, int fps, const std::string& script)
{
    const double seconds = TimedSeconds(options, length, script);
    // Compared as a floating-point product, before any frame is made, so a tiny speed on a long
    // curve gives this message instead of an overflowing count. 14 seconds at 30 a second come to
    // 420.
    if (seconds * fps > MostTimedFrames)
        throw THostError("a flight of " + Seconds(seconds) + " takes " + NineDigits(std::round(seconds * fps)) +
                         " frames at " + std::to_string(fps) + " a second, more than the " +
                         std::to_string(MostTimedFrames) + " a script may hold: choose " +
                         (options.Speed ? "a higher --speed" : "a shorter --duration") + " or a lower --fps");
    // This overload takes plain numbers and returns the timing; the one below takes the options
    // and returns the frames.
    return TimeFlight(length, seconds, options.Ease.value_or(0), fps);
}

}  // namespace

const TOptionTable<TTimingOptions>& TimingOptionRows()
{
    using TRow = TOptionRow<TTimingOptions>;
    // The ranges here bound each value alone. Speed and duration exclude 0, as a flight needs both
    // above it, while an ease of 0 is allowed and means none.
    static const TOptionTable<TTimingOptions> rows = {
        TRow{"--speed", "M/S",
             "fly the whole curve at M world units a second (metres on a\n"
             "projected terrain) along the camera's curve",
             NumberWithinInto(&TTimingOptions::Speed, {0, HighestSpeed, true})},
        TRow{"--duration", "SECONDS", "fly the whole curve in SECONDS",
             NumberWithinInto(&TTimingOptions::Duration, {0, LongestDuration, true})},
        TRow{"--fps", "N",
             "frames a second of the timed flight, 1 to 1000 (default: the rate\n"
             "SCRIPT records, else 30); retime records it in NEW.srp",
             WholeNumberWithinInto(&TTimingOptions::Fps, 1, MaxFramesPerSecond)},
        TRow{"--ease", "SECONDS",
             "start from rest and stop at rest, the speed rising and falling\n"
             "over SECONDS at either end without a jolt (default 0)",
             NumberWithinInto(&TTimingOptions::Ease, {0, LongestEase})},
    };
    return rows;
}

// Giving none of the options passes: whether a command requires timing is not decided here.
void CheckTimingOptions(const TTimingOptions& options, const std::string& command)
{
    if (options.Speed && options.Duration)
        throw THostError(command + " needs --speed M/S or --duration SECONDS, not both");
    if (!options.Timed() && options.Fps) throw THostError("--fps needs --speed M/S or --duration SECONDS");
    if (!options.Timed() && options.Ease) throw THostError("--ease needs --speed M/S or --duration SECONDS");
    // Equality is allowed: a duration of 10 takes an ease of 5, which leaves no cruise between the
    // two, while an ease of 6 asks for at least 12. The matching test for --speed needs the
    // curve's length and is made in TimedSeconds.
    if (options.Duration && options.Ease && *options.Duration < 2 * *options.Ease)
        throw THostError("--ease " + NineDigits(*options.Ease) + " needs a --duration of at least " +
                         Seconds(2 * *options.Ease) + " (the ease at either end), not " +
                         NineDigits(*options.Duration));
}

TTimedFlight TimeFlight(const TTimingOptions& options, const TScriptPath& path, const TGridView& grid, int fps,
                        const std::string& script)
{
    // The refusal is a reason in words, empty when the path can be retimed. It is asked for before
    // the curve is measured, so the user gets this reason first.
    if (const std::string refusal = RetimeRefusal(path); !refusal.empty())
        throw THostError(script + ": cannot be retimed: " + refusal);
    const TPlanMapping mapping(grid);
    // The length is measured through the same mapping that the retiming uses below; with another
    // one, the profile would not fit the curve being flown.
    const TFlightTiming timed = TimingOf(options, CameraCurveLength(path, mapping), fps, script);
    TTimedFlight flight;
    flight.Frames = RetimeFlightTimed(path, mapping, timed);
    const TSpeedProfile& profile = timed.Profile;
    // The figures come from the finished profile, not from the options, so they describe the
    // flight as made. The leading space lets a caller append the text to words of its own.
    flight.Summary = " at " + std::to_string(fps) + " a second, " + FixedDigits(profile.Duration(), 3) +
                     " seconds: " + FixedDigits(profile.Length(), 3) + " along the camera's curve at " +
                     FixedDigits(profile.CruiseSpeed(), 3) + " a second" +
                     (profile.Ease() > 0 ? ", eased over " + Seconds(profile.Ease()) + " at either end" : "");
    return flight;
}

const TOptionTable<TClearanceOptions>& ClearanceOptionRows()
{
    using TRow = TOptionRow<TClearanceOptions>;
    // Both clearances share one range, which includes 0, a camera on the ground; a grade of 0 is
    // excluded.
    static const TOptionTable<TClearanceOptions> rows = {
        TRow{"--min-clearance", "M", "the least height of the camera above the ground, 0 to 20000",
             NumberWithinInto(&TClearanceOptions::MinClearance, Clearances)},
        TRow{"--terrain-follow", "H",
             "instead hold the camera H above the ground all along the flight,\n"
             "0 to 20000",
             NumberWithinInto(&TClearanceOptions::TerrainFollow, Clearances)},
        TRow{"--max-grade", "G",
             "with --terrain-follow: the steepest climb or descent, G times\n"
             "the horizontal distance flown, above 0 and at most 10 (default\n"
             "0.5, one in two)",
             NumberWithinInto(&TClearanceOptions::MaxGrade, Grades)},
    };
    return rows;
}

void CheckClearanceOptions(const TClearanceOptions& options, const std::string& command)
{
    if (options.MinClearance && options.TerrainFollow)
        throw THostError(command + " needs --min-clearance M or --terrain-follow H, not both");
    // This also refuses a grade given with --min-clearance, which has no use for one.
    if (options.MaxGrade && !options.TerrainFollow) throw THostError("--max-grade needs --terrain-follow H");
}

TRaisedFlight RaiseFlight(const TClearanceOptions& options, const std::vector<TScriptFrame>& frames,
                          const TGridView& grid, const std::string& script)
{
    const TGround ground(grid);
    // Runs one step and rethrows its TFlightError as a THostError with the script's name in front,
    // since the flight code is not told which script it works on. Other exceptions pass through
    // unchanged.
    const auto named = [&](auto&& work) {
        try {
            return work();
        } catch (const TFlightError& error) {
            throw THostError(script + ": " + error.what());
        }
    };
    TRaisedFlight raised;
    // Following is looked at first; CheckClearanceOptions has ruled out that a minimum was given
    // with it.
    if (options.TerrainFollow) {
        const double grade = options.MaxGrade.value_or(DefaultFollowGrade);
        const TTerrainFollow follow =
            named([&] { return FollowTerrain(frames, ground, *options.TerrainFollow, grade); });
        // The clearances and the grade are those reached by the flight, with the limit beside them
        // for comparison.
        std::string line = "the camera follows the terrain " + FixedDigits(follow.LowestClearance, 3) + " to " +
                           FixedDigits(follow.HighestClearance, 3) + " above it, at grades of at most " +
                           FixedDigits(follow.SteepestGrade, 3) + " (limit " + NineDigits(grade) + ")";
        // Mentioned only when it happened, so a flight wholly over the terrain gets the shorter
        // line.
        if (follow.FramesOffGrid > 0)
            line += "; " + FrameCount(follow.FramesOffGrid) + " outside the terrain held level";
        raised.Frames = follow.Frames;
        raised.Summary = {line};
        raised.Cause = "following the terrain";
        return raised;
    }
    // Relies on Given(): with no following, the minimum has to be there, as reading an empty
    // optional is undefined.
    const double minimum = *options.MinClearance;
    const TLift lift = named([&] { return LiftFlight(frames, ground, minimum); });
    // No stretches means that no camera was too low. The summary then has this one line, the loop
    // below adds none, and the frames are still taken from the lift's result.
    if (lift.Stretches.empty())
        raised.Summary.push_back("every camera keeps " + NineDigits(minimum) + " above the ground; no frame lifted");
    // Each stretch gives one line with two runs of frames: those that were too low, and those
    // changed in easing the lift in and out.
    for (const TLiftedStretch& stretch : lift.Stretches)
        raised.Summary.push_back("frames " + RunsText({stretch.Low}) + " lifted by " + FixedDigits(stretch.Added, 3) +
                                 ", eased over frames " + RunsText({stretch.Changed}));
    raised.Frames = lift.Frames;
    raised.Cause = "the lift";
    return raised;
}
