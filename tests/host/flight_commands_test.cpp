// The flight commands run as terrain-host processes: check's report and exit codes, export's formats
// against GDAL's own tools, and bad input met with one line and no output file.
#include "host_test_support.h"

#include "host/terrain_loader.h"
#include "util/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

// Runs the check and export commands of terrain-host as separate processes and compares their exit
// codes, output streams and written files with expected text. On the main path ScriptText turns
// camera and target positions into a script, RunHost runs a command on it, and the result is
// matched by substring or, for CSV, in full. Failures go through ExpectOneErrorLine, which demands
// exit code 1 and a single prefixed line. The GeoJSON test needs an outside reference, so
// GdalTransform projects the same points with GDAL's tool while TrackOf reads the exported tracks
// back from the text. Tests that write files do so in temporary folders of their own.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Doubles, so that a map coordinate less the terrain's origin is worked out without loss.
// ScriptText narrows them to single precision, so a test that compares exact positions has to
// narrow its expected values too.
struct TFrame {
    double CameraX, CameraY, CameraZ, TargetX, TargetY, TargetZ;
};

// A script as the dialog saves it: parameters of a short flight and the frames given.
std::string ScriptText(const std::vector<TFrame>& frames)
{
    // [Path Data] has to come last in this header, because the FRAME entries appended below belong
    // to that section.
    std::string text = "[Path Parameters]\nPathType=Flight\nControlPointCount=0\nHeight=500\nMinHeight=0\n"
                       "Speed=Moderate\n[Path Data]\n";
    for (size_t m = 0; m < frames.size(); ++m) {
        const TFrame& f = frames[m];
        // Entries count from 0 and hold nine numbers: the camera's X, Y and Z, the target's, and
        // three zeros. The first frame {1000, 5000, 1000, 1100, 5000, 1000} becomes
        // FRAME-0=1000:5000:1000:1100:5000:1000:0:0:0.
        text += "FRAME-" + std::to_string(m) + "=" + FormatGeneral(float(f.CameraX)) + ":" +
                FormatGeneral(float(f.CameraY)) + ":" + FormatGeneral(float(f.CameraZ)) + ":" +
                FormatGeneral(float(f.TargetX)) + ":" + FormatGeneral(float(f.TargetY)) + ":" +
                FormatGeneral(float(f.TargetZ)) + ":0:0:0\n";
    }
    return text;
}

// Binary mode keeps line ends as they were written, so contents can be compared exactly. A file
// that cannot be opened gives an empty string, the same as an empty file; where the difference
// matters, use Exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// True for a folder as well as a file. Whatever makes stat fail counts as absent, not just a
// missing name.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The message is one line, "terrain-host: " and the text.
void ExpectOneErrorLine(const THostRun& run, const std::string& part, const std::string& what)
{
    EXPECT_EQ(run.ExitCode, 1) << what;
    EXPECT_EQ(run.Err.rfind("terrain-host: ", 0), 0u) << what << ": " << run.Err;
    // The first line end must also be the last character, which rules out a second line and a
    // missing line end. Empty text would pass here, since both sides become npos, but the prefix
    // check above has already failed it.
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << what << ": " << run.Err;
    EXPECT_TRUE(Contains(run.Err, part)) << what << ": " << run.Err;
}

TEST(FlightCommands, EveryCommandAnswersHelp)
{
    for (const char* command : {"check", "export"}) {
        const THostRun run = RunHost({command, "--help"});
        EXPECT_EQ(run.ExitCode, 0) << command;
        // rfind with position 0 can match only at the start, so the usage line must be the first
        // thing printed.
        EXPECT_EQ(run.Out.rfind(std::string("Usage: terrain-host ") + command + " SCRIPT", 0), 0u) << run.Out;
        EXPECT_TRUE(Contains(run.Out, "\nOptions:\n")) << run.Out;
        EXPECT_TRUE(Contains(run.Out, "--terrain FILE")) << run.Out;
        EXPECT_TRUE(run.Err.empty()) << run.Err;
    }
    EXPECT_TRUE(Contains(RunHost({"--help"}).Out, "  check ")) << "the host's --help lists the commands";
}

// On the demo terrain (elevations 120 to 1450 m): frames at 5000 m are above it, at 0 m below it.
TEST(FlightCommands, CheckReportsFramesBelowTheGroundAndExitsWith3UnderTheMinimum)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    // Frame 0 is clear. In frame 1 only the camera is at height 0, in frame 2 the target is too,
    // which tells the camera's report (1-2) from the target's (2). Frame 3 is clear again and ends
    // the range. Frame 4 has its camera at X -50, west of the grid.
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000},
                                  {1100, 0, 1000, 1200, 5000, 1000},
                                  {1200, 0, 1000, 1300, 0, 1000},
                                  {1300, 5000, 1000, 1400, 5000, 1000},
                                  {-50, 5000, 1000, 1400, 5000, 1000}}));
    THostRun run = RunHost({"check", script});
    // Frames below the ground are only reported: without --min-clearance the exit code stays 0.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Camera below the ground: 1-2\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Target below the ground: 2\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Camera outside the grid: 1 frames\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "outside the grid")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Path length: ")) << run.Out;

    run = RunHost({"check", script, "--min-clearance", "100"});
    // 3 sets an unmet minimum apart from 1, the code for an error. Cameras at 0 m are at least 120
    // m below the ground and those at 5000 m at least 3550 m above it, so a minimum of 100 parts
    // them clearly. Frame 4, outside the grid, is not counted as lower.
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Minimum clearance 100: 2 frames lower, 1-2\n")) << run.Out;

    run = RunHost({"check", script, "--min-clearance=100", "--json"});
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_EQ(run.Out.front(), '{');
    // Ranges are pairs of first and last frame, both included: [1, 2] is the text report's 1-2.
    // The null below stands for a camera with no ground under it, as in frame 4.
    EXPECT_TRUE(Contains(run.Out, "\"camera_below_ground\": [[1, 2]]")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"camera_clearance\": null")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"passed\": false")) << run.Out;

    // The same file is overwritten with two clear frames, so the run below meets the minimum and
    // shows that 3 comes from the frames and not from the option being given.
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}, {1100, 5000, 1000, 1200, 5000, 1000}}));
    run = RunHost({"check", script, "--min-clearance", "100", "--terrain", "demo"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Camera below the ground: none\n")) << run.Out;
}

struct TBadInput {
    const char* What;
    const char* Script;  // nullptr: no file at all
    const char* Message;
};

const TBadInput BadInputs[] = {
    {"a missing script", nullptr, "missing.srp: cannot open the script: No such file or directory"},
    {"no [Path Data]", "[Path Parameters]\nPathType=Flight\n", "missing.srp: no [Path Data] section"},
    {"a malformed entry", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nFRAME-1=1:2:3\n",
     "missing.srp: line 3, FRAME-1: 3 numbers where a frame has 9"},
    {"a frame with a non-finite number", "[Path Data]\nFRAME-0=1:NAN:3:4:5:6:0:0:0\n",
     "missing.srp: line 2, FRAME-0: camera Y is not a finite number ('NAN')"},
};

TEST(FlightCommands, BadInputGivesOneLineNamingTheFileAndTheEntryAndNoOutput)
{
    for (const TBadInput& c : BadInputs) {
        // A new folder for each row: the first row needs the script to be absent, and out.csv must
        // not exist before the first export.
        TTempDir dir;
        const std::string script = dir.File("missing.srp");
        if (c.Script) WriteText(script, c.Script);
        ExpectOneErrorLine(RunHost({"check", script}), c.Message, c.What);

        const std::string out = dir.File("out.csv");
        // The export has to fail with the same message as check did, so both commands are held to
        // one wording for a bad script.
        ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", out}), c.Message, c.What);
        EXPECT_FALSE(Exists(out)) << c.What;

        // An output that exists already stays as it was.
        WriteText(out, "old\n");
        ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", out}), c.Message, c.What);
        EXPECT_EQ(ReadAll(out), "old\n") << c.What;
    }
}

TEST(FlightCommands, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}}));

    const std::string inMissingFolder = dir.File("no/such/folder/out.csv");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", inMissingFolder}),
                       inMissingFolder + ": cannot write a file beside it: No such file or directory", "missing folder");

    // File("") gives the folder itself, which exists but cannot be replaced by a file.
    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", dir.File("")}),
                       "cannot write the output: it is not a regular file", "a folder as the output");

    // Nothing is left beside a target that could not be had.
    ExpectOneErrorLine(RunHost({"export", script, "--format", "geojson", "--out", dir.File("t.geojson")}),
                       "demo terrain: no map projection behind its world coordinates", "geojson of the demo");
    EXPECT_FALSE(Exists(dir.File("t.geojson")));

    // The same script with a usable target succeeds, so the refusals above come from their outputs
    // or format and not from the script.
    const THostRun run = RunHost({"export", script, "--format", "csv", "--out", dir.File("ok.csv")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadAll(dir.File("ok.csv")), "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n"
                                           "0,0,1000,5000,1000,1100,5000,1000\n");
    // Only the output in the folder beside the script: no temporary file stays behind.
    int entries = 0;
    // The count has to follow all the runs above, since a temporary file left by a failed export
    // would show up here too. The two entries are f.srp and ok.csv.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File(""))) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(FlightCommands, BadOptionsAreRefused)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    // The script is valid, so each refusal below can only come from the options or the number of
    // scripts.
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}}));
    ExpectOneErrorLine(RunHost({"check"}), "check needs a script", "no script");
    ExpectOneErrorLine(RunHost({"check", script, script}), "one script at a time", "two scripts");
    ExpectOneErrorLine(RunHost({"check", script, "--min-clearance", "x"}), "--min-clearance needs a number", "bad M");
    ExpectOneErrorLine(RunHost({"export", script}), "export needs --format", "no format");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "xml"}), "--format needs csv, json, chan or geojson",
                       "bad format");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--fps", "0"}), "--fps needs a whole number",
                       "bad fps");
    ExpectOneErrorLine(RunHost({"check", script, "--bogus"}), "unknown option '--bogus'", "unknown option");
}

// Longitude and latitude of each "easting northing" line, by GDAL's own gdaltransform.
std::vector<std::pair<double, double>> GdalTransform(const std::string& srs, const std::vector<std::pair<double, double>>& points,
                                                     const TTempDir& dir)
{
    std::string input;
    char line[128];
    for (const auto& [e, n] : points) {
        // 17 significant digits carry a double through text unchanged, so the reference starts
        // from exactly the held positions. Two such numbers fit the buffer with room to spare.
        std::snprintf(line, sizeof line, "%.17g %.17g\n", e, n);
        input += line;
    }
    WriteText(dir.File("points.txt"), input);
    const std::string command = "gdaltransform -s_srs " + srs + " -t_srs EPSG:4326 -output_xy < '" +
                                dir.File("points.txt") + "' > '" + dir.File("lonlat.txt") + "'";
    // If the tool is missing or fails, this records the failure and goes on; the result then comes
    // back short, and the caller's size check stops the test before it indexes the points.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::pair<double, double>> out;
    std::istringstream in(ReadAll(dir.File("lonlat.txt")));
    double lon, lat;
    while (in >> lon >> lat) out.push_back({lon, lat});
    return out;
}

// The [longitude, latitude, height] triples of the GeoJSON feature named `name`.
std::vector<std::array<double, 3>> TrackOf(const std::string& geojson, const std::string& name)
{
    // The searches are chained: the name first, then the coordinates after it, then the end of
    // that list. This keeps the camera's track apart from the target's. The feature must be
    // present, since a failed search is passed on as npos and substr then throws.
    const size_t feature = geojson.find("\"name\": \"" + name + "\"");
    const size_t start = geojson.find("\"coordinates\": [", feature);
    const size_t end = geojson.find("]]", start);
    const std::string coordinates = geojson.substr(start, end - start);
    std::vector<std::array<double, 3>> out;
    // The pattern asks for no closing bracket, because the text was cut before the "]]" that ends
    // the last triple. The list's own opening bracket is skipped, as a number must follow.
    const std::regex triple(R"(\[(-?[0-9.e+-]+), (-?[0-9.e+-]+), (-?[0-9.e+-]+))");
    for (auto it = std::sregex_iterator(coordinates.begin(), coordinates.end(), triple); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    return out;
}

TEST(FlightCommands, GeoJsonOfAUtmTerrainAgreesWithGdaltransform)
{
    TTempDir dir;
    // 40 x 30 cells of 30 m in UTM zone 33N, its top-left corner at easting 500000, northing 4000000.
    TRasterSpec spec;
    spec.Width = 40;
    spec.Height = 30;
    // Heights run from 100 to 168 m (100 + 39 + 29), so the cameras at 400 m and more stay above
    // the ground.
    for (int i = 0; i < 40 * 30; ++i) spec.Values.push_back(100.0f + float(i % 40) + float(i / 40));
    spec.GeoTransform = {500000, 30, 0, 4000000, 0, -30};
    spec.Srs = "EPSG:32633";
    WriteRaster(dir.File("utm.tif"), "GTiff", spec);
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), 0, 0);

    // Camera and target positions in map coordinates, made world coordinates as the host serves them.
    const std::vector<std::pair<double, double>> camera = {{500015, 3999985}, {500600.5, 3999500.25}, {501190, 3999110}};
    const std::vector<std::pair<double, double>> target = {{500300, 3999700}, {500900, 3999300}, {501000, 3999200}};
    std::vector<TFrame> frames;
    for (size_t i = 0; i < camera.size(); ++i)
        frames.push_back({camera[i].first - terrain.OriginX, 400.0 + i, -camera[i].second - terrain.OriginZ,
                          target[i].first - terrain.OriginX, 150.5, -target[i].second - terrain.OriginZ});
    WriteText(dir.File("f.srp"), ScriptText(frames));
    // The frames hold singles: the map positions they stand for are those singles plus the origin.
    std::vector<std::pair<double, double>> cameraHeld, targetHeld;
    // This undoes the shift above in doubles: the origin is added back and Z negated into a
    // northing. Comparing with the original positions instead would count the script's rounding as
    // an error of the export.
    for (const TFrame& f : frames) {
        cameraHeld.push_back({double(float(f.CameraX)) + terrain.OriginX, -(double(float(f.CameraZ)) + terrain.OriginZ)});
        targetHeld.push_back({double(float(f.TargetX)) + terrain.OriginX, -(double(float(f.TargetZ)) + terrain.OriginZ)});
    }

    const THostRun run = RunHost({"export", dir.File("f.srp"), "--format", "geojson", "--terrain", dir.File("utm.tif"),
                                  "--out", dir.File("tracks.geojson")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string geojson = ReadAll(dir.File("tracks.geojson"));
    EXPECT_EQ(geojson.rfind("{\"type\": \"FeatureCollection\"", 0), 0u) << geojson;

    for (const auto& [name, held] : {std::pair{"camera", cameraHeld}, std::pair{"target", targetHeld}}) {
        const auto ours = TrackOf(geojson, name);
        const auto gdal = GdalTransform("EPSG:32633", held, dir);
        ASSERT_EQ(ours.size(), held.size()) << name << "\n" << geojson;
        ASSERT_EQ(gdal.size(), held.size()) << name;
        for (size_t i = 0; i < held.size(); ++i) {
            // 9 significant digits of degrees in the tens: 1e-7 degrees.
            EXPECT_NEAR(ours[i][0], gdal[i].first, 1e-7) << name << " " << i;
            EXPECT_NEAR(ours[i][1], gdal[i].second, 1e-7) << name << " " << i;
            // Easting 500000 lies on the zone's central meridian, 15 degrees east. The farthest
            // point is 1190 m east of it, about 0.013 degrees here. Swapped longitude and latitude
            // would fail at once, as the latitude is near 36.
            EXPECT_NEAR(ours[i][0], 15.0, 0.02) << "near the zone's central meridian";
        }
        // Heights are passed on unprojected. The middle camera was given 400 + 1 and each target
        // 150.5, which also shows that the two tracks were not mixed up.
        EXPECT_EQ(ours[1][2], std::string(name) == "camera" ? 401.0 : 150.5);
    }
}

TEST(FlightCommands, CsvOfAProjectedTerrainWritesTheFilesCoordinates)
{
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), 0, 0);
    // The positions are written relative to the origin, and the export must add it back: X returns
    // as the easting 500045. Z returns as -3999970, the negated northing, since CSV keeps the
    // world's axes.
    WriteText(dir.File("f.srp"), ScriptText({{500045 - terrain.OriginX, 700, -3999970 - terrain.OriginZ,
                                              500060 - terrain.OriginX, 600, -3999955 - terrain.OriginZ}}));
    // Without --out the table goes to standard output.
    const THostRun run = RunHost({"export", dir.File("f.srp"), "--format", "csv", "--terrain", dir.File("utm.tif")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n"
                       "0,0,500045,700,-3999970,500060,600,-3999955\n");
}

}  // namespace
