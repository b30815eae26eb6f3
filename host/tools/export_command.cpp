#include "host/tools/export_command.h"

#include <cstdio>

#include "flight/frame_export.h"
#include "flight/script_frames.h"
#include "host/dem/flight_tools.h"
#include "host/dem/geo_transform.h"

// What a format's writer is given.
struct TExportInput {
    const std::vector<TScriptFrame>& Frames;
    int Fps;
    const THostTerrain& Terrain;
    const TExportMap& Map;      // the terrain's world and origin, as the writers take them
    const std::string& Source;  // the terrain's name, for messages
};

struct TExportFormat {
    const char* Name;  // for --format
    const char* Help;  // what it holds, for the usage text
    std::string (*Write)(const TExportInput& input);
    const char* Gloss = nullptr;  // a word for the host's command summary where the name alone says little
};

namespace {

// The width of the usage text's paragraph, which the formats' texts are poured into.
constexpr size_t UsageWidth = 92;

std::string CsvText(const TExportInput& input)
{
    return ExportCsv(input.Frames, input.Fps, input.Map);
}

std::string JsonText(const TExportInput& input)
{
    return ExportJson(input.Frames, input.Fps, input.Map);
}

std::string ChanText(const TExportInput& input)
{
    return ExportChan(input.Frames, input.Map);
}

std::string GeoJsonText(const TExportInput& input)
{
    std::vector<TWorldPosition> camera, target;
    for (const TScriptFrame& f : input.Frames) {
        camera.push_back({f.CameraX, f.CameraY, f.CameraZ});
        target.push_back({f.TargetX, f.TargetY, f.TargetZ});
    }
    return GeoJsonTracks(ToLongitudeLatitude(camera, input.Terrain, input.Source),
                         ToLongitudeLatitude(target, input.Terrain, input.Source));
}

// In the order the usage text lists them.
const TExportFormat Formats[] = {
    {"csv", "one line a frame with its time", CsvText},
    {"json", "the frames with the fps, the terrain's world bounds and the axis convention", JsonText},
    {"chan",
     "the camera's position and rotation a frame, in the Z-up right-handed frame that 3D suites import as "
     "camera channels",
     ChanText, "camera channels"},
    {"geojson", "the camera and target tracks in longitude and latitude (WGS 84) for a terrain with a map projection",
     GeoJsonText},
};

// "csv, json, chan or geojson".
std::string FormatList()
{
    std::vector<std::string> names;
    for (const TExportFormat& format : Formats) names.push_back(format.Name);
    return ListedWithOr(names);
}

const TExportFormat& FormatNamed(const std::string& name)
{
    for (const TExportFormat& format : Formats)
        if (name == format.Name) return format;
    throw THostError("--format needs " + FormatList() + ", not '" + name + "'");
}

const TCommandLine<TExportOptions>& ExportCommandLine()
{
    using TRow = TOptionRow<TExportOptions>;
    static const TCommandLine<TExportOptions> line{
        Joined<TExportOptions>({
            {TRow{"--format", "F", FormatList(),
                  [](TArgumentReader& reader, TExportOptions& options) {
                      options.Format = &FormatNamed(reader.Value());
                  }},
             TRow{"--fps", "N",
                  "frames per second for the times of csv and json (default: the rate\n"
                  "the script records, else 30)",
                  WholeNumberInto(&TExportOptions::Fps)},
             TRow{"--out", "FILE", "write FILE (whole or not at all) instead of standard output",
                  ValueInto(&TExportOptions::Out)}},
            PartRows(&TExportOptions::Terrain, TerrainOptionRows()),
        }),
        ScriptArgument(&TExportOptions::Script)};
    return line;
}

std::string ExportUsage()
{
    std::string names, contents;
    for (const TExportFormat& format : Formats) {
        names += (names.empty() ? "" : "|") + std::string(format.Name);
        contents += (contents.empty() ? "" : "; ") + std::string(format.Name) + ", " + format.Help;
    }
    return "Usage: terrain-host export SCRIPT --format " + names +
           " [--fps N] [--out FILE]\n"
           "                          [--terrain FILE|demo]\n"
           "\n" +
           Wrapped("Writes a saved script's frames for other tools, in the terrain file's own coordinates (the "
                   "world X and Z the host serves plus its origin): " +
                       contents +
                       ". Give the terrain options the script was made on. Numbers have 9 significant digits and "
                       "always \".\" as the decimal separator.",
                   UsageWidth) +
           "\n"
           "Options:\n" +
           OptionsUsage(ExportCommandLine());
}

}  // namespace

TExportOptions ParseExportOptions(const std::vector<std::string>& arguments)
{
    TExportOptions options = ParseCommandLine(ExportCommandLine(), arguments);
    if (options.Help) return options;
    RequireScript("export", options.Script);
    if (!options.Format) throw THostError("export needs --format " + FormatList() + " (see --help)");
    CheckTerrainOptions(options.Terrain);
    return options;
}

std::string ExportSummary()
{
    std::vector<std::string> names;
    for (const TExportFormat& format : Formats)
        names.push_back(format.Gloss ? std::string(format.Gloss) + " (" + format.Name + ")" : format.Name);
    return "a script's frames as " + ListedWithOr(names);
}

int RunExportCommand(const std::vector<std::string>& arguments)
{
    const TExportOptions options = ParseExportOptions(arguments);
    if (options.Help) return ShowUsage(ExportUsage());
    const std::string bytes = ReadFlightScript(options.Script);
    const std::vector<TScriptFrame> frames = WithHostErrors([&] { return ReadPathData(bytes, options.Script); });
    const int fps = ScriptFramesPerSecond(options.Fps, bytes, options.Script);
    const THostTerrain terrain = LoadChosenTerrain(options.Terrain);
    const std::string source = TerrainSourceName(options.Terrain);
    const TExportMap map{terrain.OriginX, terrain.OriginZ, terrain.GridView(), terrain.SpatialReferenceWkt};
    WriteToolOutput(options.Out, options.Format->Write({frames, fps, terrain, map, source}));
    PrintFlightWarnings(FlightWarningsOver(frames, terrain), source);
    return 0;
}
