/*
 * Turns command-line options into a starting script and writes it to the --out file. Options are
 * gathered first and checked together afterwards, so a missing or conflicting one is reported
 * before a terrain is loaded. A panorama then needs the terrain twice: to test its point against
 * the plan view and to derive the point's Y. A Flight template loads no terrain and passes zeros
 * for the point. The old contents of the output file are read before the write, because the new
 * text is built from them.
 */
#include "host/template_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include "flight/export_text.h"
#include "flight/script_frames.h"
#include "flight/script_template.h"
#include "grid/plan_mapping.h"
#include "host/flight_tools.h"

namespace {

// The spin edits' range.
constexpr int HighestHeight = 9999;

std::string TemplateUsage()
{
    return "Usage: terrain-host template --type OutPanorama|InPanorama|Flight [--at X,Z] [--height H]\n"
           "                            --out FILE [--terrain FILE|demo]\n"
           "\n"
           "Writes a script to start from in the dialog, which has no control for the path type: the\n"
           "path type, for a panorama one point at plan-view pixel X, Z (X to the right, Z down, from the\n"
           "plan view's top-left corner), and the settings Height H, MinHeight 0 and Speed Moderate.\n"
           "Load it with Load Script and press Generate: an OutPanorama turns the camera on the spot\n"
           "above the point in 122 frames, 2 x H above the ground. Give the terrain options of the\n"
           "dialog's run, whose plan view the point lies on. Saving into an existing FILE keeps its other\n"
           "sections, as the dialog's Save Script does.\n"
           "\n"
           "Options:\n"
           "  --type T            OutPanorama, InPanorama or Flight\n"
           "  --at X,Z            the panorama's point in plan-view pixels (panoramas only)\n"
           "  --height H          the default height above the surface, 0 to 9999 (default 500)\n"
           "  --out FILE          the script (written whole or not at all)\n" +
           FlightTerrainUsage();
}

// Plan-view pixels as typed, not world coordinates; they stay double until the range check has
// passed.
struct TPlanPoint {
    double X, Z;
};

// Splits at the first comma and requires both halves to be numbers to their last character.
// "120,45.5" gives X 120 and Z 45.5; "1,2,3" fails because the second half leaves ",3" unread, and
// "120, 45" fails because from_chars skips no blanks. Negative values pass here and are refused
// later against the plan view's size.
TPlanPoint ReadPlanPoint(const std::string& text)
{
    const size_t comma = text.find(',');
    TPlanPoint point{};
    const auto read = [](std::string_view piece, double& value) {
        // from_chars ignores the locale, so the decimal separator is a point everywhere. It also
        // accepts "inf" and "nan", hence the isfinite test.
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        return error == std::errc() && end == piece.data() + piece.size() && std::isfinite(value);
    };
    // The npos test has to come first: comma + 1 would wrap to 0 and the second read would take
    // the whole text.
    if (comma == std::string::npos || !read(std::string_view(text).substr(0, comma), point.X) ||
        !read(std::string_view(text).substr(comma + 1), point.Z))
        throw THostError("--at needs two numbers X,Z (plan-view pixels), not '" + text + "'");
    return point;
}

// An existing file's bytes, so that the template replaces only the script's sections in it.
std::string OldBytesOf(const std::string& path)
{
    struct stat info {};
    // A path that stat cannot resolve counts as a new file, with no old sections to keep.
    if (::stat(path.c_str(), &info) != 0) return "";
    return ReadFlightScript(path);
}

}  // namespace

int RunTemplateCommand(const std::vector<std::string>& arguments)
{
    TArgumentReader reader(arguments);
    TTerrainOptions terrainOptions;
    std::string out;
    std::optional<int32_t> pathType;
    std::optional<TPlanPoint> at;
    int height = DefaultHeightAboveSurface;
    while (reader.Next()) {
        const std::string& option = reader.Name();
        if (ReadTerrainOption(reader, terrainOptions)) continue;
        if (option == "--type") {
            const std::string name = reader.Value();
            pathType = PathTypeOf(name);
            if (!pathType) throw THostError("--type needs OutPanorama, InPanorama or Flight, not '" + name + "'");
        } else if (option == "--at")
            at = ReadPlanPoint(reader.Value());
        else if (option == "--height") {
            height = reader.Integer(0);
            if (height > HighestHeight)
                throw THostError("--height needs a whole number from 0 to 9999, not " + std::to_string(height));
        } else if (option == "--out")
            out = reader.Value();
        else if (option == "--help" || option == "-h") {
            reader.NoValue();
            std::fputs(TemplateUsage().c_str(), stdout);
            return 0;
        } else
            reader.Unknown();
    }
    // Required and conflicting options are judged after the loop, so they may be given in any
    // order.
    if (!pathType) throw THostError("template needs --type OutPanorama, InPanorama or Flight (see --help)");
    if (out.empty()) throw THostError("template needs --out FILE (see --help)");
    // Any type other than ptFlight counts as a panorama, so a new path type would demand --at
    // until this test is changed.
    const bool panorama = *pathType != ptFlight;
    if (panorama && !at) throw THostError("a panorama template needs --at X,Z, its point on the plan view");
    if (!panorama && at) throw THostError("--at is for panoramas: a Flight template holds no point");
    // A Flight template is checked too, although it loads no terrain: --band without a file is an
    // error for both kinds.
    CheckTerrainOptions(terrainOptions);

    const std::string oldBytes = OldBytesOf(out);
    float x = 0, z = 0, y = 0;
    if (panorama) {
        const THostTerrain terrain = LoadChosenTerrain(terrainOptions);
        const TPlanMapping mapping(terrain.GridView());
        const TPlanSize size = mapping.PlanSize();
        // Both edges belong to the plan view: with a width of 800, X 0 and X 800 pass and 800.5 is
        // refused.
        if (!(at->X >= 0 && at->X <= size.Width && at->Z >= 0 && at->Z <= size.Height))
            throw THostError("--at " + NineDigits(at->X) + "," + NineDigits(at->Z) + " lies outside the plan view of " +
                             std::to_string(size.Width) + " x " + std::to_string(size.Height) + " pixels of " +
                             TerrainSourceName(terrainOptions));
        // Narrowed after the range test, so the test and its message use the numbers as typed.
        // With an elevation of 350 under the pixel and a height of 500, y becomes 850.
        x = static_cast<float>(at->X);
        z = static_cast<float>(at->Z);
        // The heights a point gets in the dialog: the elevation of the cell under its pixel (the nearest
        // cell, not the interpolated ground the flight tools measure clearance against) plus the height.
        y = static_cast<float>(mapping.HeightUnder(x, z) + height);
    }
    WriteToolOutput(out, TemplateScript(*pathType, x, z, y, height, oldBytes));
    return 0;
}
