// The flight commands run as terrain-host processes: check's report and exit codes, export's formats
// against GDAL's own tools, and bad input met with one line and no output file.
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "flight/clearance.h"
#include "flight/script_codec.h"
#include "flight/script_frames.h"
#include "flight_command_support.h"
#include "host/dem/demo_terrain.h"
#include "host/dem/terrain_loader.h"
#include "host_test_support.h"
#include "support/test_files.h"
#include "util/number_text.h"

namespace {

using namespace flight_commands;

TEST(FlightCommands, EveryCommandAnswersHelp)
{
    for (const char* command : {"check", "export", "retime", "lift"}) {
        const THostRun run = RunHost({command, "--help"});
        EXPECT_EQ(run.ExitCode, 0) << command;
        EXPECT_EQ(run.Out.rfind(std::string("Usage: terrain-host ") + command + " SCRIPT", 0), 0u) << run.Out;
        EXPECT_TRUE(Contains(run.Out, "\nOptions:\n")) << run.Out;
        EXPECT_TRUE(Contains(run.Out, "--terrain FILE")) << run.Out;
        EXPECT_TRUE(run.Err.empty()) << run.Err;
    }
    const THostRun templateHelp = RunHost({"template", "--help"});
    EXPECT_EQ(templateHelp.ExitCode, 0);
    EXPECT_EQ(templateHelp.Out.rfind("Usage: terrain-host template --type OutPanorama|InPanorama|Flight", 0), 0u);
    const std::string hostHelp = RunHost({"--help"}).Out;
    for (const char* command : {"  check ", "  export ", "  retime ", "  lift ", "  template "})
        EXPECT_TRUE(Contains(hostHelp, command)) << "the host's --help lists " << command;
}

// On the demo terrain (elevations 120 to 1450 m): frames at 5000 m are above it, at 0 m below it.
TEST(FlightCommands, CheckReportsFramesBelowTheGroundAndExitsWith3UnderTheMinimum)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000},
                                  {1100, 0, 1000, 1200, 5000, 1000},
                                  {1200, 0, 1000, 1300, 0, 1000},
                                  {1300, 5000, 1000, 1400, 5000, 1000},
                                  {-50, 5000, 1000, 1400, 5000, 1000}}));
    THostRun run = RunHost({"check", script});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Camera below the ground: 1-2\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Target below the ground: 2\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Camera outside the grid: 1 frame\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "outside the grid")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Path length: ")) << run.Out;

    run = RunHost({"check", script, "--min-clearance", "100"});
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Minimum clearance 100: 2 frames lower, 1-2\n")) << run.Out;

    run = RunHost({"check", script, "--min-clearance=100", "--json"});
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_EQ(run.Out.front(), '{');
    EXPECT_TRUE(Contains(run.Out, "\"camera_below_ground\": [[1, 2]]")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"camera_clearance\": null")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"passed\": false")) << run.Out;

    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}, {1100, 5000, 1000, 1200, 5000, 1000}}));
    run = RunHost({"check", script, "--min-clearance", "100", "--terrain", "demo"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Camera below the ground: none\n")) << run.Out;
}

// Panorama frames keep the target's Y at -1, no height: the camera looks level. On the demo terrain
// (120 to 1450 m) the camera at 1500 turns on the spot.
TEST(FlightCommands, APanoramaTargetWithoutAHeightLooksLevel)
{
    TTempDir dir;
    const std::string script = dir.File("pano.srp");
    WriteText(script, ScriptText({{5000, 1500, 5000, 5050, -1, 5000},
                                  {5000, 1500, 5000, 5000, -1, 5050},
                                  {5000, 1500, 5000, 4950, -1, 5000}}));
    THostRun run = RunHost({"check", script, "--min-clearance", "10"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Target below the ground: none\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Target height unset (a level look): 3 frames\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, " level ")) << run.Out;
    run = RunHost({"check", script, "--json"});
    EXPECT_TRUE(Contains(run.Out, "\"target_clearance\": null, \"target_height_unset\": true")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"level_look_frames\": 3,")) << run.Out;

    run = RunHost({"export", script, "--format", "chan"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "0 5000 -5000 1500 90 0 -90\n1 5000 -5000 1500 90 0 -180\n2 5000 -5000 1500 90 0 -270\n");

    // The camera is lifted; the targets keep their -1.
    run = RunHost({"lift", script, "--min-clearance", "2000", "--out", dir.File("l.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_FALSE(Contains(run.Out, "targets raised")) << run.Out;
    const std::vector<TScriptFrame> lifted = ReadScriptFrames(dir.File("l.srp"));
    ASSERT_EQ(lifted.size(), 3u);
    for (const TScriptFrame& f : lifted) {
        EXPECT_GT(f.CameraY, 1500.0f);
        EXPECT_EQ(f.TargetY, -1.0f);
    }
}

struct TBadInput {
    const char* What;
    const char* Script;  // nullptr: no file at all
    const char* Message;
};

const TBadInput BadInputs[] = {
    {"a missing script", nullptr, "missing.srp: cannot read the script: No such file or directory"},
    {"no [Path Data]", "[Path Parameters]\nPathType=Flight\n", "missing.srp: no [Path Data] section"},
    {"a malformed entry", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nFRAME-1=1:2:3\n",
     "missing.srp: line 3, FRAME-1: 3 numbers where a frame has 9"},
    {"a frame with a non-finite number", "[Path Data]\nFRAME-0=1:NAN:3:4:5:6:0:0:0\n",
     "missing.srp: line 2, FRAME-0: camera Y is not a finite number ('NAN')"},
};

TEST(FlightCommands, BadInputGivesOneLineNamingTheFileAndTheEntryAndNoOutput)
{
    for (const TBadInput& c : BadInputs) {
        TTempDir dir;
        const std::string script = dir.File("missing.srp");
        if (c.Script) WriteText(script, c.Script);
        ExpectOneErrorLine(RunHost({"check", script}), c.Message, c.What);

        const std::string out = dir.File("out.csv");
        ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", out}), c.Message, c.What);
        EXPECT_FALSE(Exists(out)) << c.What;

        // An output that exists already stays as it was.
        WriteText(out, "old\n");
        ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", out}), c.Message, c.What);
        EXPECT_EQ(ReadBytes(out), "old\n") << c.What;
    }
}

TEST(FlightCommands, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}}));

    const std::string inMissingFolder = dir.File("no/such/folder/out.csv");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", inMissingFolder}),
                       inMissingFolder + ": cannot write the output: No such file or directory", "missing folder");

    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", dir.File("")}),
                       "cannot write the output: Is a directory", "a folder as the output");

    // Nothing is left beside a target that could not be had.
    ExpectOneErrorLine(RunHost({"export", script, "--format", "geojson", "--out", dir.File("t.geojson")}),
                       "demo terrain: no map projection behind its world coordinates", "geojson of the demo");
    EXPECT_FALSE(Exists(dir.File("t.geojson")));

    const THostRun run = RunHost({"export", script, "--format", "csv", "--out", dir.File("ok.csv")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(dir.File("ok.csv")), "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n"
                                             "0,0,1000,5000,1000,1100,5000,1000\n");
    // Only the output in the folder beside the script: no temporary file stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File(""))) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(FlightCommands, BadOptionsAreRefused)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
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
std::vector<std::pair<double, double>>
GdalTransform(const std::string& srs, const std::vector<std::pair<double, double>>& points, const TTempDir& dir)
{
    std::string input;
    char line[128];
    for (const auto& [e, n] : points) {
        std::snprintf(line, sizeof line, "%.17g %.17g\n", e, n);
        input += line;
    }
    WriteText(dir.File("points.txt"), input);
    const std::string command = "gdaltransform -s_srs " + srs + " -t_srs EPSG:4326 -output_xy < '" +
                                dir.File("points.txt") + "' > '" + dir.File("lonlat.txt") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::pair<double, double>> out;
    std::istringstream in(ReadBytes(dir.File("lonlat.txt")));
    double lon, lat;
    while (in >> lon >> lat) out.push_back({lon, lat});
    return out;
}

// The [longitude, latitude, height] triples of the GeoJSON feature named `name`.
std::vector<std::array<double, 3>> TrackOf(const std::string& geojson, const std::string& name)
{
    const size_t feature = geojson.find("\"name\": \"" + name + "\"");
    const size_t start = geojson.find("\"coordinates\": [", feature);
    const size_t end = geojson.find("]]", start);
    const std::string coordinates = geojson.substr(start, end - start);
    std::vector<std::array<double, 3>> out;
    const std::regex triple(R"(\[(-?[0-9.e+-]+), (-?[0-9.e+-]+), (-?[0-9.e+-]+))");
    for (auto it = std::sregex_iterator(coordinates.begin(), coordinates.end(), triple); it != std::sregex_iterator();
         ++it)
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
    for (int i = 0; i < 40 * 30; ++i) spec.Values.push_back(100.0f + float(i % 40) + float(i / 40));
    spec.GeoTransform = {500000, 30, 0, 4000000, 0, -30};
    spec.Srs = "EPSG:32633";
    WriteRaster(dir.File("utm.tif"), "GTiff", spec);
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), 0, 0);

    // Camera and target positions in map coordinates, made world coordinates as the host serves them.
    const std::vector<std::pair<double, double>> camera = {
        {500015, 3999985}, {500600.5, 3999500.25}, {501190, 3999110}};
    const std::vector<std::pair<double, double>> target = {{500300, 3999700}, {500900, 3999300}, {501000, 3999200}};
    std::vector<TFrame> frames;
    for (size_t i = 0; i < camera.size(); ++i)
        frames.push_back({camera[i].first - terrain.OriginX, 400.0 + i, -camera[i].second - terrain.OriginZ,
                          target[i].first - terrain.OriginX, 150.5, -target[i].second - terrain.OriginZ});
    WriteText(dir.File("f.srp"), ScriptText(frames));
    // The frames hold singles: the map positions they stand for are those singles plus the origin.
    std::vector<std::pair<double, double>> cameraHeld, targetHeld;
    for (const TFrame& f : frames) {
        cameraHeld.push_back(
            {double(float(f.CameraX)) + terrain.OriginX, -(double(float(f.CameraZ)) + terrain.OriginZ)});
        targetHeld.push_back(
            {double(float(f.TargetX)) + terrain.OriginX, -(double(float(f.TargetZ)) + terrain.OriginZ)});
    }

    const THostRun run = RunHost({"export", dir.File("f.srp"), "--format", "geojson", "--terrain", dir.File("utm.tif"),
                                  "--out", dir.File("tracks.geojson")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string geojson = ReadBytes(dir.File("tracks.geojson"));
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
            EXPECT_NEAR(ours[i][0], 15.0, 0.02) << "near the zone's central meridian";
        }
        EXPECT_EQ(ours[1][2], std::string(name) == "camera" ? 401.0 : 150.5);
    }
}

TEST(FlightCommands, CsvOfAProjectedTerrainWritesTheFilesCoordinates)
{
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), 0, 0);
    WriteText(dir.File("f.srp"), ScriptText({{500045 - terrain.OriginX, 700, -3999970 - terrain.OriginZ,
                                              500060 - terrain.OriginX, 600, -3999955 - terrain.OriginZ}}));
    const THostRun run = RunHost({"export", dir.File("f.srp"), "--format", "csv", "--terrain", dir.File("utm.tif")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n"
                       "0,0,500045,700,-3999970,500060,600,-3999955\n");
}

TEST(FlightCommands, RetimeWritesEvenStepsAndKeepsTheParameters)
{
    TTempDir dir;
    WriteText(dir.File("f.srp"), BunchedFlight());
    THostRun run = RunHost({"retime", dir.File("f.srp"), "--out", dir.File("r.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "r.srp: 60 frames at a step of ")) << run.Out;
    const std::string retimed = ReadBytes(dir.File("r.srp"));
    EXPECT_EQ(ParametersOf(retimed), ParametersOf(BunchedFlight()));
    EXPECT_EQ(retimed.rfind("[Notes]\nkept=1\n", 0), 0u) << "other sections are kept";
    ASSERT_TRUE(ReadScript(retimed).Path);

    const std::vector<TScriptFrame> frames = ReadScriptFrames(dir.File("r.srp"));
    ASSERT_EQ(frames.size(), 60u);
    const TFlightCheck check = CheckFlight(frames, TGround(TGridView{}));
    EXPECT_LT((check.LargestStep - check.SmallestStep) / check.MeanStep, 0.01);
    for (const TScriptFrame& f : frames) EXPECT_GE(f.CameraY, 1000.0f) << "MinHeight";

    run = RunHost({"retime", dir.File("f.srp"), "--out", dir.File("r.srp"), "--frames", "721"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadScriptFrames(dir.File("r.srp")).size(), 721u);
}

TEST(FlightCommands, RetimeRefusesPanoramasScriptsWithoutAPathAndBadFrameCounts)
{
    TTempDir dir;
    const std::string out = dir.File("r.srp");
    WriteText(dir.File("pano.srp"), BunchedFlight("OutPanorama"));
    ExpectOneErrorLine(RunHost({"retime", dir.File("pano.srp"), "--out", out}),
                       "pano.srp: cannot be retimed: it is a panorama (OutPanorama)", "panorama");
    WriteText(dir.File("frames.srp"), "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n");
    ExpectOneErrorLine(RunHost({"retime", dir.File("frames.srp"), "--out", out}),
                       "frames.srp: no [Path Parameters] section", "no parameters");
    std::string badPoint = BunchedFlight();
    badPoint.replace(badPoint.find("Control Points3=30:950:25"), 25, "Control Points3=30:x:25");
    WriteText(dir.File("bad.srp"), badPoint);
    ExpectOneErrorLine(RunHost({"retime", dir.File("bad.srp"), "--out", out}),
                       "bad.srp: Control Points3: 'x' is not a valid floating point value", "a bad point");
    EXPECT_FALSE(Exists(out));

    WriteText(dir.File("f.srp"), BunchedFlight());
    ExpectOneErrorLine(RunHost({"retime", dir.File("f.srp"), "--out", out, "--frames", "722"}),
                       "--frames needs a whole number from 1 to 721", "too many frames");
    ExpectOneErrorLine(RunHost({"retime", dir.File("f.srp")}), "retime needs --out", "no output");
    EXPECT_FALSE(Exists(out));
}

TEST(FlightCommands, LiftMakesCheckPass)
{
    TTempDir dir;
    // A level flight at 700 m across the demo terrain (120 to 1450 m) meets its ridges.
    std::vector<TFrame> frames;
    for (int m = 0; m < 150; ++m) frames.push_back({500.0 + 100 * m, 700, 5000, 600.0 + 100 * m, 2000, 5000});
    WriteText(dir.File("f.srp"), ScriptText(frames));
    ASSERT_EQ(RunHost({"check", dir.File("f.srp"), "--min-clearance", "150"}).ExitCode, 3) << "the flight is too low";

    THostRun run = RunHost({"lift", dir.File("f.srp"), "--min-clearance", "150", "--out", dir.File("l.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "lifted by ")) << run.Out;
    run = RunHost({"check", dir.File("l.srp"), "--min-clearance", "150"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_EQ(ParametersOf(ReadBytes(dir.File("l.srp"))), ParametersOf(ReadBytes(dir.File("f.srp"))));

    ExpectOneErrorLine(RunHost({"lift", dir.File("f.srp"), "--out", dir.File("x.srp")}), "lift needs --min-clearance",
                       "no minimum");
    EXPECT_FALSE(Exists(dir.File("x.srp")));
    // A lift beyond the numbers a script holds would write INF, which check then refuses.
    ExpectOneErrorLine(RunHost({"lift", dir.File("f.srp"), "--min-clearance", "1e39", "--out", dir.File("x.srp")}),
                       "--min-clearance needs a number from 0 to 20000, not '1e39'",
                       "a minimum beyond a single's range");
    EXPECT_FALSE(Exists(dir.File("x.srp")));
}

TEST(FlightCommands, TemplateWritesAPanoramaOnThePlanView)
{
    TTempDir dir;
    THostRun run = RunHost(
        {"template", "--type", "OutPanorama", "--at", "160,120.5", "--height", "250", "--out", dir.File("p.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TScriptRead read = ReadScript(ReadBytes(dir.File("p.srp")));
    ASSERT_TRUE(read.Path) << read.Error.Message;
    EXPECT_EQ(read.Path->PathType, ptOutPanorama);
    ASSERT_EQ(read.Path->PointCount, 1);
    EXPECT_EQ(read.Path->ControlPoints[0].X, 160.0f);
    EXPECT_EQ(read.Path->ControlPoints[0].Z, 120.5f);
    // As the dialog gives a point there: the cell nearest to the pixel (column 160 / 321 x 513 = 255.7,
    // row 120.5 / 241 x 385 = 192.5, both rounded to even) plus the height.
    const std::vector<float> demo = DemoTerrainHeights();
    EXPECT_EQ(read.Path->ControlPoints[0].Y, static_cast<float>(demo[192 * DemoTerrainWidth + 256] + 250.0));
    EXPECT_EQ(read.Path->Height, 250);

    ExpectOneErrorLine(RunHost({"template", "--type", "OutPanorama", "--at", "322,10", "--out", dir.File("q.srp")}),
                       "--at 322,10 lies outside the plan view of 321 x 241 pixels of demo terrain", "outside");
    ExpectOneErrorLine(RunHost({"template", "--type", "Panorama", "--at", "1,1", "--out", dir.File("q.srp")}),
                       "--type needs OutPanorama, InPanorama or Flight", "bad type");
    ExpectOneErrorLine(RunHost({"template", "--type", "InPanorama", "--out", dir.File("q.srp")}), "needs --at X,Z",
                       "no point");
    ExpectOneErrorLine(RunHost({"template", "--type", "OutPanorama", "--at", "1;1", "--out", dir.File("q.srp")}),
                       "--at needs two numbers X,Z", "bad point");
    EXPECT_FALSE(Exists(dir.File("q.srp")));

    run = RunHost({"template", "--type", "Flight", "--out", dir.File("f.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(dir.File("f.srp")), "[Path Parameters]\nPathType=Flight\nControlPointCount=0\nHeight=500\n"
                                            "MinHeight=0\nSpeed=Moderate\n");
}

}  // namespace
