/*
 * Measures the frames of a saved script against the terrain and prints the result as text or JSON.
 * The run parses the options over those the script carries, reads the frames and the terrain from
 * the same script bytes, and hands both to CheckFlight. One TFlightCheck, together with the runs
 * of frames below the threshold, then feeds whichever report was asked for. The helpers keep no
 * state between calls apart from the option table, which is built once and shared by the parser
 * and the usage text.
 */
#include "host/tools/check_command.h"

#include <cstdio>
#include <optional>

#include "flight/clearance.h"
#include "flight/export_text.h"
#include "flight/script_frames.h"
#include "grid/ground.h"
#include "host/dem/script_terrain.h"
#include "host/kit/flight_tools.h"

namespace {

// Exit code when a frame's camera is below --min-clearance.
constexpr int TooLowExit = 3;

// The static table is built at the first call. Parsing and OptionsUsage both read it, so an option
// added here is accepted and described at once; the synopsis in CheckUsage is separate text and
// has to be changed by hand.
const TCommandLine<TCheckOptions>& CheckCommandLine()
{
    using TRow = TOptionRow<TCheckOptions>;
    static const TCommandLine<TCheckOptions> line{
        Joined<TCheckOptions>({
            PartRows(&TCheckOptions::Terrain, ScriptTerrainOptionRows()),
            {TRow{"--min-clearance", "M",
                  "exit with code 3 when any frame's camera is less than M above the\n"
                  "ground",
                  NumberInto(&TCheckOptions::MinClearance)},
             TRow{"--json", "", "write the report as one JSON document", FlagInto(&TCheckOptions::Json)}},
        }),
        ScriptArgument(&TCheckOptions::Script)};
    return line;
}

std::string CheckUsage()
{
    return "Usage: terrain-host check SCRIPT [--terrain FILE|demo] [--min-clearance M] [--json]\n"
           "\n"
           "Measures a saved script's frames against the terrain: for every frame the clearance of the\n"
           "camera and of the target (its Y minus the ground under its X and Z, bilinear between the\n"
           "centres of the four cells around it) and the camera's step from the previous frame; then\n"
           "the lowest clearance and its frame, every run of frames below the ground, the path length,\n"
           "the smallest, mean and largest step and the largest change of step from one frame to the\n"
           "next. A target whose height is unset (Y -1, as in a panorama) has no clearance: the camera\n"
           "looks level there. Give the terrain options the script was made on, so that its world\n"
           "coordinates mean the same ground.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(CheckCommandLine()) +
           "\n"
           "Exit code: 0, or 3 with --min-clearance when a frame is lower; 1 for an error.\n";
}

// An empty value means that there is no ground to measure against, which must not be printed as a
// clearance of 0.
std::string Metres(const std::optional<double>& value)
{
    return value ? FixedDigits(*value, 3) : std::string("outside the grid");
}

// The target's column: its clearance, or "level" when it has no height.
std::string TargetText(const TFrameClearance& frame)
{
    // LevelLook is tested first, since a target without a height would otherwise be reported as
    // outside the grid or with a meaningless number.
    return frame.LevelLook ? std::string("level") : Metres(frame.Target);
}

std::string Padded(const std::string& text, size_t width)
{
    // Aligns to the right: "7" in a width of 6 gets five spaces before it. Text as wide as the
    // column or wider comes back whole, so a large number shifts the row rather than losing
    // digits.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string TextReport(const std::string& script, const std::string& terrain, const TFlightCheck& check,
                       const std::optional<double>& minimum, const std::vector<TFrameRun>& lowRuns)
{
    std::string out = script + " on " + terrain + ": " + FrameCount(check.Frames.size()) + "\n";
    // These headings are 6, 18, 18 and 12 characters wide, the widths given to Padded in the loop
    // below; change them together.
    out += " frame  camera clearance  target clearance        step\n";
    for (size_t m = 0; m < check.Frames.size(); ++m) {
        const TFrameClearance& f = check.Frames[m];
        out += Padded(std::to_string(m), 6) + Padded(Metres(f.Camera), 18) + Padded(TargetText(f), 18) +
               Padded(FixedDigits(f.Step, 3), 12) + "\n";
    }
    out += "\n";
    // LowestFrame is read only when there is a lowest clearance, as it names no frame otherwise.
    if (check.LowestClearance)
        out += "Lowest camera clearance: " + FixedDigits(*check.LowestClearance, 3) + " at frame " +
               std::to_string(check.LowestFrame) + "\n";
    else
        out += "Lowest camera clearance: none, every frame is outside the grid\n";
    out += "Camera below the ground: " + RunsText(check.CameraBelowGround) + "\n";
    out += "Target below the ground: " + RunsText(check.TargetBelowGround) + "\n";
    if (check.FramesOutsideGrid > 0) out += "Camera outside the grid: " + FrameCount(check.FramesOutsideGrid) + "\n";
    if (check.LevelLookFrames > 0)
        out += "Target height unset (a level look): " + FrameCount(check.LevelLookFrames) + "\n";
    out += "Path length: " + FixedDigits(check.PathLength, 3) + "\n";
    // A step runs between two frames, so a script of one frame has no smallest, mean or largest to
    // show.
    if (check.Frames.size() >= 2)
        out += "Steps: smallest " + FixedDigits(check.SmallestStep, 3) + ", mean " + FixedDigits(check.MeanStep, 3) +
               ", largest " + FixedDigits(check.LargestStep, 3) + " at frame " +
               std::to_string(check.LargestStepFrame) + "\n";
    // A negative frame number marks that there is no change of step to report.
    if (check.LargestStepChangeFrame >= 0)
        out += "Largest step change: " + FixedDigits(check.LargestStepChange, 3) + " at frame " +
               std::to_string(check.LargestStepChangeFrame) + "\n";
    // The threshold is optional rather than 0 by default, so --min-clearance 0 is a test of its
    // own and adds this line, while leaving the option out adds nothing.
    if (minimum) {
        out += "Minimum clearance " + NineDigits(*minimum) + ": ";
        out += lowRuns.empty() ? "every frame on the grid keeps it\n"
                               : FrameCount(FramesIn(lowRuns)) + " lower, " + RunsText(lowRuns) + "\n";
    }
    return out;
}

// Nine significant digits where the text report has three decimals, and null where that report
// puts words, so that a reader of the JSON never has to parse a phrase.
std::string JsonNumber(const std::optional<double>& value)
{
    return value ? NineDigits(*value) : std::string("null");
}

// Each run becomes a pair of its first and last frame: runs 3 to 5 and 9 to 9 give [[3, 5], [9,
// 9]], and no runs give [].
std::string JsonRuns(const std::vector<TFrameRun>& runs)
{
    std::string out = "[";
    for (size_t i = 0; i < runs.size(); ++i)
        out += (i ? ", [" : "[") + std::to_string(runs[i].First) + ", " + std::to_string(runs[i].Last) + "]";
    return out + "]";
}

// Built by hand, so the commas need care. The top-level members are present in each report, with
// null where there is nothing to measure, except min_clearance, which appears only when a
// threshold was given. Within a frame, target_height_unset is likewise left out unless it is true.
std::string JsonReport(const std::string& script, const std::string& terrain, const TFlightCheck& check,
                       const std::optional<double>& minimum, const std::vector<TFrameRun>& lowRuns)
{
    std::string out = "{\n";
    out += "  \"script\": " + JsonString(script) + ",\n";
    out += "  \"terrain\": " + JsonString(terrain) + ",\n";
    out += "  \"frame_count\": " + std::to_string(check.Frames.size()) + ",\n";
    out += "  \"frames\": [";
    for (size_t m = 0; m < check.Frames.size(); ++m) {
        const TFrameClearance& f = check.Frames[m];
        // The comma goes before each frame but the first, which leaves none dangling after the
        // last.
        out += (m ? ",\n" : "\n");
        out += "    {\"frame\": " + std::to_string(m) + ", \"camera_clearance\": " + JsonNumber(f.Camera) +
               ", \"target_clearance\": " + JsonNumber(f.Target) +
               (f.LevelLook ? ", \"target_height_unset\": true" : "") + ", \"step\": " + NineDigits(f.Step) + "}";
    }
    out += "\n  ],\n";
    out += "  \"lowest_clearance\": " +
           (check.LowestClearance ? "{\"frame\": " + std::to_string(check.LowestFrame) +
                                        ", \"clearance\": " + NineDigits(*check.LowestClearance) + "}"
                                  : std::string("null")) +
           ",\n";
    out += "  \"camera_below_ground\": " + JsonRuns(check.CameraBelowGround) + ",\n";
    out += "  \"target_below_ground\": " + JsonRuns(check.TargetBelowGround) + ",\n";
    out += "  \"frames_outside_grid\": " + std::to_string(check.FramesOutsideGrid) + ",\n";
    out += "  \"level_look_frames\": " + std::to_string(check.LevelLookFrames) + ",\n";
    out += "  \"path_length\": " + NineDigits(check.PathLength) + ",\n";
    out += "  \"steps\": " +
           (check.Frames.size() >= 2
                ? "{\"smallest\": " + NineDigits(check.SmallestStep) + ", \"mean\": " + NineDigits(check.MeanStep) +
                      ", \"largest\": " + NineDigits(check.LargestStep) +
                      ", \"largest_frame\": " + std::to_string(check.LargestStepFrame) + "}"
                : std::string("null")) +
           ",\n";
    // Ends without a comma because the member after it is optional and brings its own; a member
    // added after this one has to do the same.
    out += "  \"largest_step_change\": " +
           (check.LargestStepChangeFrame >= 0 ? "{\"change\": " + NineDigits(check.LargestStepChange) +
                                                    ", \"frame\": " + std::to_string(check.LargestStepChangeFrame) + "}"
                                              : std::string("null"));
    if (minimum)
        out += ",\n  \"min_clearance\": {\"minimum\": " + NineDigits(*minimum) +
               ", \"frames_below\": " + std::to_string(FramesIn(lowRuns)) + ", \"runs\": " + JsonRuns(lowRuns) +
               ", \"passed\": " + (lowRuns.empty() ? "true" : "false") + "}";
    out += "\n}\n";
    return out;
}

}  // namespace

TCheckOptions ParseCheckOptions(const std::vector<std::string>& arguments, std::string& bytes)
{
    // The recipe's least clearance is the film's, not a threshold to test against.
    const auto takes = [](const std::string& option) { return option == "--min-clearance" ? "" : option; };
    TCheckOptions options = ParseScriptCommandLine(CheckCommandLine(), arguments, "check", bytes, takes);
    // Help returns before the terrain options are checked, so a combination that makes no sense
    // does not keep the usage text from being shown.
    if (options.Help) return options;
    CheckTerrainOptions(options.Terrain);
    return options;
}

int RunCheckCommand(const std::vector<std::string>& arguments)
{
    // The script's bytes, filled while parsing and used below for the frames and again for the
    // terrain, so that both come from the same reading of the script.
    std::string bytes;
    const TCheckOptions options = ParseCheckOptions(arguments, bytes);
    if (options.Help) return ShowUsage(CheckUsage());
    const std::string& script = options.Script;
    const std::optional<double>& minimum = options.MinClearance;

    const std::vector<TScriptFrame> frames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    // Receives the terrain options as they were applied, and the report takes the terrain's name
    // from these rather than from options.Terrain.
    TTerrainOptions served;
    const THostTerrain terrain = LoadScriptTerrain(options.Terrain, bytes, script, &served);
    const TGround ground(terrain.GridView());
    const TFlightCheck check = CheckFlight(frames, ground);
    // Without a threshold the list stays empty, and the reports look at `minimum` before they say
    // anything about it.
    const std::vector<TFrameRun> lowRuns = minimum ? RunsBelow(check, *minimum) : std::vector<TFrameRun>{};

    const std::string source = TerrainSourceName(served);
    WriteToolOutput("", options.Json ? JsonReport(script, source, check, minimum, lowRuns)
                                     : TextReport(script, source, check, minimum, lowRuns));
    // The report is already written by now, so a flight that is too low still shows which frames
    // failed. Errors leave by exception instead and never reach this line.
    return minimum && !lowRuns.empty() ? TooLowExit : 0;
}
