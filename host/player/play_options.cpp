/*
 * Turns the arguments of `play` into a TPlayOptions and writes its usage text, both from the same
 * tables of rows. Each row joins an option's name and help to a function that reads the value and
 * stores it in one field, throwing THostError when the value is malformed. PlayCommandLine joins
 * the tables once; ParsePlayOptions runs them over the arguments alone, then again together with
 * the script. Conflicts between options are looked for only after that, so the order in which they
 * were typed does not matter to those checks.
 */
#include "host/player/play_options.h"

#include <charconv>
#include <cmath>

#include "host/dem/input_file.h"
#include "host/dem/terrain_look.h"
#include "host/kit/flight_tools.h"
#include "host/kit/host_error.h"
#include "host/player/play_record.h"
#include "host/player/video_encoder.h"

namespace {

// The width of an option's text in --help, from its column to the 92nd.
constexpr size_t HelpWidth = 70;

// Whether text[begin, end) is a whole number, into value.
bool ReadWhole(const std::string& text, size_t begin, size_t end, int& value)
{
    // `begin` may equal the text's length but not pass it, or substr throws; ReadFramesText keeps
    // to this, since the character after its dash is at most the end.
    return ReadWholeNumber(std::string_view(text).substr(begin, end - begin), value);
}

bool ReadDecimal(const std::string& text, size_t begin, size_t end, double& value)
{
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    // The whole range must be used up, so "1.5x" is refused. from_chars also accepts "inf" and
    // "nan", hence isfinite: a NaN compares false with both ends of a range and would slip through
    // the test in FactorInto.
    return error == std::errc() && stop == text.data() + end && begin < end && std::isfinite(value);
}

TFrameRange ReadFramesText(const std::string& text)
{
    // The first dash divides the text: "10-25" gives 10 and 25, "7-7" a single frame, and "9-3" is
    // refused. Whether the script has such frames is not known yet; ChosenFrames checks that.
    const size_t dash = text.find('-');
    TFrameRange range;
    if (dash == std::string::npos || !ReadWhole(text, 0, dash, range.First) ||
        !ReadWhole(text, dash + 1, text.size(), range.Last) || range.First < 0 || range.Last < range.First)
        throw THostError("--frames needs A-B, two frame numbers with A <= B, not '" + text + "'");
    return range;
}

int ReadSamples(const std::string& text)
{
    int samples = 0;
    // The limit comes from the renderer's settings, while the help in LookRows spells out 64:
    // change the two together.
    if (!ReadWhole(text, 0, text.size(), samples) || samples < 1 || samples > TRenderSettings::MaxSamples)
        throw THostError("--samples needs a whole number of rays a pixel, 1 to " +
                         std::to_string(TRenderSettings::MaxSamples) + ", not '" + text + "'");
    return samples;
}

TSunPosition ReadSun(const std::string& text)
{
    const TSunAngles sun = ReadSunAngles(text);
    return {sun.Azimuth, sun.Altitude};
}

// A number from `range` into `field`, or THostError "NAME needs ALLOWED, not 'VALUE'".
auto FactorInto(std::optional<double> TPlayOptions::*field, TNumberRange range, std::string allowed)
{
    // The captures are copies because the function is kept in the static command line, long after
    // this call's parameters are gone.
    return [field, range, allowed](TArgumentReader& reader, TPlayOptions& options) {
        const std::string text = reader.Value();
        double value = 0;
        if (!ReadDecimal(text, 0, text.size(), value) ||
            (range.LowestExcluded ? value <= range.Lowest : value < range.Lowest) || value > range.Highest)
            throw THostError(reader.Name() + " needs " + allowed + ", not '" + text + "'");
        options.*field = value;
    };
}

// A whole number of at least `lowest` (else the reader's message) and at most `highest` (else "NAME
// needs a whole number of VALUES").
auto WholeNumberUpToInto(std::optional<int> TPlayOptions::*field, int lowest, int highest, std::string values)
{
    return [field, lowest, highest, values](TArgumentReader& reader, TPlayOptions& options) {
        const int value = reader.Integer(lowest);
        // `values` has to read on after "of": --threads 2000 gives "--threads needs a whole number
        // of threads, 1 to 1024". The field is set only once both ends have been checked.
        if (value > highest) throw THostError(reader.Name() + " needs a whole number of " + values);
        options.*field = value;
    };
}

// A value of an option by name, with what --help says of it.
template <typename TValue> struct TNamedChoice {
    const char* Name;
    TValue Value;
    // Must not be null, since ChoiceHelp looks at its first character to see whether there is
    // anything to add.
    const char* Help;  // empty: the name says it
};

// The usage line, the help and the reading of --colours all go through this table, so a new entry
// shows up in each of them, in the order given here. The entry marked as default only says so in
// its text; the default itself is not set here.
const TNamedChoice<TGroundColours> ColoursChoices[] = {
    {"ramp", TGroundColours::Ramp, "the plan view's height ramp (default)"},
    {"natural", TGroundColours::Natural,
     "meadow, forest, dry grass, bare ground, rock and snow by the terrain's range, slope, aspect and curvature"},
    {"grey", TGroundColours::Grey, ""},
};

// Serves the usage line, the help and, through ChoicesByName, the parser. The adjoining strings of
// an entry are one text, which ChoiceHelp wraps, so they need their spaces but no line breaks.
const TNamedChoice<TSkyLook> SkyChoices[] = {
    {"clear", TSkyLook::Clear,
     "the sky, the sun's colour (warm when low), the sky's bluish light and the haze's colour (bright "
     "towards the sun) from a clear atmosphere (default)"},
    {"flat", TSkyLook::Flat, "one blue gradient and white light, for maps"},
};

// "ramp|natural|grey", for the usage line.
template <typename TValue, size_t Count> std::string ChoiceNames(const TNamedChoice<TValue> (&choices)[Count])
{
    std::string names;
    for (const auto& choice : choices) names += (names.empty() ? "" : "|") + std::string(choice.Name);
    return names;
}

template <typename TValue, size_t Count> std::string ChoiceHelp(const TNamedChoice<TValue> (&choices)[Count])
{
    // Joins the entries into one text before wrapping, as in "ramp: the plan view's height ramp
    // (default); natural: meadow, ...; grey", where an empty help leaves the bare name.
    std::string text;
    for (const auto& choice : choices)
        text += (text.empty() ? "" : "; ") + std::string(choice.Name) +
                (*choice.Help != '\0' ? std::string(": ") + choice.Help : "");
    std::string lines = Wrapped(text, HelpWidth);
    // LookRows also relies on this: it goes on after the colours' help with a semicolon, which
    // would otherwise stand at the start of a new line. The text must not be empty here, so a
    // table needs at least one entry.
    lines.pop_back();  // UsageLine ends the last line
    return lines;
}

// The values are wrapped in optionals because that is how ChoiceInto is given them for the Sky
// field.
template <typename TValue, size_t Count>
std::vector<std::pair<std::string, std::optional<TValue>>> ChoicesByName(const TNamedChoice<TValue> (&choices)[Count])
{
    std::vector<std::pair<std::string, std::optional<TValue>>> byName;
    for (const auto& choice : choices) byName.emplace_back(choice.Name, choice.Value);
    return byName;
}

using TRow = TOptionRow<TPlayOptions>;

// What is rendered and written: the frames, their depth and the video.
TOptionTable<TPlayOptions> OutputRows()
{
    // A row is the option's name, the placeholder of its value (empty for a flag), the help and
    // the function that stores the value. Longer helps are broken by hand, within HelpWidth. The
    // ranges are written twice, in the help or message and as the numbers that are checked, such
    // as 51 beside MaxCrf, and must be kept in step.
    return {
        TRow{"--out", "DIR", "the folder for the frames (made when missing)", ValueInto(&TPlayOptions::OutDir)},
        TRow{"--size", "WxH", "the frames' size in pixels (default 640x360)",
             [](TArgumentReader& reader, TPlayOptions& options) { options.Size = ReadFrameSize(reader.Value()); }},
        TRow{"--fov", "DEG", "the horizontal field of view in degrees (default 60)",
             [](TArgumentReader& reader, TPlayOptions& options) { options.Fov = ReadFieldOfView(reader); }},
        TRow{"--frames", "A-B", "only the script's frames A to B, both included",
             [](TArgumentReader& reader, TPlayOptions& options) { options.Frames = ReadFramesText(reader.Value()); }},
        TRow{"--depth", "",
             "beside each frame a 16-bit grey depth-NNNN.png: the distance from the\n"
             "camera in world units to the nearest ground (or water) any of the\n"
             "pixel's rays meets, rounded and at most 65535",
             FlagInto(&TPlayOptions::Depth)},
        TRow{"--depth-sky", "SKY",
             "the depth where no ray meets ground: zero (default, 0) or far\n"
             "(65535)",
             ChoiceInto(&TPlayOptions::DepthSky, {{"zero", 0}, {"far", 65535}})},
        TRow{"--video", "FILE.mp4",
             "also encode the frames into FILE.mp4 through ffmpeg: H.264 in the\n"
             "container its extension names (" +
                 VideoExtensions() +
                 "), colours\n"
                 "converted and tagged as BT.709",
             ValueInto(&TPlayOptions::Video)},
        TRow{"--fps", "N",
             "the video's frames per second, and the player window's (default: the\n"
             "rate the script records, else 30)",
             WholeNumberUpToInto(&TPlayOptions::Fps, 1, 1000, "1 to 1000")},
        TRow{"--crf", "N",
             "the video's quality, 0 (lossless) to 51; lower is better and larger\n"
             "(default 18, which looks like the frames themselves)",
             WholeNumberUpToInto(&TPlayOptions::Crf, 0, MaxCrf, "0 (lossless) to 51")},
    };
}

// How the frames look: LOOK in the usage.
TOptionTable<TPlayOptions> LookRows()
{
    // --sun and --sun-at fill separate fields, so neither overrides the other here;
    // CheckPlayOptions refuses the pair. The help of --sun-at opens with a line break so that its
    // text starts below the long placeholder.
    return {
        TRow{"--samples", "N",
             "rays per pixel, 1 to 64, on a fixed stratified pattern (default 4):\n"
             "one through each pixel's centre, and all N where a pixel differs\n"
             "from a neighbour (edges, ridges, shadow borders); 1: the centre only",
             [](TArgumentReader& reader, TPlayOptions& options) { options.Samples = ReadSamples(reader.Value()); }},
        TRow{"--sun", "AZ,ALT",
             "the sun's azimuth in degrees clockwise from north (270: in the west)\n"
             "and altitude above the horizon, 0 to 90 (default 315,45)",
             [](TArgumentReader& reader, TPlayOptions& options) { options.Sun = ReadSun(reader.Value()); }},
        TRow{"--sun-at", "\"YYYY-MM-DD HH:MM\"",
             "\nthe sun where it stands over the terrain's centre at that date and\n"
             "local mean solar time (noon: the mean sun in the south or north); needs\n"
             "a terrain with a map projection",
             [](TArgumentReader& reader, TPlayOptions& options) { options.SunAt = ReadSolarTime(reader.Value()); }},
        TRow{"--no-shadows", "", "no shadows cast by the terrain (the sun still shades the slopes)",
             FlagInto(&TPlayOptions::NoShadows)},
        TRow{"--sky", "SKY", ChoiceHelp(SkyChoices), ChoiceInto(&TPlayOptions::Sky, ChoicesByName(SkyChoices))},
        TRow{"--no-occlusion", "", "the sky's light as bright in creases and valleys as on ridges",
             FlagInto(&TPlayOptions::NoOcclusion)},
        TRow{"--flat-earth", "",
             "no earth's curvature on a terrain with a map projection (by default\n"
             "the ground falls d^2 / 2R below each camera's level at a distance d,\n"
             "R the earth's radius as light bends round it, 6371 km / (1 - 0.13);\n"
             "targets and water with it; a terrain without one is flat)",
             FlagInto(&TPlayOptions::FlatEarth)},
        TRow{
            "--colours", "NAME|FILE",
            ChoiceHelp(ColoursChoices) + ";\nor a colour file as gdaldem color-relief reads it (ELEVATION or P% R G B\n"
                                         "[A] a line), laid over the ramp by its alpha",
            [](TArgumentReader& reader, TPlayOptions& options) {
                // Names are tried before files, so a colour file that is itself called "ramp" has
                // to be given with a folder, as "./ramp".
                const std::string value = reader.Value();
                for (const auto& choice : ColoursChoices)
                    if (value == choice.Name) {
                        options.Colours = choice.Value;
                        return;
                    }
                // A name mistyped is told as one, not as a file that is missing.
                if (value.empty() || InspectInputFile(value).Kind == TInputCheck::Missing) {
                    std::vector<std::string> names;
                    for (const auto& choice : ColoursChoices) names.emplace_back(choice.Name);
                    // Ends the list of names, so that someone who typed "natral" learns both the
                    // right names and that a file would do.
                    names.emplace_back("a colour file");
                    throw THostError("--colours needs " + ListedWithOr(names) + ", not '" + value + "' (no such file)");
                }
                options.ColourFile = value;
            }},
        TRow{"--drape", "IMAGE",
             "lay an image GDAL reads (RGB, RGBA, paletted: an orthophoto, a map)\n"
             "over the ground: by its georeference (warped when its spatial\n"
             "reference differs from the terrain's), else stretched over the grid",
             [](TArgumentReader& reader, TPlayOptions& options) {
                 options.Drape = reader.Value();
                 // An empty value, as from an unset shell variable, would look the same as no
                 // --drape at all and be silently ignored. Whether GDAL can read the image is not
                 // tried here.
                 if (options.Drape.empty()) throw THostError("--drape needs an image file GDAL reads");
             }},
        TRow{"--surround", "FILE",
             "land beyond the terrain's grid: a coarser elevation raster GDAL reads,\n"
             "warped into the terrain's spatial reference and drawn at its own\n"
             "resolution wherever the grid ends (without it, the grid's edge fades\n"
             "into the sky)",
             [](TArgumentReader& reader, TPlayOptions& options) {
                 options.Surround = reader.Value();
                 // Refused for the same reason as an empty --drape: the field's emptiness is what
                 // tells that no surround was asked for.
                 if (options.Surround.empty()) throw THostError("--surround needs an elevation raster GDAL reads");
             }},
        TRow{"--water", "LEVEL", "a flat water surface at that elevation",
             FactorInto(&TPlayOptions::Water, {-1e7, 1e7}, "the water's elevation, a number (e.g. 420.5)")},
        TRow{"--exaggerate", "F",
             "heights scaled by F about the lowest elevation, and the script's\n"
             "cameras and targets with them (default 1)",
             FactorInto(&TPlayOptions::Exaggerate, {0, 100, true},
                        "a factor above 0 and at most 100 (1: the heights as they are)")},
        TRow{"--haze", "F",
             "the haze's strength: 0 none, 1 the default (63 % of the colour at 1.5\n"
             "times the grid's diagonal), 2 twice as thick",
             FactorInto(&TPlayOptions::Haze, {0, 100}, "a strength of 0 (none) to 100; 1 is the default")},
    };
}

// How the run goes: RUN in the usage.
TOptionTable<TPlayOptions> RunRows()
{
    // The record's name is taken from its constant, so the help follows if the file is renamed;
    // the constant is made a std::string so that the literals on both sides can be joined to it.
    return {
        TRow{"--threads", "N",
             "render on N threads (default: one for each core the process may run\n"
             "on, as taskset or a scheduler's CPU binding grants them)",
             WholeNumberUpToInto(&TPlayOptions::Threads, 1, 1024, "threads, 1 to 1024")},
        TRow{"--resume", "",
             "keep the frames in --out DIR that an earlier run rendered from the same\n"
             "script frames and the same look (its " +
                 std::string(PlayRecordName) +
                 " says which; each\n"
                 "file is checked whole), render the others, and put the frames in\n"
                 "place as they are done, so that a run killed half-way keeps them",
             FlagInto(&TPlayOptions::Resume)},
    };
}

TOptionTable<TPlayOptions> WindowRows()
{
    // --window is at odds with the options that write files, but its row cannot tell what else was
    // given; ParsePlayOptions refuses such mixtures afterwards.
    return {
        TRow{"--window", "",
             "a player window: space plays and pauses, the arrow keys step, a click\n"
             "on the slider goes to that frame; the view keeps the ratio of --size\n"
             "and, where the frames cannot be drawn at --fps, plays them at a lower\n"
             "resolution (its title says so), the full frame when paused",
             FlagInto(&TPlayOptions::Window)},
    };
}

}  // namespace

TFrameRange ReadFrameRange(const std::string& text)
{
    // Gives code outside this unit the same reading as the option has. The error names --frames
    // whoever calls it.
    return ReadFramesText(text);
}

const TCommandLine<TPlayOptions>& PlayCommandLine()
{
    // Built on the first call and kept to the program's end, so the reference stays valid for
    // callers. PartRows lets rows written for the terrain options alone work on the Terrain member
    // of TPlayOptions.
    static const TCommandLine<TPlayOptions> line{
        Joined<TPlayOptions>({PartRows(&TPlayOptions::Terrain, ScriptTerrainOptionRows()), OutputRows(), LookRows(),
                              RunRows(), WindowRows()}),
        ScriptArgument(&TPlayOptions::Script)};
    return line;
}

TPlayOptions ParsePlayOptions(const std::vector<std::string>& arguments, std::string& bytes)
{
    // The recipe's rate and quality are its film's: they go with a video (the rate with the window too).
    const TPlayOptions given = ParseCommandLine(PlayCommandLine(), arguments);
    // Taken from the arguments alone, because the answer is needed before the script's own options
    // are let in.
    const bool video = !given.Video.empty(), window = given.Window;
    // Answers with the option's name to take it or with an empty string to leave it out. Without
    // this, a script that records --fps 25 would fail when played to plain frames:
    // CheckPlayOptions would complain of a missing --video, though the user never typed --fps.
    const auto takes = [video, window](const std::string& option) -> std::string {
        if (option == "--fps") return video || window ? option : "";
        if (option == "--crf") return video ? option : "";
        return option;
    };
    const TPlayOptions options = ParseScriptCommandLine(PlayCommandLine(), arguments, "play", bytes, takes);
    // Must come before the checks: a bare `play --help` has neither --out nor --window and would
    // be refused.
    if (options.Help) return options;
    CheckPlayOptions(options);
    if (!options.Window && options.OutDir.empty())
        throw THostError("play needs --out DIR for the frames, or --window (see --help)");
    // Past this test exactly one of Window and OutDir is set: the test above demands one of them,
    // and this one forbids both.
    if (options.Window && (options.Depth || !options.Video.empty() || !options.OutDir.empty()))
        throw THostError("--window shows the frames; --out, --depth and --video write them: give one or the other");
    if (options.Resume && options.Window) throw THostError("--resume keeps frames in --out DIR, not in a window");
    return options;
}

void CheckPlayOptions(const TPlayOptions& options)
{
    // The checks throw at the first conflict found. They ask whether an option was given, not what
    // its value is, which is why these fields are optionals.
    if (options.Sun && options.SunAt) throw THostError("--sun and --sun-at both place the sun: give one of them");
    CheckTerrainOptions(options.Terrain);
    // The window plays at --fps too; only the video has a quality.
    if (options.Fps && options.Video.empty() && !options.Window) throw THostError("--fps needs --video FILE");
    // --crf 0 counts as given: the optional holds a value, even though that value is zero.
    if (options.Crf && options.Video.empty()) throw THostError("--crf needs --video FILE");
    // This refuses --depth-sky zero as well, although zero is the default anyway.
    if (options.DepthSky && !options.Depth) throw THostError("--depth-sky needs --depth");
}

std::string PlayUsage()
{
    // The synopsis and the prose are written by hand, while the choices' names and the list under
    // "Options:" come from the tables. A new row therefore appears in the list by itself but has
    // to be added to the synopsis here, and a changed default has to be corrected in the prose.
    return "Usage: terrain-host play SCRIPT [--terrain FILE|demo] --out DIR [--size WxH] [--fov DEG]\n"
           "                        [--frames A-B] [--depth [--depth-sky zero|far]]\n"
           "                        [--video FILE.mp4 [--fps N] [--crf N]] [--threads N] [--resume] [LOOK]\n"
           "       terrain-host play SCRIPT [--terrain FILE|demo] --window [--size WxH] [--fov DEG]\n"
           "                        [--frames A-B] [--fps N] [--threads N] [LOOK]\n"
           "  LOOK: [--samples N] [--sun AZ,ALT | --sun-at \"YYYY-MM-DD HH:MM\"] [--no-shadows]\n"
           "        [--sky " +
           ChoiceNames(SkyChoices) +
           "] [--no-occlusion] [--flat-earth]\n"
           "        [--colours " +
           ChoiceNames(ColoursChoices) +
           "|FILE] [--drape IMAGE] [--surround FILE]\n"
           "        [--water LEVEL] [--exaggerate F] [--haze F]\n"
           "\n"
           "Renders every frame of a saved script (its [Path Data] entries) as a perspective view of the\n"
           "terrain: a pinhole camera at the frame's camera position looking at its target, +Y up; a\n"
           "target height of -1 (the panorama's frames) looks level. By default edges get 4 rays a pixel, the\n"
           "ground is coloured with the plan view's height ramp, shaded smoothly by a sun in the north-west\n"
           "45 degrees up with the terrain's shadows, lit by the sun and by a clear sky, both coloured by\n"
           "the air the light crosses, the sky's light less where the terrain around hides the sky,\n"
           "hazed with distance into the sky's horizon, under a sky dithered to 8 bits so that it shows\n"
           "no bands; on a terrain with a map projection the ground falls away with the earth's\n"
           "curvature. Give the terrain options the script was made on, so that its world coordinates\n"
           "mean the same ground. Writes frame-NNNN.png (N the script's frame number; existing frame files are\n"
           "replaced, other files left alone) and sheet.png, a contact sheet of at most 64 frames, and\n"
           "prints a one-line summary. With --window, plays the frames in a window instead.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(PlayCommandLine()) +
           "\n"
           "Shows progress on stderr: a bar on a terminal, else (a batch job's log) a line every twentieth of\n"
           "the frames or ten seconds. Beside the frames, " +
           std::string(PlayRecordName) +
           " records the script, the look and each frame\n"
           "file's size and hash, for --resume and join. The files are written in a hidden work folder\n"
           "(the video under a hidden name beside it) and put in place together at the end: a run that\n"
           "fails or is interrupted leaves the folder and the video as they were, and the next run into\n"
           "the folder puts back what a killed run had begun to replace (with --resume, the frames go in\n"
           "place a twentieth at a time, each batch whole, the video and the sheet at the end). Exit code:\n"
           "0, 1 for an error, 130 or 143 when interrupted by SIGINT or SIGTERM.\n";
}
