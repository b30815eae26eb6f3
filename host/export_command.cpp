/*
 * Turns a saved script into csv, json, chan or geojson text. RunExportCommand reads the arguments,
 * refuses an incomplete command line, then reads the frames and loads the terrain that gives the
 * world origin and map projection. The chosen exporter builds the whole output as one string, and
 * writing it is the last step, so a failure before that leaves the output untouched.
 */
#include "host/export_command.h"

#include <cstdio>

#include "flight/frame_export.h"
#include "host/flight_tools.h"
#include "host/geo_transform.h"

namespace {

// The usage text below spells this number out, so the two must be changed together.
constexpr int DefaultFps = 30;

std::string ExportUsage()
{
    return "Usage: terrain-host export SCRIPT --format csv|json|chan|geojson [--fps N] [--out FILE]\n"
           "                          [--terrain FILE|demo]\n"
           "\n"
           "Writes a saved script's frames for other tools, in the terrain file's own coordinates (the\n"
           "world X and Z the host serves plus its origin): csv, one line a frame with its time; json,\n"
           "the frames with the fps, the terrain's world bounds and the axis convention; chan, the\n"
           "camera's position and rotation a frame, in the Z-up right-handed frame that 3D suites import\n"
           "as camera channels; geojson, the camera and target tracks in longitude and latitude (WGS 84)\n"
           "for a terrain with a map projection. Give the terrain options the script was made on.\n"
           "Numbers have 9 significant digits and always \".\" as the decimal separator.\n"
           "\n"
           "Options:\n"
           "  --format F          csv, json, chan or geojson\n"
           "  --fps N             frames per second for the times of csv and json (default 30)\n"
           "  --out FILE          write FILE (whole or not at all) instead of standard output\n" +
           FlightTerrainUsage();
}

// None means that --format was not given; RunExportCommand refuses it before anything is loaded.
enum class TFormat { None, Csv, Json, Chan, GeoJson };

// The match is exact, so "CSV" throws. None is never returned, which keeps it free to mean "not
// given".
TFormat FormatNamed(const std::string& name)
{
    if (name == "csv") return TFormat::Csv;
    if (name == "json") return TFormat::Json;
    if (name == "chan") return TFormat::Chan;
    if (name == "geojson") return TFormat::GeoJson;
    throw THostError("--format needs csv, json, chan or geojson, not '" + name + "'");
}

std::string GeoJsonOf(const std::vector<TScriptFrame>& frames, const THostTerrain& terrain, const std::string& source)
{
    // One point a frame goes into each list, in frame order, so entry i of both tracks comes from
    // frame i.
    std::vector<TWorldPosition> camera, target;
    for (const TScriptFrame& f : frames) {
        camera.push_back({f.CameraX, f.CameraY, f.CameraZ});
        target.push_back({f.TargetX, f.TargetY, f.TargetZ});
    }
    return GeoJsonTracks(ToLongitudeLatitude(camera, terrain, source), ToLongitudeLatitude(target, terrain, source));
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& arguments)
{
    TArgumentReader reader(arguments);
    TTerrainOptions terrainOptions;
    std::string script, out;
    TFormat format = TFormat::None;
    int fps = DefaultFps;
    // Options may come in any order. A repeated --format, --fps or --out replaces the earlier
    // value, while a second script throws.
    while (reader.Next()) {
        const std::string& option = reader.Name();
        if (!reader.IsOption())
            TakeScriptArgument(script, option);
        else if (ReadTerrainOption(reader, terrainOptions))
            continue;
        else if (option == "--format")
            format = FormatNamed(reader.Value());
        else if (option == "--fps")
            fps = reader.Integer(1);
        else if (option == "--out")
            out = reader.Value();
        else if (option == "--help" || option == "-h") {
            // Help ends the command at once: no script or format is needed, and arguments after it
            // are not looked at.
            reader.NoValue();
            std::fputs(ExportUsage().c_str(), stdout);
            return 0;
        } else
            reader.Unknown();
    }
    RequireScript("export", script);
    if (format == TFormat::None) throw THostError("export needs --format csv, json, chan or geojson (see --help)");
    CheckTerrainOptions(terrainOptions);

    // The script is read before the terrain, so an unreadable script fails without the wait for a
    // large raster.
    const std::vector<TScriptFrame> frames = ReadFlightFrames(script);
    const THostTerrain terrain = LoadChosenTerrain(terrainOptions);
    const std::string source = TerrainSourceName(terrainOptions);
    // Serves csv, json and chan; geojson works from the terrain itself. The fps reaches csv and
    // json only.
    const TExportMap map{terrain.OriginX, terrain.OriginZ, terrain.GridView(), terrain.SpatialReferenceWkt};
    std::string text;
    switch (format) {
    case TFormat::Csv: text = ExportCsv(frames, fps, map); break;
    case TFormat::Json: text = ExportJson(frames, fps, map); break;
    case TFormat::Chan: text = ExportChan(frames, map); break;
    case TFormat::GeoJson: text = GeoJsonOf(frames, terrain, source); break;
    // Already refused above; listed so that the switch names each format.
    case TFormat::None: break;
    }
    WriteToolOutput(out, text);
    return 0;
}
