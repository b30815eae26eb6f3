// The flight commands run as terrain-host processes: check's report and exit codes, export's formats
// against GDAL's own tools, and bad input met with one line and no output file.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

#include "flight/clearance.h"
#include "flight/script_codec.h"
#include "flight/script_frames.h"
#include "flight/terrain_record.h"
#include "flight_command_support.h"
#include "host/dem/demo_terrain.h"
#include "host/dem/terrain_loader.h"
#include "host_test_support.h"
#include "support/test_files.h"
#include "util/number_text.h"

namespace {

using namespace flight_commands;
using namespace std::string_literals;

// A line's fields between `separator`s.
std::vector<std::string> FieldsOf(const std::string& line, char separator)
{
    // Empty fields between two separators are kept, but a separator at the very end adds none:
    // "a,,b" gives three fields and "a," gives one. An empty line gives no fields at all.
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, separator);) fields.push_back(cell);
    return fields;
}

TEST(FlightCommands, EveryCommandAnswersHelp)
{
    // These four read a script, so their usage line goes on with SCRIPT and they share the terrain
    // options. Help is an answer, not an error: it goes to standard output with exit code 0, and
    // stderr stays empty.
    for (const char* command : {"check", "export", "retime", "lift"}) {
        const THostRun run = RunHost({command, "--help"});
        EXPECT_EQ(run.ExitCode, 0) << command;
        EXPECT_EQ(run.Out.rfind(std::string("Usage: terrain-host ") + command + " SCRIPT", 0), 0u) << run.Out;
        EXPECT_TRUE(Contains(run.Out, "\nOptions:\n")) << run.Out;
        EXPECT_TRUE(Contains(run.Out, "--terrain FILE")) << run.Out;
        EXPECT_TRUE(run.Err.empty()) << run.Err;
    }
    // template makes a script instead of reading one, so its usage line begins with --type and it
    // is tested apart from the others.
    const THostRun templateHelp = RunHost({"template", "--help"});
    EXPECT_EQ(templateHelp.ExitCode, 0);
    EXPECT_EQ(templateHelp.Out.rfind("Usage: terrain-host template --type OutPanorama|InPanorama|Flight", 0), 0u);
    const std::string hostHelp = RunHost({"--help"}).Out;
    // The blanks around each name make the match a row of the list of commands, not a word in the
    // running text.
    for (const char* command : {"  check ", "  export ", "  retime ", "  lift ", "  template "})
        EXPECT_TRUE(Contains(hostHelp, command)) << "the host's --help lists " << command;
}

// On the demo terrain (elevations 120 to 1450 m): frames at 5000 m are above it, at 0 m below it.
TEST(FlightCommands, CheckReportsFramesBelowTheGroundAndExitsWith3UnderTheMinimum)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    // Frame 0 is clear of the ground, frame 1 has its camera under it, frame 2 both camera and
    // target, and frame 3 is clear again, which ends the range 1-2. Frame 4 stands 50 m west of
    // the grid's edge, where there is no ground to compare with.
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000},
                                  {1100, 0, 1000, 1200, 5000, 1000},
                                  {1200, 0, 1000, 1300, 0, 1000},
                                  {1300, 5000, 1000, 1400, 5000, 1000},
                                  {-50, 5000, 1000, 1400, 5000, 1000}}));
    THostRun run = RunHost({"check", script});
    // Without a minimum, check only reports: frames under the ground do not change its exit code.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Camera below the ground: 1-2\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Target below the ground: 2\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Camera outside the grid: 1 frame\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "outside the grid")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Path length: ")) << run.Out;

    run = RunHost({"check", script, "--min-clearance", "100"});
    // 3 tells a flight that is too low from input that could not be read, which gives 1.
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    // Frame 4, outside the grid, does not count as lower: it has no clearance to compare with 100.
    EXPECT_TRUE(Contains(run.Out, "Minimum clearance 100: 2 frames lower, 1-2\n")) << run.Out;

    // Also covers the option and its value joined by "=", which must mean the same as the two
    // given apart.
    run = RunHost({"check", script, "--min-clearance=100", "--json"});
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_EQ(run.Out.front(), '{');
    // Ranges are pairs of first and last frame, so "1-2" becomes [1, 2].
    EXPECT_TRUE(Contains(run.Out, "\"camera_below_ground\": [[1, 2]]")) << run.Out;
    // null is the clearance of the frame outside the grid; a number there could be mistaken for a
    // measured height.
    EXPECT_TRUE(Contains(run.Out, "\"camera_clearance\": null")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"passed\": false")) << run.Out;

    // The same path with two high frames: the minimum now passes and the exit code returns to 0.
    // Naming the demo terrain outright gives the one used so far by default.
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
    // The three targets lie 50 m east, south and west of a camera that does not move. Read as a
    // height, their -1 would be under the ground, since the demo's lowest is 120, and would tip
    // the look steeply down.
    WriteText(script, ScriptText({{5000, 1500, 5000, 5050, -1, 5000},
                                  {5000, 1500, 5000, 5000, -1, 5050},
                                  {5000, 1500, 5000, 4950, -1, 5000}}));
    THostRun run = RunHost({"check", script, "--min-clearance", "10"});
    // The camera at 1500 is at least 50 m above the demo's highest ground of 1450, so a minimum of
    // 10 passes wherever the panorama stands.
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Target below the ground: none\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Target height unset (a level look): 3 frames\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, " level ")) << run.Out;
    run = RunHost({"check", script, "--json"});
    // The JSON says both that there is no clearance and why, so that a reader can tell a target
    // without a height from one outside the grid.
    EXPECT_TRUE(Contains(run.Out, "\"target_clearance\": null, \"target_height_unset\": true")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"level_look_frames\": 3,")) << run.Out;

    run = RunHost({"export", script, "--format", "chan"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Y up: level (rx 0), turning from east to south to west; the last column play's 60 degrees
    // across 640x360, upright.
    EXPECT_EQ(run.Out, "0 5000 1500 5000 0 -90 0 35.9833978\n1 5000 1500 5000 0 -180 0 35.9833978\n"
                       "2 5000 1500 5000 0 -270 0 35.9833978\n");

    // The camera is lifted; the targets keep their -1.
    run = RunHost({"lift", script, "--min-clearance", "2000", "--out", dir.File("l.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_FALSE(Contains(run.Out, "targets raised")) << run.Out;
    const std::vector<TScriptFrame> lifted = ReadScriptFrames(dir.File("l.srp"));
    ASSERT_EQ(lifted.size(), 3u);
    for (const TScriptFrame& f : lifted) {
        EXPECT_GT(f.CameraY, 1500.0f);
        // An exact comparison is right here: -1 is a mark, which singles and their text hold
        // exactly. Raised along with the camera it would turn into a real height, and the look
        // would no longer be level.
        EXPECT_EQ(f.TargetY, -1.0f);
    }
}

// A script that cannot be read and the text its error line must contain.
struct TBadInput {
    const char* What;
    const char* Script;  // nullptr: no file at all
    const char* Message;
};

// Each script is saved as missing.srp, even where it exists, so that the messages can name the
// file in full. Lines are counted from 1. The literal with the C1 controls is split because a hex
// escape takes in as many hex digits as follow: "\x9b2" would be read as one escape. That row
// holds the control both as the UTF-8 pair C2 9B and as the lone byte 9B, which are quoted
// differently.
const TBadInput BadInputs[] = {
    {"a missing script", nullptr, "missing.srp: cannot read the script: No such file or directory"},
    {"no [Path Data]", "[Path Parameters]\nPathType=Flight\n", "missing.srp: no [Path Data] section"},
    {"a malformed entry", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nFRAME-1=1:2:3\n",
     "missing.srp: line 3, FRAME-1: 3 numbers where a frame has 9"},
    {"a frame with a non-finite number", "[Path Data]\nFRAME-0=1:NAN:3:4:5:6:0:0:0\n",
     "missing.srp: line 2, FRAME-0: camera Y is not a finite number ('NAN')"},
    // Text from the file reaches the terminal quoted, never as controls it would obey.
    {"an escape sequence as an entry's key", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n\x1b]0;owned\x07\x1b[2J=1\n",
     "missing.srp: line 3, \\x1B]0;owned\\x07\\x1B[2J: not a frame entry FRAME-m"},
    {"C1 controls in a value",
     "[Path Data]\nFRAME-0=\xc2\x9b"
     "2J\x9b:2:3:4:5:6:0:0:0\n",
     "missing.srp: line 2, FRAME-0: camera X is not a number ('\\u009B2J\\x9B')"},
    {"an escape sequence as the path type",
     "[Path Parameters]\nPathType=\x1b[2J\n[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n",
     "missing.srp: PathType: '\\x1B[2J' is not Flight"},
};

// No byte a terminal would obey, but the line's end.
bool HoldsNoControls(const std::string& line)
{
    // Stops before the last byte, the newline that ends the message. Written as k + 1 < size
    // because size - 1 would wrap on an empty line.
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20, so
        // that harmless ones were refused as well.
        const auto c = static_cast<unsigned char>(line[k]);
        // Works byte by byte, not by character, and is stricter than a terminal for that: a letter
        // whose UTF-8 has a byte from 0x80 to 0x9F, such as C3 89, counts as a control too. The
        // messages in the table hold plain ASCII, so this does not matter here.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return false;
    }
    return true;
}

TEST(FlightCommands, BadInputGivesOneLineNamingTheFileAndTheEntryAndNoOutput)
{
    for (const TBadInput& c : BadInputs) {
        // A new folder for each row, so that neither a script nor an output of the row before can
        // be found by this one.
        TTempDir dir;
        const std::string script = dir.File("missing.srp");
        // The row without a script writes nothing, which makes the file really missing.
        if (c.Script) WriteText(script, c.Script);
        const THostRun checked = RunHost({"check", script});
        ExpectOneErrorLine(checked, c.Message, c.What);
        EXPECT_TRUE(HoldsNoControls(checked.Err)) << c.What << ": " << checked.Err;

        const std::string out = dir.File("out.csv");
        // export must give the same line as check for the same script, and must not leave an empty
        // or half-written file behind.
        ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", out}), c.Message, c.What);
        EXPECT_FALSE(Exists(out)) << c.What;

        // An output that exists already stays as it was.
        WriteText(out, "old\n");
        ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", out}), c.Message, c.What);
        EXPECT_EQ(ReadBytes(out), "old\n") << c.What;
    }
}

// What the dialog refuses for its text or its path type, the tools refuse with a line that says why.
TEST(FlightCommands, ScriptsTheDialogRefusesAreRefusedAsItRefusesThem)
{
    // A sound frame follows each bad head, so that the refusal is about the path type and not
    // about the frames.
    const std::string frames = "[Path Data]\nFRAME-0=1000:5000:1000:1100:5000:1000:0:0:0\n";
    const std::string invalid = "the dialog refuses the script as \"Invalid Path\"";
    // The bytes are std::string because some of them hold NUL. The s suffix on their literals
    // keeps the whole length, where a plain C string would end at the first NUL.
    const struct {
        const char* What;
        std::string Bytes;
        std::string Message;  // after "x.srp: "
    } cases[] = {
        {"UTF-16 with its mark", "\xff\xfe[\0P\0a\0t\0h\0 \0D\0a\0t\0a\0]\0"s,
         "The script is UTF-16 text: save it as UTF-8 and load it again"},
        {"UTF-16 big-endian without a mark", "\0[\0P\0a\0t\0h\0 \0D\0a\0t\0a\0]"s,
         "The script is UTF-16 text: save it as UTF-8 and load it again"},
        {"a picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10"s,
         "a binary file (it holds NUL bytes), not the text of a saved script"},
        {"PathType in lower case", "[Path Parameters]\nPathType=flight\nControlPointCount=0\n" + frames,
         "PathType: 'flight' is not Flight, OutPanorama or InPanorama (letter case counts): " + invalid},
        {"PathType of the second block",
         "[Path Parameters]\nPathType=Panorama\n[Path Parameters]\nPathType=Flight\n" + frames,
         "PathType: 'Panorama' is not Flight, OutPanorama or InPanorama (letter case counts): " + invalid},
        {"no PathType", "[Path Parameters]\nControlPointCount=0\n" + frames,
         "PathType: missing from [Path Parameters]: " + invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempDir dir;
        const std::string script = dir.File("x.srp");
        WriteText(script, c.Bytes);
        // The path in full is part of what is expected, so each command has to name the file it
        // was given.
        const std::string message = script + ": " + c.Message;
        ExpectOneErrorLine(RunHost({"check", script}), message, "check");
        // The four commands have to agree on the line, which holds only as long as they check a
        // script in the same way before doing work of their own.
        ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", dir.File("x.csv")}), message,
                           "export");
        ExpectOneErrorLine(RunHost({"retime", script, "--out", dir.File("r.srp")}), message, "retime");
        ExpectOneErrorLine(RunHost({"lift", script, "--min-clearance", "10", "--out", dir.File("l.srp")}), message,
                           "lift");
        EXPECT_FALSE(Exists(dir.File("x.csv")) || Exists(dir.File("r.srp")) || Exists(dir.File("l.srp")));
        // The dialog refuses each of them too, with its own message where it has one.
        const TScriptRead read = ReadScript(c.Bytes);
        EXPECT_FALSE(read.Path);
        // The dialog's short message is compared only for the path type rows, whose expected text
        // quotes it. For the others it is enough that no path comes back.
        if (c.Message.rfind("PathType", 0) == 0) {
            EXPECT_EQ(read.Error.Message, "Invalid Path");
        }
    }

    // What the dialog loads, the tools read: the type's key in any case and with blanks, the first of
    // two entries, NUL bytes in a comment; a file of frames alone has no path type to check.
    for (const std::string& bytes : {"[Path Parameters]\npathtype = Flight \nPathType=flight\n" + frames,
                                     "[Path Parameters]\nPathType=OutPanorama\n; \0\0\n"s + frames, frames}) {
        TTempDir dir;
        WriteText(dir.File("x.srp"), bytes);
        const THostRun run = RunHost({"check", dir.File("x.srp")});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        // Frames alone hold no path parameters, so the dialog's reader is not asked about that
        // script; check needs only the frames.
        if (bytes != frames) {
            EXPECT_TRUE(ReadScript(bytes).Path) << "the dialog loads it";
        }
    }
}

TEST(FlightCommands, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}}));

    // The run must not create the folders that are missing, but report the path as it was given.
    const std::string inMissingFolder = dir.File("no/such/folder/out.csv");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", inMissingFolder}),
                       inMissingFolder + ": cannot write the output: No such file or directory", "missing folder");

    // An empty name gives the folder itself, which exists but cannot be written as a file.
    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--out", dir.File("")}),
                       "cannot write the output: Is a directory", "a folder as the output");

    // Nothing is left beside a target that could not be had.
    ExpectOneErrorLine(RunHost({"export", script, "--format", "geojson", "--out", dir.File("t.geojson")}),
                       "demo terrain: no map projection behind its world coordinates", "geojson of the demo");
    EXPECT_FALSE(Exists(dir.File("t.geojson")));

    const THostRun run = RunHost({"export", script, "--format", "csv", "--out", dir.File("ok.csv")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // One frame, at time 0, below the header. The demo also gives no note about an origin to add,
    // as its coordinates are relative to nothing.
    EXPECT_EQ(ReadBytes(dir.File("ok.csv")), "frame,time,camera_x,camera_y,camera_z,target_x,target_y,target_z\n"
                                             "0,0,1000,5000,1000,1100,5000,1000\n");
    // Only the output and the record of its origin beside the script: no temporary file stays behind,
    // and no record of an output that could not be written.
    std::vector<std::string> names;
    // Lists the folder after three failed exports and one good one, so a temporary file left by
    // any of the four would show up here.
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order; sorting makes the comparison steady.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f.srp", "ok.csv", "ok.csv.origin.json"}));

    // A record that cannot be written puts back the output that was there before it, or takes the new
    // one away.
    std::filesystem::create_directory(dir.File("old.chan.origin.json"));
    WriteText(dir.File("old.chan"), "old\n");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "chan", "--out", dir.File("old.chan")}),
                       "old.chan.origin.json: cannot write the output: Is a directory", "a folder as the record");
    // The old bytes have to be back. A new output without its record would leave positions whose
    // origin nobody can tell.
    EXPECT_EQ(ReadBytes(dir.File("old.chan")), "old\n");
    std::filesystem::create_directory(dir.File("new.chan.origin.json"));
    ExpectOneErrorLine(RunHost({"export", script, "--format", "chan", "--out", dir.File("new.chan")}),
                       "new.chan.origin.json: cannot write the output: Is a directory", "a folder as the record");
    // Here there was nothing to put back, so undoing the export means that the file is gone.
    EXPECT_FALSE(Exists(dir.File("new.chan")));
}

TEST(FlightCommands, BadOptionsAreRefused)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    // The script can be read and exported, so each refusal below is about the command line.
    WriteText(script, ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}}));
    ExpectOneErrorLine(RunHost({"check"}), "check needs a script", "no script");
    ExpectOneErrorLine(RunHost({"check", script, script}), "one script at a time", "two scripts");
    ExpectOneErrorLine(RunHost({"check", script, "--min-clearance", "x"}), "--min-clearance needs a number", "bad M");
    ExpectOneErrorLine(RunHost({"export", script}), "export needs --format", "no format");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "xml"}),
                       "--format needs csv, json, chan, blender or geojson", "bad format");
    ExpectOneErrorLine(RunHost({"export", script, "--format", "csv", "--fps", "0"}), "--fps needs a whole number",
                       "bad fps");
    ExpectOneErrorLine(RunHost({"check", script, "--bogus"}), "unknown option '--bogus'", "unknown option");
    // Options that the chosen format cannot use are refused and not passed over: --up y is an
    // error for csv even though it is what chan does by default. No file map.tif exists, so a
    // --drape that does not fit has to be refused for that reason before the file is looked for.
    const struct {
        std::vector<std::string> Options;
        const char* Message;
    } exportCases[] = {
        {{"--format", "csv", "--up", "y"}, "--up needs --format chan, not csv"},
        {{"--format", "blender", "--up", "y"}, "--up needs --format chan, not blender"},
        {{"--format", "csv", "--fov", "50"}, "--fov needs --format json, chan or blender, not csv"},
        {{"--format", "geojson", "--size", "100x100"}, "--size needs --format json, chan or blender, not geojson"},
        {{"--format", "chan", "--with-terrain"}, "--with-terrain needs --format blender, not chan"},
        {{"--format", "csv", "--sun", "90,30"}, "--sun needs --format blender, not csv"},
        {{"--format", "blender", "--sun", "90,91"}, "--sun needs AZIMUTH,ALTITUDE in degrees"},
        {{"--format", "chan", "--drape", "map.tif"}, "--drape needs --format blender, not chan"},
        {{"--format", "blender", "--drape", "map.tif"}, "--drape is laid over the terrain's mesh: give --with-terrain"},
        {{"--format", "geojson", "--origin", "local"},
         "--origin needs --format csv, json, chan or blender: geojson is in longitude"},
        {{"--format", "chan", "--origin", "utm"}, "--origin needs local or native, not 'utm'"},
        {{"--format", "chan", "--script-origin", "utm"}, "--script-origin needs local or native, not 'utm'"},
        {{"--format", "chan", "--up", "x"}, "--up needs y or z, not 'x'"},
        {{"--format", "chan", "--fov", "180"}, "--fov needs degrees between 0 and 180 (both excluded)"},
        {{"--format", "chan", "--size", "640"}, "--size needs WIDTHxHEIGHT, each 1 to 16384, not '640'"},
    };
    for (const auto& c : exportCases) {
        std::vector<std::string> arguments = {"export", script};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        // The message doubles as the label of its row, as it names the option at fault.
        ExpectOneErrorLine(RunHost(arguments), c.Message, c.Message);
    }
}

// chan's last column is the vertical field of view of play's picture: --fov across --size; json holds
// both.
TEST(FlightCommands, ChanAndJsonCarryTheFieldOfViewPlayRendersWith)
{
    TTempDir dir;
    WriteText(dir.File("f.srp"),
              ScriptText({{1000, 5000, 1000, 1100, 5000, 1000}, {1100, 5000, 1000, 1200, 5000, 1000}}));
    // The vertical angle is 2 atan(tan(fov / 2) x height / width). 90 degrees across 400x200 gives
    // 2 atan(1 x 0.5) = 53.13, and a square picture keeps its 90. The axes chosen with --up must
    // not change it.
    const struct {
        std::vector<std::string> Options;
        std::string Fov;
    } cases[] = {
        {{}, "35.9833978"},                                    // 60 degrees across 640x360
        {{"--fov", "90", "--size", "300x300"}, "90"},          // a square picture
        {{"--fov", "90", "--size", "400x200"}, "53.1301024"},  // 2 atan(1/2)
        {{"--fov", "60", "--up", "z"}, "35.9833978"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"export", dir.File("f.srp"), "--format", "chan"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const THostRun run = RunHost(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        std::istringstream lines(run.Out);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            const std::vector<std::string> fields = FieldsOf(line, ' ');
            // Ends the test before fields[7] is read from a line that is too short to have it.
            ASSERT_EQ(fields.size(), 8u) << line;
            EXPECT_EQ(fields[7], c.Fov) << line;
        }
        // Without the count, a run that printed nothing would pass, as the loop above would have
        // no line to test.
        EXPECT_EQ(count, 2);
    }
    const THostRun json =
        RunHost({"export", dir.File("f.srp"), "--format", "json", "--fov", "90", "--size", "400x200"});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    // The same picture as the third row above, so the vertical angle must be the same number.
    EXPECT_TRUE(Contains(json.Out, "\"view\": {\"horizontal_fov\": 90, \"vertical_fov\": 53.1301024, \"width\": 400"))
        << json.Out;
}

// Longitude and latitude of each "easting northing" line, by GDAL's own gdaltransform.
std::vector<std::pair<double, double>>
GdalTransform(const std::string& srs, const std::vector<std::pair<double, double>>& points, const TTempDir& dir)
{
    // Writes the points to a file, has gdaltransform convert them and reads back one pair a line
    // in the same order. The caller compares by index and therefore checks the number of pairs
    // first.
    std::string input;
    char line[128];
    for (const auto& [e, n] : points) {
        // 17 significant digits bring a double back exactly, so the reference starts from the very
        // positions the export used.
        std::snprintf(line, sizeof line, "%.17g %.17g\n", e, n);
        input += line;
    }
    WriteText(dir.File("points.txt"), input);
    const std::string command = "gdaltransform -s_srs " + srs + " -t_srs EPSG:4326 -output_xy < '" +
                                dir.File("points.txt") + "' > '" + dir.File("lonlat.txt") + "'";
    // An expectation and not an assertion: gtest's ASSERT macros return without a value, which a
    // function that returns the points cannot do. After a failure the list comes back short or
    // empty and the caller's size check stops the test.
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
    // Each search starts where the last one ended, so the coordinates found belong to the named
    // feature and not to an earlier one. If the name is missing, the positions become npos and
    // substr throws, which fails the test.
    const size_t feature = geojson.find("\"name\": \"" + name + "\"");
    const size_t start = geojson.find("\"coordinates\": [", feature);
    // The coordinates are a list of lists: the first "]]" closes the last triple together with the
    // track.
    const size_t end = geojson.find("]]", start);
    const std::string coordinates = geojson.substr(start, end - start);
    std::vector<std::array<double, 3>> out;
    // Needs a number right after the bracket, so the outer bracket of the list is passed over and
    // the match begins at the inner one. The third number need not be followed by a bracket.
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
    // Rows of 40 values from the top: a cell holds 100 plus its column plus its row, so column 3
    // of row 2 is 105. The ground stays below the cameras, which fly at 400 and more.
    for (int i = 0; i < 40 * 30; ++i) spec.Values.push_back(100.0f + float(i % 40) + float(i / 40));
    spec.GeoTransform = {500000, 30, 0, 4000000, 0, -30};
    spec.Srs = "EPSG:32633";
    WriteRaster(dir.File("utm.tif"), "GTiff", spec);
    // Loaded in the test as well, for the origin that the host subtracts from this terrain's
    // coordinates.
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), 0, 0);

    // Camera and target positions in map coordinates, made world coordinates as the host serves them.
    const std::vector<std::pair<double, double>> camera = {
        {500015, 3999985}, {500600.5, 3999500.25}, {501190, 3999110}};
    const std::vector<std::pair<double, double>> target = {{500300, 3999700}, {500900, 3999300}, {501000, 3999200}};
    std::vector<TFrame> frames;
    // World Z grows to the south, so it is the negated northing less the origin's Z. With the
    // origin at X 500000 and Z -4000000, the first camera, 15 m in from both edges, becomes X 15
    // and Z 15. Heights rise by 1 a frame for the camera and stay at 150.5 for the target.
    for (size_t i = 0; i < camera.size(); ++i)
        frames.push_back({camera[i].first - terrain.OriginX, 400.0 + i, -camera[i].second - terrain.OriginZ,
                          target[i].first - terrain.OriginX, 150.5, -target[i].second - terrain.OriginZ});
    WriteText(dir.File("f.srp"), ScriptText(frames));
    // The frames hold singles: the map positions they stand for are those singles plus the origin.
    std::vector<std::pair<double, double>> cameraHeld, targetHeld;
    // Goes the other way, from the single a script holds to easting and northing. Comparing with
    // the positions first chosen would blame the export for any rounding done by the script.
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

    // The names are plain character pointers, which is why the height check further down makes a
    // string of them before comparing.
    for (const auto& [name, held] : {std::pair{"camera", cameraHeld}, std::pair{"target", targetHeld}}) {
        const auto ours = TrackOf(geojson, name);
        const auto gdal = GdalTransform("EPSG:32633", held, dir);
        // Both sizes have to be right before the loop indexes the two lists side by side.
        ASSERT_EQ(ours.size(), held.size()) << name << "\n" << geojson;
        ASSERT_EQ(gdal.size(), held.size()) << name;
        for (size_t i = 0; i < held.size(); ++i) {
            // 9 significant digits of degrees in the tens: 1e-7 degrees.
            EXPECT_NEAR(ours[i][0], gdal[i].first, 1e-7) << name << " " << i;
            EXPECT_NEAR(ours[i][1], gdal[i].second, 1e-7) << name << " " << i;
            // Easting 500000 is the central meridian, 15 degrees east in zone 33, and the points
            // lie at most 1190 m east of it, about 0.013 degrees. This catches longitude and
            // latitude swapped in both results, which the comparison with GDAL alone would not.
            EXPECT_NEAR(ours[i][0], 15.0, 0.02) << "near the zone's central meridian";
        }
        // Frame 1's height is 400 + 1 for the camera; heights pass through without conversion.
        EXPECT_EQ(ours[1][2], std::string(name) == "camera" ? 401.0 : 150.5);
    }
}

// The small UTM terrain's north-west corner is at easting 500000, northing 4000000: the host's local
// origin. One frame whose camera stands 45 m east and 30 m south of it.
TEST(FlightCommands, ExportsWriteLocalCoordinatesByDefaultAndTheFilesOwnOnRequest)
{
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());
    const THostTerrain terrain = LoadTerrainFile(dir.File("utm.tif"), 0, 0);
    // The expected lines below are worked out from this origin, so a terrain with another one has
    // to stop the test here.
    ASSERT_EQ(terrain.OriginX, 500000);
    ASSERT_EQ(terrain.OriginZ, -4000000);
    // As a run with the host's default --origin local serves it, and as one with --origin native does.
    WriteText(dir.File("local.srp"), ScriptText({{45, 700, 30, 60, 600, 45}}));
    WriteText(dir.File("native.srp"), ScriptText({{500045, 700, -3999970, 500060, 600, -3999955}}));
    // The part of the note that is the same whether the output goes to the terminal or to a file;
    // the ends differ and are added where it is compared.
    const std::string note = "terrain-host: positions are relative to the origin X 500000, Z -4000000 m (easting "
                             "500000, northing 4000000): add it for the terrain file's own coordinates";
    // --script-origin says which coordinates the script holds and --origin which ones to write, so
    // the rows pair them both ways. With Z up, chan's columns are east, north and up: the camera's
    // Z of 30 becomes -30, and natively 3999970, its northing. "--script" is this table's own word
    // for another script, not an option of the program.
    const struct {
        const char* Name;
        std::vector<std::string> Options;
        std::string Line;  // the first frame's line, or its first fields for chan
        bool Relative;     // the note on stderr
    } cases[] = {
        {"csv", {"--format", "csv"}, "0,0,45,700,30,60,600,45", true},
        {"csv native", {"--format", "csv", "--origin", "native"}, "0,0,500045,700,-3999970,500060,600,-3999955", false},
        {"csv of a native script",
         {"--format", "csv", "--script", "native.srp", "--script-origin", "native"},
         "0,0,45,700,30,60,600,45",
         true},
        {"csv native of a native script",
         {"--format", "csv", "--script", "native.srp", "--script-origin", "native", "--origin", "native"},
         "0,0,500045,700,-3999970,500060,600,-3999955",
         false},
        {"chan", {"--format", "chan"}, "0 45 700 30", true},
        {"chan native", {"--format", "chan", "--origin", "native"}, "0 500045 700 -3999970", false},
        {"chan z up", {"--format", "chan", "--up", "z"}, "0 45 -30 700", true},
        {"chan z up native", {"--format", "chan", "--up", "z", "--origin", "native"}, "0 500045 3999970 700", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"export", dir.File("local.srp"), "--terrain", dir.File("utm.tif")};
        for (size_t i = 0; i < c.Options.size(); ++i) {
            // Takes "--script" and the name after it out of the options and puts that file in the
            // script's place; the ++i keeps the name from being passed on as an argument.
            if (c.Options[i] == "--script")
                arguments[1] = dir.File(c.Options[++i]);
            else
                arguments.push_back(c.Options[i]);
        }
        const THostRun run = RunHost(arguments);
        ASSERT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Err;
        // csv has a header above its first frame and chan has none, so the line to compare is the
        // second for one and the first for the other.
        const std::string first = run.Out.substr(run.Out.find('\n') + 1);
        const bool chan = c.Options[1] == "chan";
        const std::string line = chan ? run.Out.substr(0, run.Out.find('\n')) : first.substr(0, first.find('\n'));
        // Compares the beginning only, because chan goes on with its angles and the field of view,
        // which other tests cover.
        EXPECT_EQ(line.substr(0, c.Line.size()), c.Line) << c.Name;
        if (chan) {
            EXPECT_EQ(FieldsOf(line, ' ').size(), 8u) << c.Name << ": " << line;
        }
        // Native positions need nothing added, so stderr must be empty then; for the others the
        // note has to be the only line.
        EXPECT_EQ(run.Err, c.Relative ? note + "; --origin native writes those\n" : "") << c.Name;
    }

    // JSON holds the origin; a file of csv or chan has it beside it, in the file's own axes.
    THostRun run = RunHost({"export", dir.File("local.srp"), "--terrain", dir.File("utm.tif"), "--format", "json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "\"origin\": {\"x\": 500000, \"y\": 0, \"z\": -4000000},")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"camera\": [45, 700, 30]")) << run.Out;
    // Native coordinates give an origin of 0, so adding the origin to the positions is right for
    // either kind of file.
    run = RunHost(
        {"export", dir.File("local.srp"), "--terrain", dir.File("utm.tif"), "--format", "json", "--origin", "native"});
    EXPECT_TRUE(Contains(run.Out, "\"origin\": {\"x\": 0, \"y\": 0, \"z\": 0},")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"camera\": [500045, 700, -3999970]")) << run.Out;

    // The origin is written in the order of the file's axes: with Z up its second number is the
    // northing 4000000, otherwise the third is Z, -4000000. An empty `up` leaves --up out, as csv
    // refuses it.
    for (const auto& [format, up, origin] :
         {std::tuple{"chan", "z", "[500000, 4000000, 0], \"axes\": [\"east\", \"north\", \"up\"]"},
          std::tuple{"chan", "y", "[500000, 0, -4000000], \"axes\": [\"east\", \"up\", \"south\"]"},
          std::tuple{"csv", "", "[500000, 0, -4000000], \"axes\": [\"east\", \"up\", \"south\"]"}}) {
        const std::string out = dir.File(std::string("flight.") + format);
        std::vector<std::string> arguments = {
            "export", dir.File("local.srp"), "--terrain", dir.File("utm.tif"), "--format", format, "--out", out};
        if (*up) arguments.insert(arguments.end(), {"--up", up});
        // The second chan run writes over the first one's file and record, so the record read
        // below has to be the new one.
        run = RunHost(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // For a file, the note also says where the origin was recorded, so the numbers need not be
        // copied from the terminal.
        EXPECT_EQ(run.Err, note + " (recorded in " + out + ".origin.json); --origin native writes those\n");
        const std::string record = ReadBytes(out + ".origin.json");
        EXPECT_EQ(record.rfind(std::string("{\"origin\": ") + origin, 0), 0u) << record;
        EXPECT_TRUE(Contains(record, "\"spatial_reference\": \"PROJCS[")) << record;
    }
}

TEST(FlightCommands, RetimeWritesEvenStepsAndKeepsTheParameters)
{
    TTempDir dir;
    WriteText(dir.File("f.srp"), BunchedFlight());
    // Without options the result has 60 frames, as many as the script held before, but spaced
    // evenly along the curve through points that bunch at both ends.
    THostRun run = RunHost({"retime", dir.File("f.srp"), "--out", dir.File("r.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "r.srp: 60 frames at a step of ")) << run.Out;
    const std::string retimed = ReadBytes(dir.File("r.srp"));
    EXPECT_EQ(ParametersOf(retimed), ParametersOf(BunchedFlight()));
    // [Notes] has to stay where it was, at the start of the file, and not just be present.
    EXPECT_EQ(retimed.rfind("[Notes]\nkept=1\n", 0), 0u) << "other sections are kept";
    ASSERT_TRUE(ReadScript(retimed).Path);

    const std::vector<TScriptFrame> frames = ReadScriptFrames(dir.File("r.srp"));
    ASSERT_EQ(frames.size(), 60u);
    // An empty grid is enough: only the lengths of the steps are of interest here, not the ground.
    const TFlightCheck check = CheckFlight(frames, TGround(TGridView{}));
    // The spread between the longest and the shortest step must stay under 1 percent of the mean.
    EXPECT_LT((check.LargestStep - check.SmallestStep) / check.MeanStep, 0.01);
    for (const TScriptFrame& f : frames) EXPECT_GE(f.CameraY, 1000.0f) << "MinHeight";

    // 721 is the largest count --frames takes; the refusal of 722 is tested below. This run also
    // replaces the output of the one before.
    run = RunHost({"retime", dir.File("f.srp"), "--out", dir.File("r.srp"), "--frames", "721"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadScriptFrames(dir.File("r.srp")).size(), 721u);
}

TEST(FlightCommands, RetimeRefusesPanoramasScriptsWithoutAPathAndBadFrameCounts)
{
    TTempDir dir;
    const std::string out = dir.File("r.srp");
    // The same points under another path type, so that it is the type that is refused and not the
    // points.
    WriteText(dir.File("pano.srp"), BunchedFlight("OutPanorama"));
    ExpectOneErrorLine(RunHost({"retime", dir.File("pano.srp"), "--out", out}),
                       "pano.srp: cannot be retimed: it is a panorama (OutPanorama)", "panorama");
    // Frames alone are enough for check, but retime builds its curve from the control points,
    // which this script lacks.
    WriteText(dir.File("frames.srp"), "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n");
    ExpectOneErrorLine(RunHost({"retime", dir.File("frames.srp"), "--out", out}),
                       "frames.srp: no [Path Parameters] section", "no parameters");
    std::string badPoint = BunchedFlight();
    // The 25 is the length of the text replaced, and the 23 further down that of its successor
    // with the x. A new text for a point needs its count changed with it.
    badPoint.replace(badPoint.find("Control Points3=30:950:25"), 25, "Control Points3=30:x:25");
    WriteText(dir.File("bad.srp"), badPoint);
    ExpectOneErrorLine(RunHost({"retime", dir.File("bad.srp"), "--out", out}),
                       "bad.srp: Control Points3: 'x' is not a valid floating point value", "a bad point");
    // The dialog's message shows the piece as it stands; the terminal gets its controls quoted.
    badPoint.replace(badPoint.find("Control Points3=30:x:25"), 23, "Control Points3=30:9\x1b[2J\xc2\x9b:25");
    WriteText(dir.File("bad.srp"), badPoint);
    ExpectOneErrorLine(RunHost({"retime", dir.File("bad.srp"), "--out", out}),
                       "bad.srp: Control Points3: '9\\x1B[2J\\u009B' is not a valid floating point value",
                       "controls in a point");
    // The refused runs so far share one output path, so this one look covers them.
    EXPECT_FALSE(Exists(out));

    WriteText(dir.File("f.srp"), BunchedFlight());
    // One more than the 721 allowed.
    ExpectOneErrorLine(RunHost({"retime", dir.File("f.srp"), "--out", out, "--frames", "722"}),
                       "--frames needs a whole number from 1 to 721", "too many frames");
    ExpectOneErrorLine(RunHost({"retime", dir.File("f.srp")}), "retime needs --out", "no output");
    EXPECT_FALSE(Exists(out));
}

// A point far out maps to frames beyond a single's range: the tools refuse to write them rather than
// save INF, and a script given as its own output keeps its frames.
TEST(FlightCommands, RetimeRefusesFramesBeyondTheNumbersAScriptHolds)
{
    std::string farOut = BunchedFlight();
    // 3e38 still fits a single, whose largest value is about 3.4e38, so the point itself can be
    // read. It is in pixels, and each is some 48 m of the demo terrain, which takes the mapped
    // position to about 1.4e40.
    farOut.replace(farOut.find("Control Points1=20:900:20"), 25, "Control Points1=3e38:1000:3e38");
    // An even retime, one by duration and one by frame count: each way of timing must come upon
    // the refusal.
    const std::vector<std::vector<std::string>> timings = {{}, {"--duration", "10"}, {"--frames", "5"}};
    for (const std::vector<std::string>& timing : timings) {
        const std::string what = timing.empty() ? "untimed" : timing[0];
        TTempDir dir;
        const std::string script = dir.File("far.srp");
        WriteText(script, farOut);
        // The second output is the script itself. There too the frames must be what is refused,
        // with the script still as it was.
        for (const std::string& out : {dir.File("r.srp"), script}) {
            std::vector<std::string> arguments = {"retime", script, "--out", out};
            arguments.insert(arguments.end(), timing.begin(), timing.end());
            const THostRun run = RunHost(arguments);
            ExpectOneErrorLine(run, "FRAME-", what);
            EXPECT_TRUE(Contains(run.Err, "beyond the largest number a script holds")) << what << ": " << run.Err;
            // Arithmetic on infinite positions easily ends in nan, which would tell the user
            // nothing about the point that is too far out.
            EXPECT_FALSE(Contains(run.Err, "nan")) << what << ": " << run.Err;
            EXPECT_EQ(run.Out, "") << what;
        }
        EXPECT_FALSE(Exists(dir.File("r.srp"))) << what;
        EXPECT_EQ(ReadBytes(script), farOut) << what << ": the script keeps its frames";
    }
}

TEST(FlightCommands, LiftMakesCheckPass)
{
    TTempDir dir;
    // A level flight at 700 m across the demo terrain (120 to 1450 m) meets its ridges.
    std::vector<TFrame> frames;
    // 150 cameras 100 m apart, with targets at 2000, above the demo's highest ground, so that only
    // the cameras are too low.
    for (int m = 0; m < 150; ++m) frames.push_back({500.0 + 100 * m, 700, 5000, 600.0 + 100 * m, 2000, 5000});
    WriteText(dir.File("f.srp"), ScriptText(frames));
    // Shows that the flight does fail before the lift; otherwise the pass afterwards would prove
    // nothing.
    ASSERT_EQ(RunHost({"check", dir.File("f.srp"), "--min-clearance", "150"}).ExitCode, 3) << "the flight is too low";

    THostRun run = RunHost({"lift", dir.File("f.srp"), "--min-clearance", "150", "--out", dir.File("l.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "lifted by ")) << run.Out;
    run = RunHost({"check", dir.File("l.srp"), "--min-clearance", "150"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    // The lift changes frames only, so the dialog finds the same parameters in both scripts.
    EXPECT_EQ(ParametersOf(ReadBytes(dir.File("l.srp"))), ParametersOf(ReadBytes(dir.File("f.srp"))));

    ExpectOneErrorLine(RunHost({"lift", dir.File("f.srp"), "--out", dir.File("x.srp")}), "lift needs --min-clearance",
                       "no minimum");
    // Looked at before the next run uses the same path, so that a file could be traced to the run
    // that left it.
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
    // Read with the dialog's reader, because the template is meant to be opened there.
    const TScriptRead read = ReadScript(ReadBytes(dir.File("p.srp")));
    ASSERT_TRUE(read.Path) << read.Error.Message;
    EXPECT_EQ(read.Path->PathType, ptOutPanorama);
    // Ends the test before the first control point is looked at in a path that has none.
    ASSERT_EQ(read.Path->PointCount, 1);
    EXPECT_EQ(read.Path->ControlPoints[0].X, 160.0f);
    EXPECT_EQ(read.Path->ControlPoints[0].Z, 120.5f);
    // As the dialog gives a point there: the cell nearest to the pixel (column 160 / 321 x 513 = 255.7,
    // row 120.5 / 241 x 385 = 192.5, both rounded to even) plus the height.
    const std::vector<float> demo = DemoTerrainHeights();
    // The heights are stored row by row, so row 192, column 256 is at 192 x width + 256. The sum
    // is made in double and rounded to a single once, as an exact comparison needs.
    EXPECT_EQ(read.Path->ControlPoints[0].Y, static_cast<float>(demo[192 * DemoTerrainWidth + 256] + 250.0));
    EXPECT_EQ(read.Path->Height, 250);

    // X 322 is just past the plan view's 321 pixels.
    ExpectOneErrorLine(RunHost({"template", "--type", "OutPanorama", "--at", "322,10", "--out", dir.File("q.srp")}),
                       "--at 322,10 lies outside the plan view of 321 x 241 pixels of demo terrain", "outside");
    // "Panorama" alone does not say whether it looks out or in, so it is no type of its own.
    ExpectOneErrorLine(RunHost({"template", "--type", "Panorama", "--at", "1,1", "--out", dir.File("q.srp")}),
                       "--type needs OutPanorama, InPanorama or Flight", "bad type");
    ExpectOneErrorLine(RunHost({"template", "--type", "InPanorama", "--out", dir.File("q.srp")}), "needs --at X,Z",
                       "no point");
    ExpectOneErrorLine(RunHost({"template", "--type", "OutPanorama", "--at", "1;1", "--out", dir.File("q.srp")}),
                       "--at needs two numbers X,Z", "bad point");
    EXPECT_FALSE(Exists(dir.File("q.srp")));

    // A flight needs no --at: it starts without points, for the user to set them in the dialog.
    run = RunHost({"template", "--type", "Flight", "--out", dir.File("f.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Its terrain recorded, as in every script a tool writes.
    const THostTerrain served = MakeDemoTerrain(0);
    // 16 hex digits and the closing NUL. The checksum is padded with zeros, so the line has the
    // same width for any value.
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(ElevationChecksum(served.GridView())));
    // The whole file is compared. The bounds follow from cells of 30 m: 513 x 30 = 15390 and 385 x
    // 30 = 11550. The spatial reference is empty because the demo terrain has no projection.
    EXPECT_EQ(ReadBytes(dir.File("f.srp")), "[Path Parameters]\nPathType=Flight\nControlPointCount=0\nHeight=500\n"
                                            "MinHeight=0\nSpeed=Moderate\n[Terrain]\nFile=demo\nCells=513x385\n"
                                            "Bounds=0 0 15390 11550\nSpatialReference=\nChecksum=" +
                                                std::string(checksum) + "\n");
}

TEST(FlightCommands, AnOutputThatIsAnInputIsRefused)
{
    TTempDir dir;
    const std::string script = dir.File("f.srp");
    WriteText(script, BunchedFlight());
    // Two more names for the same script. Comparing paths as text would find neither, and an
    // output written through the symbolic link would land in the script.
    std::filesystem::create_symlink(script, dir.File("link.srp"));
    std::filesystem::create_hard_link(script, dir.File("hard.srp"));
    const std::string grid = dir.File("grid.asc"), projection = dir.File("grid.prj");
    WriteRaster(grid, "AAIGrid", SmallUtmRaster());
    // The .prj is written beside the grid by GDAL and is part of the terrain's input. If it were
    // not there, the cases that aim at it would test nothing.
    ASSERT_TRUE(Exists(projection));
    // The inputs of a run are its script, its terrain and the files that belong to that terrain,
    // and each command that writes has a case.
    const struct {
        const char* What;
        std::vector<std::string> Arguments;
    } cases[] = {
        {"export into the script", {"export", script, "--format", "csv", "--out", script}},
        {"export into a link to the script", {"export", script, "--format", "csv", "--out", dir.File("link.srp")}},
        {"export into a hard link of the script", {"export", script, "--format", "csv", "--out", dir.File("hard.srp")}},
        {"export into the terrain", {"export", script, "--format", "csv", "--terrain", grid, "--out", grid}},
        {"export into the terrain's .prj",
         {"export", script, "--format", "csv", "--terrain", grid, "--out", projection}},
        {"retime into the script", {"retime", script, "--out", script}},
        {"lift into the script", {"lift", script, "--min-clearance", "10", "--out", dir.File("link.srp")}},
        {"template into the terrain's .prj",
         {"template", "--type", "OutPanorama", "--at", "1,1", "--terrain", grid, "--out", projection}},
    };
    // Taken once before the first case, so that damage done by any of them shows from then on.
    const std::string scriptBytes = ReadBytes(script), gridBytes = ReadBytes(grid),
                      projectionBytes = ReadBytes(projection);
    for (const auto& c : cases) {
        // The refusal alone is not enough: the bytes compared next show that it came before the
        // output was opened.
        ExpectOneErrorLine(RunHost(c.Arguments), "an input of this run", c.What);
        EXPECT_EQ(ReadBytes(script), scriptBytes) << c.What;
        EXPECT_EQ(ReadBytes(grid), gridBytes) << c.What;
        EXPECT_EQ(ReadBytes(projection), projectionBytes) << c.What;
    }
    // The template keeps the sections of the script it replaces: that one is its output, not an input.
    EXPECT_EQ(RunHost({"template", "--type", "Flight", "--out", dir.File("link.srp")}).ExitCode, 0);
}

}  // namespace
