/*
 * Writes a saved script's frames in one of several formats chosen by name. The table Formats
 * drives it: each row holds the function that makes the text and the flags that say which options
 * the format takes, and the usage text, the messages and the refusals are derived from those rows.
 * A run parses the options over those recorded in the script, loads frames and terrain, scales
 * their heights, and passes them with the coordinate map to the row's writer. The writer returns
 * the whole text, which is then sent out, with a record of the origin where the format keeps it
 * beside the output.
 */
#include "host/tools/export_command.h"

#include <cstdio>
#include <filesystem>

#include "flight/blender_scene.h"
#include "flight/frame_export.h"
#include "flight/script_frames.h"
#include "host/dem/drape_loader.h"
#include "host/dem/geo_transform.h"
#include "host/dem/raster_inputs.h"
#include "host/dem/script_terrain.h"
#include "host/dem/terrain_look.h"
#include "host/kit/flight_tools.h"
#include "host/tools/export_origin.h"
#include "render/render_settings.h"

// What a format's writer is given.
struct TExportInput {
    // Mostly references to the locals of RunExportCommand, valid for the length of one Write call;
    // a writer must not keep them.
    const std::vector<TScriptFrame>& Frames;
    int Fps;
    const TExportOptions& Options;
    const THostTerrain& Terrain;
    const TExportMap& Map;      // the served world to the coordinates written
    const std::string& Source;  // the terrain's name, for messages
};

// Where a format keeps the origin of the positions it writes.
enum class TOriginKept {
    Beside,  // in OUT.origin.json beside the output
    Inside,  // in the document itself
    None,    // nowhere: the format has no positions relative to an origin
};

// One row of the table. A new format needs a writer and a row in Formats; the lists in the
// messages and the usage text follow from its flags, and a flag left false makes
// CheckFormatOptions refuse the options that go with it.
struct TExportFormat {
    const char* Name;  // for --format
    const char* Help;  // what it holds, for the usage text
    // Returns the document instead of writing it, so a writer that throws leaves no output behind.
    std::string (*Write)(const TExportInput& input);
    const char* Gloss = nullptr;  // a word for the host's command summary where the name alone says little
    TOriginKept Origin = TOriginKept::Beside;
    bool Camera = false;  // holds the camera's picture: takes --fov and --size
    bool Timed = false;   // holds each frame's time, from --fps
    bool Chan = false;    // camera channels: takes --up
    bool Scene = false;   // a whole scene: takes --with-terrain, --drape and --sun
};

namespace {

// The width of the usage text's paragraph, which the formats' texts are poured into.
constexpr size_t UsageWidth = 92;

// Takes the frame rate for the time of each line, and nothing from the camera options, which
// CheckFormatOptions has refused for this format.
std::string CsvText(const TExportInput& input)
{
    return ExportCsv(input.Frames, input.Fps, input.Map);
}

std::string JsonText(const TExportInput& input)
{
    // An absent --size falls back to TFrameSize's own defaults, the same in each writer that needs
    // a picture size.
    const TFrameSize size = input.Options.Size.value_or(TFrameSize{});
    return ExportJson(input.Frames, input.Fps, input.Map,
                      {input.Options.Fov.value_or(DefaultFieldOfView), size.Width, size.Height});
}

// The option is a horizontal angle and the channels hold a vertical one, so the frame's sides
// matter here: 60 degrees at 640 x 360 is 2 atan(tan 30° * 360 / 640), about 36 degrees.
std::string ChanText(const TExportInput& input)
{
    const TExportOptions& options = input.Options;
    const TFrameSize size = options.Size.value_or(TFrameSize{});
    const TChanSettings settings{
        options.Up.value_or(DefaultChanUp),
        VerticalFieldOfView(options.Fov.value_or(DefaultFieldOfView), size.Width, size.Height)};
    return ExportChan(input.Frames, input.Map, settings);
}

std::string BlenderText(const TExportInput& input)
{
    const TExportOptions& options = input.Options;
    const TFrameSize size = options.Size.value_or(TFrameSize{});
    // Made only for its default sun, so that a scene without --sun or --sun-at is lit as a render
    // with default settings is.
    const TRenderSettings play;
    TBlenderSceneSettings settings;
    settings.Name = std::filesystem::path(options.Script).filename().string();
    settings.Fps = input.Fps;
    settings.Width = size.Width;
    settings.Height = size.Height;
    settings.FieldOfView = options.Fov.value_or(DefaultFieldOfView);
    settings.WithTerrain = options.WithTerrain;
    // A date and time wins over angles, and angles over the default. CheckFormatOptions refuses
    // the two options together, so the order between them never hides one that was given.
    const TSunPosition sun = options.SunAt ? SunOverTerrainAt(*options.SunAt, input.Terrain)
                             : options.Sun ? TSunPosition{options.Sun->Azimuth, options.Sun->Altitude}
                                           : TSunPosition{play.SunAzimuth, play.SunAltitude};
    settings.SunAzimuth = sun.Azimuth;
    settings.SunAltitude = sun.Altitude;
    // Declared outside the block below because settings.Drape points at it until BlenderScript has
    // returned.
    TBlenderDrape drape;
    if (!options.Drape.empty()) {
        // Laid over the grid as play lays it: warped into the terrain's coordinates, or stretched.
        const std::unique_ptr<TDrapeTexture> texture = LoadDrape(options.Drape, input.Terrain);
        drape = BlenderDrapeOf(texture->Width(), texture->Height(), texture->Texels());
        settings.Drape = &drape;
    }
    return BlenderScript(input.Frames, input.Map, settings);
}

// Leaves input.Map unused: longitude and latitude are worked out from the served world's
// coordinates through the terrain, so subtracting an origin first would move the tracks.
std::string GeoJsonText(const TExportInput& input)
{
    std::vector<TWorldPosition> camera, target;
    // Both lists get one position a frame, so the same index in the two tracks is the same frame.
    for (const TScriptFrame& f : input.Frames) {
        camera.push_back({f.CameraX, f.CameraY, f.CameraZ});
        target.push_back({f.TargetX, f.TargetY, f.TargetZ});
    }
    return GeoJsonTracks(ToLongitudeLatitude(camera, input.Terrain, input.Source),
                         ToLongitudeLatitude(target, input.Terrain, input.Source));
}

// In the order the usage text lists them.
const TExportFormat Formats[] = {
    {.Name = "csv", .Help = "one line a frame with its time", .Write = CsvText, .Timed = true},
    {.Name = "json",
     .Help = "the frames with the fps, the field of view, the origin, the terrain's world bounds and the axis "
             "convention",
     .Write = JsonText,
     .Origin = TOriginKept::Inside,
     .Camera = true,
     .Timed = true},
    {.Name = "chan",
     .Help = "the camera's position, rotation and vertical field of view a frame, in the right-handed frame (Y up "
             "as Blender's importer takes it, or Z up with --up z) that 3D suites import as camera channels",
     .Write = ChanText,
     .Gloss = "camera channels",
     .Camera = true,
     .Chan = true},
    {.Name = "blender",
     .Help = "a Python file that Blender runs (blender -b -P FILE.py): a scene with the camera keyed at every frame, "
             "the frame rate and range, the field of view, a clip range that holds the terrain and the origin kept; "
             "with --with-terrain the terrain as a mesh lit by the sun",
     .Write = BlenderText,
     .Gloss = "a Blender scene",
     .Origin = TOriginKept::Inside,
     .Camera = true,
     .Timed = true,
     .Scene = true},
    {.Name = "geojson",
     .Help = "the camera and target tracks in longitude and latitude (WGS 84) for a terrain with a map projection",
     .Write = GeoJsonText,
     .Origin = TOriginKept::None},
};

// The names of the formats that `chosen` picks, in the table's order.
std::vector<std::string> FormatNames(bool (*chosen)(const TExportFormat&))
{
    // `chosen` is a plain function pointer, so the callers' lambdas can capture nothing and must
    // decide from the row alone.
    std::vector<std::string> names;
    for (const TExportFormat& format : Formats)
        if (chosen(format)) names.push_back(format.Name);
    return names;
}

// "csv, json, chan or geojson".
std::string FormatList()
{
    return ListedWithOr(FormatNames([](const TExportFormat&) { return true; }));
}

// The formats that hold the camera's picture, which take --fov and --size: "json, chan or blender".
std::string CameraFormats()
{
    return ListedWithOr(FormatNames([](const TExportFormat& format) { return format.Camera; }));
}

// The formats of camera channels, which take --up: "chan".
std::string ChanFormats()
{
    return ListedWithOr(FormatNames([](const TExportFormat& format) { return format.Chan; }));
}

// The formats of a whole scene, which take --with-terrain, --drape and --sun: "blender".
std::string SceneFormats()
{
    return ListedWithOr(FormatNames([](const TExportFormat& format) { return format.Scene; }));
}

// The formats with positions about an origin, which take --origin.
std::vector<std::string> OriginFormats()
{
    // A list rather than joined text, for the caller to put into its message; the test is for
    // None, so formats that keep the origin beside and inside both count.
    return FormatNames([](const TExportFormat& format) { return format.Origin != TOriginKept::None; });
}

// The match is exact, letter case included. The reference is into the static table, which is why
// its address can be stored in TExportOptions::Format and stay valid for the whole run.
const TExportFormat& FormatNamed(const std::string& name)
{
    for (const TExportFormat& format : Formats)
        if (name == format.Name) return format;
    throw THostError("--format needs " + FormatList() + ", not '" + name + "'");
}

// The terrain options as export reads them. The host's --origin, how the run that made the script
// served the terrain, is --script-origin here: export's own --origin chooses the coordinates written.
TOptionTable<TTerrainOptions> ScriptTerrainRows()
{
    // A local table, so the renaming below does not reach the rows that the check command asks
    // for.
    TOptionTable<TTerrainOptions> rows = ScriptTerrainOptionRows();
    for (TOptionRow<TTerrainOptions>& row : rows)
        if (row.Name == "--origin") {
            // Without the new name the joined table would hold two rows called --origin, one for
            // how the terrain was served and one for the coordinates written.
            row.Name = "--script-origin";
            row.Help = "the --origin of the run the script was made on: local (default)\nor native";
        }
    return rows;
}

// Built once, at the first call, and read by both parsing passes and the usage text. The help
// strings take their format names from Formats, so they change with its flags.
const TCommandLine<TExportOptions>& ExportCommandLine()
{
    using TRow = TOptionRow<TExportOptions>;
    static const TCommandLine<TExportOptions> line{
        Joined<TExportOptions>({
            {TRow{"--format", "F", FormatList(),
                  [](TArgumentReader& reader, TExportOptions& options) {
                      // An unknown name throws here, during parsing, so a non-null Format is
                      // always a row of the table.
                      options.Format = &FormatNamed(reader.Value());
                  }},
             TRow{
                 "--origin", "RULE",
                 "the coordinates written: local (default: less the origin the host's\n"
                 "own --origin local gives the terrain, recorded beside them) or\n"
                 "native (the terrain file's own); not for " +
                     ListedWithOr(
                         FormatNames([](const TExportFormat& format) { return format.Origin == TOriginKept::None; })),
                 ChoiceInto(&TExportOptions::Origin, {{"local", TOriginRule::Local}, {"native", TOriginRule::Native}})},
             TRow{"--up", "AXIS",
                  ChanFormats() + ": the vertical axis, y (default, as Blender's importer\n"
                                  "takes it: x east, y up, z south) or z (x east, y north, z up)",
                  ChoiceInto(&TExportOptions::Up, {{"y", TUpAxis::Y}, {"z", TUpAxis::Z}})},
             TRow{"--fov", "DEG", CameraFormats() + ": the horizontal field of view play renders with\n(default 60)",
                  [](TArgumentReader& reader, TExportOptions& options) { options.Fov = ReadFieldOfView(reader); }},
             TRow{"--size", "WxH",
                  CameraFormats() + ": the frame size play renders (default 640x360): the\n"
                                    "render's size, and the sides that turn the horizontal field of\n"
                                    "view into chan's vertical one",
                  [](TArgumentReader& reader, TExportOptions& options) {
                      options.Size = ReadFrameSize(reader.Value());
                  }},
             TRow{"--with-terrain", "",
                  SceneFormats() + ": the terrain as a mesh too, coloured as play colours it,\n"
                                   "and the sun as a light",
                  FlagInto(&TExportOptions::WithTerrain)},
             TRow{"--drape", "IMAGE",
                  SceneFormats() + ": an image GDAL reads laid over the terrain's mesh as play\n"
                                   "lays it (needs --with-terrain)",
                  [](TArgumentReader& reader, TExportOptions& options) {
                      options.Drape = reader.Value();
                      // An empty Drape means further on that no drape was asked for, so an empty
                      // value has to be refused here or it would be silently ignored.
                      if (options.Drape.empty()) throw THostError("--drape needs an image file GDAL reads");
                  }},
             TRow{
                 "--sun", "AZ,ALT",
                 SceneFormats() + ": the sun's azimuth clockwise from north and altitude in\n"
                                  "degrees (default 315,45, as play)",
                 [](TArgumentReader& reader, TExportOptions& options) { options.Sun = ReadSunAngles(reader.Value()); }},
             TRow{"--sun-at", "\"YYYY-MM-DD HH:MM\"",
                  SceneFormats() + ": the sun where it stands over the terrain's centre at that\n"
                                   "date and local mean solar time, as play's --sun-at",
                  [](TArgumentReader& reader, TExportOptions& options) {
                      options.SunAt = ReadSolarTime(reader.Value());
                  }},
             TRow{"--exaggerate", "F",
                  SceneFormats() + ": the mesh's heights and the cameras' scaled by F about the\n"
                                   "lowest elevation, as play's --exaggerate (above 0, at most 100)",
                  [](TArgumentReader& reader, TExportOptions& options) {
                      // The range leaves out 0 and includes 100, as the help text says. When the
                      // option is absent the run uses a factor of 1.
                      options.Exaggerate = reader.NumberWithin({0, 100, true});
                  }},
             TRow{"--fps", "N",
                  "frames per second for the times of " +
                      ListedWithAnd(FormatNames([](const TExportFormat& format) { return format.Timed; })) +
                      " (default: the rate\n"
                      "the script records, else 30)",
                  WholeNumberInto(&TExportOptions::Fps)},
             TRow{"--out", "FILE", "write FILE (whole or not at all) instead of standard output",
                  ValueInto(&TExportOptions::Out)}},
            PartRows(&TExportOptions::Terrain, ScriptTerrainRows()),
        }),
        ScriptArgument(&TExportOptions::Script)};
    return line;
}

std::string ExportUsage()
{
    // `names` becomes csv|json|chan|blender|geojson for the synopsis. `contents` separates the
    // formats with semicolons, because their help texts have commas of their own.
    std::string names, contents;
    for (const TExportFormat& format : Formats) {
        names += (names.empty() ? "" : "|") + std::string(format.Name);
        contents += (contents.empty() ? "" : "; ") + std::string(format.Name) + ", " + format.Help;
    }
    // The synopsis is laid out by hand, while the paragraph is wrapped after it is put together,
    // since its length depends on the table. A new option has to be added to the synopsis here as
    // well as to the option table.
    return "Usage: terrain-host export SCRIPT --format " + names +
           " [--out FILE]\n"
           "                          [--origin local|native] [--fps N] [--up y|z] [--fov DEG] [--size WxH]\n"
           "                          [--with-terrain [--drape IMAGE]] [--sun AZ,ALT | --sun-at \"YYYY-MM-DD HH:MM\"]\n"
           "                          [--exaggerate F] [--terrain FILE|demo]\n"
           "\n" +
           Wrapped("Writes a saved script's frames for other tools: " + contents +
                       ". Positions are metres relative to the origin the host's local rule gives the terrain file "
                       "(none for a terrain within 100 km of its coordinates' zero), which export prints and records "
                       "(in FILE.origin.json beside " +
                       ListedWithAnd(FormatNames(
                           [](const TExportFormat& format) { return format.Origin == TOriginKept::Beside; })) +
                       ", in the document for " + ListedWithAnd(FormatNames([](const TExportFormat& format) {
                           return format.Origin == TOriginKept::Inside;
                       })) +
                       "), or with --origin native "
                       "the terrain file's own coordinates. Give the terrain options the script was made on. Numbers "
                       "have 9 significant digits and always \".\" as the decimal separator.",
                   UsageWidth) +
           "\n"
           "Options:\n" +
           OptionsUsage(ExportCommandLine());
}

// Throws THostError for the options the format has no use for.
void CheckFormatOptions(const TExportOptions& options)
{
    // Needs a format: ParseExportOptions throws for a missing one before it calls this.
    const TExportFormat& format = *options.Format;
    // The parentheses join the text to `formats` first, which makes a std::string that a plain
    // character pointer can be added to. For --up with json the message reads "--up needs --format
    // chan, not json (see --help)".
    const auto refuse = [&](bool given, const char* option, const std::string& formats) {
        if (given) throw THostError(option + (" needs --format " + formats) + ", not " + format.Name + " (see --help)");
    };
    // The options arrive here with the script's own merged in, but those a format cannot use were
    // dropped on the way, so a script made with --fov still exports as csv while --fov on the
    // command line is refused.
    if (!format.Chan) refuse(options.Up.has_value(), "--up", ChanFormats());
    if (!format.Camera) {
        refuse(options.Fov.has_value(), "--fov", CameraFormats());
        refuse(options.Size.has_value(), "--size", CameraFormats());
    }
    if (!format.Scene) {
        refuse(options.WithTerrain, "--with-terrain", SceneFormats());
        refuse(!options.Drape.empty(), "--drape", SceneFormats());
        refuse(options.Sun.has_value(), "--sun", SceneFormats());
        refuse(options.SunAt.has_value(), "--sun-at", SceneFormats());
        refuse(options.Exaggerate.has_value(), "--exaggerate", SceneFormats());
    }
    // BlenderText would otherwise take --sun-at and leave --sun without effect.
    if (options.Sun && options.SunAt) throw THostError("--sun and --sun-at both place the sun: give one of them");
    // A drape recorded in the script does not end up here, because it is taken over only when
    // --with-terrain was given.
    if (!options.Drape.empty() && !options.WithTerrain)
        throw THostError("--drape is laid over the terrain's mesh: give --with-terrain too");
    // Origin is optional, so even --origin local, which is the default, is refused when it is
    // given for a format that has no origin.
    if (format.Origin == TOriginKept::None && options.Origin)
        throw THostError("--origin needs --format " + ListedWithOr(OriginFormats()) + ": " + format.Name +
                         " is in longitude and latitude");
}

}  // namespace

// Parses twice. What may be taken from the script depends on the format and on --with-terrain, so
// the command line is read alone first to learn these, and then again over the script's options.
TExportOptions ParseExportOptions(const std::vector<std::string>& arguments, std::string& bytes)
{
    const TExportOptions given = ParseCommandLine(ExportCommandLine(), arguments);
    // Help needs neither a script nor a format, so it returns before both are required.
    if (given.Help) return given;
    RequireScript("export", given.Script);
    if (!given.Format) throw THostError("export needs --format " + FormatList() + " (see --help)");
    // Of the recipe: the terrain, served as it says (its --origin is export's --script-origin), the
    // rate, for a camera the picture it is seen in, and for a scene its sun, relief and drape (with the
    // terrain's mesh).
    const TExportFormat& format = *given.Format;
    // Taken from the command line's own parse: a recorded drape is used only when this export asks
    // for the mesh it lies on.
    const bool mesh = given.WithTerrain;
    const auto takes = [&format, mesh](const std::string& option) -> std::string {
        // The recorded --origin says how the terrain was served. Passed on under its own name it
        // would choose the coordinates written instead.
        if (option == "--origin") return "--script-origin";
        if (option == "--fov" || option == "--size") return format.Camera ? option : "";
        if (option == "--drape") return format.Scene && mesh ? option : "";
        if (option == "--sun" || option == "--sun-at" || option == "--exaggerate") return format.Scene ? option : "";
        return option;
    };
    // Fills `bytes` with the script as well, which the caller reads the frames and the terrain
    // from.
    TExportOptions options = ParseScriptCommandLine(ExportCommandLine(), arguments, "export", bytes, takes);
    // Checked on the merged options, not on the first parse, so the combinations are judged as the
    // run will use them.
    CheckFormatOptions(options);
    CheckTerrainOptions(options.Terrain);
    return options;
}

// Gives "a script's frames as csv, json, camera channels (chan), a Blender scene (blender) or
// geojson": a format with a gloss shows it before its name, the others show the name alone.
std::string ExportSummary()
{
    std::vector<std::string> names;
    for (const TExportFormat& format : Formats)
        names.push_back(format.Gloss ? std::string(format.Gloss) + " (" + format.Name + ")" : format.Name);
    return "a script's frames as " + ListedWithOr(names);
}

// The order matters: the heights are scaled before the map, the text and the warnings are made,
// and the text is complete before any output is opened.
int RunExportCommand(const std::vector<std::string>& arguments)
{
    std::string bytes;
    const TExportOptions options = ParseExportOptions(arguments, bytes);
    if (options.Help) return ShowUsage(ExportUsage());
    // Not const, unlike in the check command, because the scaling below changes the cameras'
    // heights together with the terrain's.
    std::vector<TScriptFrame> frames = WithHostErrors([&] { return ReadPathData(bytes, options.Script); });
    // The rate given with --fps comes first, then the one the script records, then 30.
    const int fps = ScriptFramesPerSecond(options.Fps, bytes, options.Script);
    TTerrainOptions served;
    THostTerrain terrain = LoadScriptTerrain(options.Terrain, bytes, options.Script, &served);
    // The scene's relief as play renders it, the cameras with it.
    Exaggerate(options.Exaggerate.value_or(1), terrain, frames);
    const TExportFormat& format = *options.Format;
    // Uses the rule the terrain was really served by, from `served`, along with the one asked for,
    // since the map leads from the first to the second.
    const TExportMap map = ExportMapOf(terrain, served.Origin, options.Origin.value_or(TOriginRule::Local));
    const std::string source = TerrainSourceName(served);
    // The braces fill TExportInput by position, so their order has to follow its fields.
    const std::string text = format.Write({frames, fps, options, terrain, map, source});
    // Only once the scene has read the drape, which refuses a pipe or a device unopened: GDAL would
    // wait on one.
    if (!options.Drape.empty()) NoteRasterInputs(options.Drape, "the drape");

    std::string recordPath;
    // A record can lie only beside a real file: with no --out, or with "-", the text goes through
    // WriteToolOutput and recordPath stays empty, which is what OriginNote is then given.
    if (format.Origin == TOriginKept::Beside && !options.Out.empty() && options.Out != "-") {
        // The positions of csv and chan are in our Y-up axes, or in chan's chosen ones.
        const TUpAxis axes = format.Chan ? options.Up.value_or(DefaultChanUp) : TUpAxis::Y;
        // The text and its origin go out in one call, as positions relative to an origin are of
        // little use without it.
        WriteWithOriginRecord(options.Out, text, OriginRecord(map, axes));
        recordPath = OriginRecordPath(options.Out);
    } else {
        WriteToolOutput(options.Out, text);
    }
    // On stderr, so that the note does not mix with an export sent to standard output.
    if (format.Origin != TOriginKept::None) std::fputs(OriginNote(map, terrain, recordPath).c_str(), stderr);
    // Measured on the scaled frames and the scaled grid, so the warnings are about the flight as
    // it was exported.
    PrintFlightWarnings(FlightWarningsOver(frames, terrain.GridView()), source);
    return 0;
}
