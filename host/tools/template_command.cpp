/*
 * Turns command-line arguments into a starter script on disk. One option table drives both the
 * parsing and the help text, so a row added there reaches both. Parsing settles what can be judged
 * from the arguments alone; whether the point lies on the plan view waits until the terrain is
 * loaded. Writing is the last step, so an error thrown before it leaves an existing output file as
 * it was.
 */
#include "host/tools/template_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include "flight/export_text.h"
#include "flight/script_frames.h"
#include "flight/script_template.h"
#include "flight/speeds.h"
#include "grid/plan_mapping.h"
#include "host/dem/script_terrain.h"
#include "host/kit/flight_tools.h"

namespace {

// The spin edits' range.
constexpr int HighestHeight = 9999;

// Accepts exactly two finite numbers around the first comma: "12.5,40" gives X 12.5 and Z 40.
// Negative numbers pass here, since the plan view's size is not known yet; RunTemplateCommand
// checks the range.
TPlanPoint ReadPlanPoint(const std::string& text)
{
    const size_t comma = text.find(',');
    TPlanPoint point{};
    const auto read = [](std::string_view piece, double& value) {
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // The end test rejects trailing characters, so "1,2,3" fails because its second piece
        // "2,3" stops at the comma. from_chars also reads "inf" and "nan", which isfinite turns
        // away.
        return error == std::errc() && end == piece.data() + piece.size() && std::isfinite(value);
    };
    // The missing comma is tested first, because both substr calls rely on its position.
    if (comma == std::string::npos || !read(std::string_view(text).substr(0, comma), point.X) ||
        !read(std::string_view(text).substr(comma + 1), point.Z))
        throw THostError("--at needs two numbers X,Z (plan-view pixels), not '" + text + "'");
    return point;
}

// An existing file's bytes, so that the template replaces only the script's sections in it.
std::string OldBytesOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    return ReadScriptToUpdate(path);
}

// Built on the first call and kept for the life of the process, so parser and usage text share one
// table.
const TCommandLine<TTemplateOptions>& TemplateCommandLine()
{
    using TRow = TOptionRow<TTemplateOptions>;
    static const TCommandLine<TTemplateOptions> line{
        Joined<TTemplateOptions>({
            {TRow{"--type", "T", "OutPanorama, InPanorama or Flight",
                  [](TArgumentReader& reader, TTemplateOptions& options) {
                      const std::string name = reader.Value();
                      options.PathType = PathTypeOf(name);
                      // An empty optional marks an unknown name, so the error can quote what was
                      // typed.
                      if (!options.PathType)
                          throw THostError("--type needs OutPanorama, InPanorama or Flight, not '" + name + "'");
                  }},
             TRow{"--at", "X,Z", "the panorama's point in plan-view pixels (panoramas only)",
                  [](TArgumentReader& reader, TTemplateOptions& options) {
                      options.At = ReadPlanPoint(reader.Value());
                  }},
             TRow{"--height", "H", "the default height above the surface, 0 to 9999 (default 500)",
                  [](TArgumentReader& reader, TTemplateOptions& options) {
                      options.Height = reader.Integer(0);
                      // Only the upper bound is tested here: 9999 passes, 10000 throws. The range
                      // and the default 500 are also spelled out in the help and error texts,
                      // which do not follow the constants.
                      if (options.Height > HighestHeight)
                          throw THostError("--height needs a whole number from 0 to 9999, not " +
                                           std::to_string(options.Height));
                  }},
             TRow{"--out", "FILE", "the script (written whole or not at all)", ValueInto(&TTemplateOptions::Out)}},
            PartRows(&TTemplateOptions::Terrain, TerrainOptionRows()),
        }),
        nullptr,  // no positional argument: a template reads no script
    };
    return line;
}

std::string TemplateUsage()
{
    return "Usage: terrain-host template --type OutPanorama|InPanorama|Flight [--at X,Z] [--height H]\n"
           "                            --out FILE [--terrain FILE|demo]\n"
           "\n"
           "Writes a script to start from in the dialog, which has no control for the path type: the\n"
           "path type, for a panorama one point at plan-view pixel X, Z (X to the right, Z down, from the\n"
           "plan view's top-left corner), and the settings Height H, MinHeight 0 and Speed " +
           std::string(DefaultSpeed.Name) +
           ".\n"
           "Load it with Load Script and press Generate: an OutPanorama turns the camera on the spot\n"
           "above the point in 122 frames, 2 x H above the ground. Give the terrain options of the\n"
           "dialog's run, whose plan view the point lies on. Saving into an existing FILE keeps its other\n"
           "sections, as the dialog's Save Script does.\n"
           "\n"
           "Options:\n" +
           OptionsUsage(TemplateCommandLine());
}

}  // namespace

// Help returns before the checks, so --help works without a type or output. Past that, the result
// holds a path type, an output name, and a point exactly when the type is a panorama.
TTemplateOptions ParseTemplateOptions(const std::vector<std::string>& arguments)
{
    TTemplateOptions options = ParseCommandLine(TemplateCommandLine(), arguments);
    if (options.Help) return options;
    if (!options.PathType) throw THostError("template needs --type OutPanorama, InPanorama or Flight (see --help)");
    if (options.Out.empty()) throw THostError("template needs --out FILE (see --help)");
    // Dereferencing is sound only after the missing-type check above.
    const bool panorama = *options.PathType != ptFlight;
    if (panorama && !options.At) throw THostError("a panorama template needs --at X,Z, its point on the plan view");
    if (!panorama && options.At)
        throw THostError("--at needs --type OutPanorama or InPanorama: a Flight template holds no point");
    CheckTerrainOptions(options.Terrain);
    return options;
}

int RunTemplateCommand(const std::vector<std::string>& arguments)
{
    const TTemplateOptions options = ParseTemplateOptions(arguments);
    if (options.Help) return ShowUsage(TemplateUsage());
    const TTerrainOptions& terrainOptions = options.Terrain;
    const std::optional<TPlanPoint>& at = options.At;
    const int height = options.Height;
    const bool panorama = *options.PathType != ptFlight;

    const std::string oldBytes = OldBytesOf(options.Out);
    // Stay zero for a flight and are handed to TemplateScript that way.
    float x = 0, z = 0, y = 0;
    // A flight's template needs no ground, but its script records the terrain as every tool's does.
    const THostTerrain terrain = LoadChosenTerrain(terrainOptions);
    if (panorama) {
        const TPlanMapping mapping(terrain.GridView());
        const TPlanSize size = mapping.PlanSize();
        // Also proves the point present by way of ParseTemplateOptions, which demands one for a
        // panorama. Edges count as inside: on a plan 400 pixels wide, X 400 passes and 400.5
        // throws.
        if (!(at->X >= 0 && at->X <= size.Width && at->Z >= 0 && at->Z <= size.Height))
            throw THostError("--at " + NineDigits(at->X) + "," + NineDigits(at->Z) + " lies outside the plan view of " +
                             std::to_string(size.Width) + " x " + std::to_string(size.Height) + " pixels of " +
                             TerrainSourceName(terrainOptions));
        // Narrowed only after the range check, which therefore judges the number as typed;
        // 400.000001 would round to 400 as a float and slip through.
        x = static_cast<float>(at->X);
        z = static_cast<float>(at->Z);
        // The heights a point gets in the dialog: the elevation of the cell under its pixel (the nearest
        // cell, not the interpolated ground the flight tools measure clearance against) plus the height.
        y = static_cast<float>(mapping.HeightUnder(x, z) + height);
    }
    // The old bytes go into TemplateScript, and the terrain record is added to its result before
    // anything is written.
    WriteToolOutput(options.Out, WithTerrainRecordOf(TemplateScript(*options.PathType, x, z, y, height, oldBytes),
                                                     terrain, terrainOptions, options.Out));
    return 0;
}
