// Our exports in Blender itself, run headless: its own chan importer with its defaults puts our
// default chan camera where the script's camera is, and the scene file we write renders the
// skyline play renders. Skipped, saying so, where Blender is not installed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <regex>
#include <sstream>

#include "flight/script_frames.h"
#include "flight_command_support.h"
#include "host_test_support.h"
#include "support/test_files.h"

namespace {

using namespace flight_commands;

bool BlenderInstalled()
{
    return std::system("command -v blender >/dev/null 2>&1") == 0;
}

#define SKIP_WITHOUT_BLENDER() \
    if (!BlenderInstalled()) GTEST_SKIP() << "blender is not installed (Debian's blender, a test dependency)"

std::string TestScript(const std::string& name)
{
    return std::string(CORVANE_SOURCE_DIR) + "/tests/host/tools/blender/" + name;
}

// Blender run headless on factory settings; its standard output.
std::string RunBlender(const std::vector<std::string>& arguments, const TTempDir& dir)
{
    std::string command = "cd '" + dir.File("") + "' && blender -b --factory-startup";
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " 2>" + dir.File("blender.err");
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The lines of `out` that start with `tag` and a space, without them.
std::vector<std::string> Tagged(const std::string& out, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(tag + " ", 0) == 0) lines.push_back(line.substr(tag.size() + 1));
    return lines;
}

// The numbers of the JSON array called `key` in a one-line object.
std::vector<double> ArrayOf(const std::string& json, const std::string& key)
{
    const size_t start = json.find("\"" + key + "\": [");
    if (start == std::string::npos) return {};
    const size_t open = json.find('[', start), close = json.find(']', open);
    std::vector<double> values;
    std::istringstream numbers(json.substr(open + 1, close - open - 1));
    for (std::string number; std::getline(numbers, number, ',');) values.push_back(std::stod(number));
    return values;
}

double Degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

// Blender 3.4's own chan importer, with its defaults ("Make Z up" on, rotation order XYZ), keys the
// active camera with our default chan: at every frame the camera stands where the script's stands,
// the local origin applied (the record beside the chan holds it), looks at the script's target and
// keeps the horizon level, and its vertical field of view is play's.
TEST(BlenderExport, BlendersChanImporterTakesOurDefaultChanAsItIs)
{
    SKIP_WITHOUT_BLENDER();
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());
    // Looks along each axis, up, down, steeply down and level without a target height; positions on
    // the terrain served about its local origin (easting 500000, northing 4000000).
    const std::vector<TFrame> frames = {{45, 700, 30, 145, 700, 30},  {45, 700, 30, -55, 700, 30},
                                        {45, 700, 30, 45, 700, 130},  {45, 700, 30, 45, 700, -70},
                                        {45, 700, 30, -55, 800, 30},  {12.5, 650, 47, 80, 100, -3},
                                        {60, 900, 20, 61, 100, 20.5}, {30.25, 720, 41, 90, -1, 41}};
    WriteText(dir.File("f.srp"), ScriptText(frames));
    const THostRun run = RunHost({"export", dir.File("f.srp"), "--terrain", dir.File("utm.tif"), "--format", "chan",
                                  "--out", dir.File("f.chan")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // In the chan's own axes (east, up, south); the importer turns them to east, north, up.
    const std::vector<double> record = ArrayOf(ReadBytes(dir.File("f.chan.origin.json")), "origin");
    ASSERT_EQ(record, (std::vector<double>{500000, 0, -4000000}));
    const std::vector<double> origin = {record[0], -record[2], record[1]};

    const std::string out = RunBlender(
        {"-P", TestScript("import_chan.py"), "--", dir.File("f.chan"), "0", std::to_string(frames.size() - 1)}, dir);
    ASSERT_EQ(Tagged(out, "IMPORT"), std::vector<std::string>{"FINISHED"}) << out << ReadBytes(dir.File("blender.err"));
    const std::vector<std::string> cameras = Tagged(out, "CAMERA");
    ASSERT_EQ(cameras.size(), frames.size()) << out;
    double worstPosition = 0, worstLook = 0;
    for (size_t m = 0; m < frames.size(); ++m) {
        const TFrame& f = frames[m];
        const std::vector<double> position = ArrayOf(cameras[m], "position");
        const std::vector<double> look = ArrayOf(cameras[m], "look");
        const std::vector<double> right = ArrayOf(cameras[m], "right");
        ASSERT_EQ(position.size(), 3u) << cameras[m];
        // Blender's Z up: east, north, up; the terrain file's own coordinates with the origin added.
        const double easting = f.CameraX + 500000, northing = -f.CameraZ + 4000000;
        const double dx = f.TargetX - f.CameraX, dz = f.TargetZ - f.CameraZ;
        const double dy = f.TargetY == -1 ? 0 : f.TargetY - f.CameraY;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double wanted[3] = {dx / length, -dz / length, dy / length};
        const double off = std::hypot(position[0] + origin[0] - easting, position[1] + origin[1] - northing,
                                      position[2] + origin[2] - f.CameraY);
        // The angle between the two as atan2 of the cross and dot products, exact near zero.
        const double cosine = look[0] * wanted[0] + look[1] * wanted[1] + look[2] * wanted[2];
        const double sine =
            std::hypot(look[1] * wanted[2] - look[2] * wanted[1], look[2] * wanted[0] - look[0] * wanted[2],
                       look[0] * wanted[1] - look[1] * wanted[0]);
        const double angle = Degrees(std::atan2(sine, cosine));
        worstPosition = std::max(worstPosition, off);
        worstLook = std::max(worstLook, angle);
        EXPECT_LT(off, 0.01) << "frame " << m << ": " << cameras[m];
        EXPECT_LT(angle, 0.01) << "frame " << m << ": " << cameras[m];
        EXPECT_NEAR(right[2], 0, 1e-6) << "frame " << m << ": the horizon is level";
    }
    EXPECT_NEAR(std::stod(Tagged(out, "FOV").at(0)), 35.9833978, 0.01) << "play's 60 degrees across 640x360";
    std::printf("Blender's importer: positions within %.2g m, directions within %.2g degrees\n", worstPosition,
                worstLook);
}

std::string Hex(const std::string& text)
{
    std::string hex;
    for (const unsigned char c : text) {
        static const char Digits[] = "0123456789abcdef";
        hex += Digits[c >> 4];
        hex += Digits[c & 15];
    }
    return hex;
}

// The text of the JSON array of strings called `key`, its first entry.
std::string FirstString(const std::string& json, const std::string& key)
{
    const std::regex pattern("\"" + key + "\": \\[\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

// The scene file sets up what a user would otherwise set by hand: the scene and the camera named
// after the script (whatever its name holds: quotes and a line break stay text, never code), the
// script's frame rate and frames, every frame keyed, the render's size and field of view, a clip
// range out to the terrain's far corner, and the positions about the local origin, which the scene
// keeps; and with --with-terrain the terrain's mesh, exaggerated as play's, its drape and the sun
// at the time given.
TEST(BlenderExport, TheSceneFileHoldsTheFilmsSettings)
{
    SKIP_WITHOUT_BLENDER();
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());
    const std::vector<TFrame> frames = {
        {45, 700, 30, 145, 700, 30}, {50, 710, 31, 150, 700, 30}, {55, 720, 32, 155, 700, 30}};
    const std::string name = "it's \"a\"\nflight'); open('planted', 'w') #.srp";
    WriteText(dir.File(name), ScriptText(frames));
    TRasterSpec drape = SmallUtmRaster();  // red, green and blue bands over the same cells
    drape.Bands = 3;
    drape.Values = {255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
    WriteRaster(dir.File("drape.tif"), "GTiff", drape);
    const THostRun run = RunHost({"export",
                                  dir.File(name),
                                  "--terrain",
                                  dir.File("utm.tif"),
                                  "--format",
                                  "blender",
                                  "--fps",
                                  "24",
                                  "--fov",
                                  "50",
                                  "--size",
                                  "320x200",
                                  "--with-terrain",
                                  "--drape",
                                  dir.File("drape.tif"),
                                  "--exaggerate",
                                  "2",
                                  "--sun-at",
                                  "2024-06-21 12:00",
                                  "--out",
                                  dir.File("f.py")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string out = RunBlender({"-P", dir.File("f.py"), "-P", TestScript("probe_scene.py")}, dir);
    const std::vector<std::string> scenes = Tagged(out, "SCENE");
    ASSERT_EQ(scenes.size(), 1u) << out << ReadBytes(dir.File("blender.err"));
    const std::string& scene = scenes[0];
    EXPECT_EQ(FirstString(scene, "name"), Hex(name));
    EXPECT_EQ(FirstString(scene, "camera"), Hex(name));
    EXPECT_FALSE(std::filesystem::exists(dir.File("planted"))) << "the name ran as code";
    EXPECT_EQ(ArrayOf(scene, "frames"), (std::vector<double>{0, 2}));
    EXPECT_EQ(ArrayOf(scene, "keys"), std::vector<double>(6, 3)) << "location and rotation keyed at every frame";
    EXPECT_EQ(ArrayOf(scene, "size"), (std::vector<double>{320, 200, 100}));
    EXPECT_TRUE(Contains(scene, "\"fps\": 24.0,")) << scene;
    const std::regex fov("\"fov\": ([0-9.]+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(scene, match, fov)) << scene;
    EXPECT_NEAR(std::stod(match[1].str()), 50, 1e-4);
    EXPECT_EQ(ArrayOf(scene, "origin"), (std::vector<double>{500000, 4000000, 0}));
    // The 3 x 2 cells' centres and the rim out to the grid's edge, the highest at 650.5 exaggerated
    // twice about the lowest, 100; the drape packed into the scene; the sun high in the south at
    // noon at midsummer, at latitude 36.1 N.
    EXPECT_EQ(ArrayOf(scene, "mesh"), (std::vector<double>{20, 12, 1201}));
    const std::vector<double> sun = ArrayOf(scene, "sun");
    ASSERT_EQ(sun.size(), 2u) << scene;
    EXPECT_NEAR(sun[0], 180, 5);
    EXPECT_NEAR(sun[1], 90 - 36.1 + 23.4, 0.5);
    EXPECT_EQ(ArrayOf(scene, "images").size(), 1u) << scene;
    EXPECT_TRUE(Contains(scene, "\"objects\": [\"CAMERA\", \"LIGHT\", \"MESH\"]")) << scene;
    // The terrain's far corner from the first camera: (0, 100, 60) from (45, 1300, 30), exaggerated.
    const std::vector<double> clip = ArrayOf(scene, "clip");
    ASSERT_EQ(clip.size(), 2u);
    EXPECT_GE(clip[1], std::hypot(45.0, 1240.0, 30.0));
    EXPECT_LT(clip[1], 2 * std::hypot(45.0, 1240.0, 30.0));
    EXPECT_LT(clip[0], 1.0);
    const size_t positions = scene.find("\"positions\": ");
    const std::vector<double> last = ArrayOf("\"p\": [" + scene.substr(scene.rfind('[') + 1), "p");
    ASSERT_NE(positions, std::string::npos);
    ASSERT_EQ(last.size(), 3u) << scene;
    EXPECT_NEAR(last[0], 55, 1e-3);
    EXPECT_NEAR(last[1], -32, 1e-3);
    EXPECT_NEAR(last[2], 100 + (720 - 100) * 2, 1e-3);
}

// The scene file, run headless in Blender and rendered small with Workbench, shows the ground where
// play shows it: each column's skyline (its sky pixels from the top) within a pixel of play's, on
// frames of the walk-through's flight over the demo terrain.
TEST(BlenderExport, TheSceneFileRendersTheSkylinePlayRenders)
{
    SKIP_WITHOUT_BLENDER();
    TTempDir dir;
    const std::string script = std::string(CORVANE_SOURCE_DIR) + "/docs/flight.srp";
    THostRun run = RunHost({"export", script, "--format", "blender", "--with-terrain", "--size", "160x90", "--out",
                            dir.File("flight.py")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    run = RunHost({"play", script, "--out", dir.File("play"), "--size", "160x90", "--samples", "1", "--depth",
                   "--frames", "0-159"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    const std::vector<std::string> frames = {"0", "40", "100", "159"};
    std::vector<std::string> arguments = {
        "-P", dir.File("flight.py"), "-P", TestScript("render_skyline.py"), "--", dir.File(""), dir.File("play")};
    arguments.insert(arguments.end(), frames.begin(), frames.end());
    const std::string out = RunBlender(arguments, dir);
    const std::vector<std::string> skylines = Tagged(out, "SKYLINE");
    ASSERT_EQ(skylines.size(), frames.size()) << out << ReadBytes(dir.File("blender.err"));
    for (const std::string& line : skylines) {
        const std::vector<double> blender = ArrayOf(line, "blender"), play = ArrayOf(line, "play");
        ASSERT_EQ(blender.size(), 160u) << line;
        ASSERT_EQ(play.size(), 160u) << line;
        double sum = 0, largest = 0;
        int sky = 0;
        for (size_t x = 0; x < play.size(); ++x) {
            const double difference = std::abs(blender[x] - play[x]);
            sum += difference;
            largest = std::max(largest, difference);
            sky += play[x] > 0;
        }
        EXPECT_GT(sky, 80) << "a skyline to compare: " << line;
        EXPECT_LE(sum / play.size(), 1.0) << line;
        EXPECT_LE(largest, 1.0) << line;
        std::printf("frame %s: skyline within %.3g px on average, %.3g px at most\n",
                    line.substr(10, line.find(',') - 10).c_str(), sum / play.size(), largest);
    }
}

}  // namespace
