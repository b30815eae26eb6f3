// terrain-host run as a process against the recording plug-in: what reaches the plug-in through the
// service table, exit codes, and refused inputs with their messages.
#include <gtest/gtest.h>

#include "host_test_support.h"

namespace {

// Case-sensitive substring search. An empty part is found in every text, so an expected message
// must not be empty or its check would prove nothing.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The plug-in writes what it was given to the file named by RECORDING_PLUGIN_REPORT, and the test
// reads that file once the process has ended. Both cases serve the same raster, so size, scale and
// heights must agree; just the world bounds and the line about the origin depend on the option.
TEST(HostProcess, ServesAGeoTiffThroughTheServiceTable)
{
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());

    // By default the bounds are relative to the north-west corner (easting 500000, northing 4000000);
    // --origin native serves the file's own coordinates.
    const struct {
        std::vector<std::string> Options;
        // Bounds are compared as text, in the report's own spelling. Three columns of 30 m give X
        // 0 to 90, and two rows give Z 0 to 60. Native Z is the negated northing, so it grows
        // southwards: the top edge 4000000 becomes -4000000 and the bottom edge 3999940 becomes
        // -3999940.
        std::string MinX, MaxX, MinZ, MaxZ;
        bool OriginPrinted;
    } cases[] = {
        {{}, "0", "90", "0", "60", true},
        {{"--origin", "native"}, "500000", "500090", "-4000000", "-3999940", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.MinX);
        std::vector<std::string> arguments = {"--plugin", RECORDING_PLUGIN, "--terrain", dir.File("utm.tif"),
                                              "--verbose"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        // Both cases name the same report file, so each report has to be read before the next run
        // starts.
        const THostRun run = RunHost(arguments, {"RECORDING_PLUGIN_REPORT=" + dir.File("report")});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        // RECORDING_PLUGIN has to be a string literal macro, since it is joined to the literal
        // before it at compile time.
        EXPECT_TRUE(Contains(run.Err, "plug-in \"Recording test plug-in\" (kind 7) from " RECORDING_PLUGIN)) << run.Err;
        // Comparing the search result with a flag checks both directions: the line must be there
        // for the local origin and must be missing for the native one.
        EXPECT_EQ(Contains(run.Err, "relative to the origin X 500000, Z -4000000 m (easting 500000, northing 4000000)"),
                  c.OriginPrinted)
            << run.Err;
        // The map is not const because operator[] may insert. A key the report lacks reads as an
        // empty string, so it fails its comparison instead of throwing.
        auto report = ReadReport(dir.File("report"));
        EXPECT_EQ(report["init_calls"], "1");
        EXPECT_EQ(report["other_slots_empty"], "1");
        EXPECT_EQ(report["width"], "3");
        EXPECT_EQ(report["depth"], "2");
        EXPECT_EQ(report["scale_x"], "30");
        EXPECT_EQ(report["scale_z"], "30");
        EXPECT_EQ(report["min_elevation"], "100");
        EXPECT_EQ(report["max_elevation"], "650.5");
        EXPECT_EQ(report["world_min_x"], c.MinX);
        EXPECT_EQ(report["world_max_x"], c.MaxX);
        EXPECT_EQ(report["world_min_z"], c.MinZ);
        EXPECT_EQ(report["world_max_z"], c.MaxZ);
        // Row by row from the north, in the order SmallUtmRaster lists them; a flipped raster
        // would start with 400.
        EXPECT_EQ(report["heights"], "100 200 300 400 500 650.5");
    }
}

// Without --terrain the host serves its built-in demo. The same report file is used for both runs,
// and the second report is read only after the second run has returned.
TEST(HostProcess, ServesTheDemoTerrainByDefaultAndResamplesOnRequest)
{
    TTempDir dir;
    const std::string reportOption = "RECORDING_PLUGIN_REPORT=" + dir.File("report");
    THostRun run = RunHost({"--plugin", RECORDING_PLUGIN}, {reportOption});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    auto report = ReadReport(dir.File("report"));
    EXPECT_EQ(report["width"], "513");
    EXPECT_EQ(report["depth"], "385");
    EXPECT_EQ(report["min_elevation"], "120");
    EXPECT_EQ(report["max_elevation"], "1450");
    // The extent counts whole cells, 513 * 30 = 15390 and 385 * 30 = 11550. Measured between cell
    // centres it would be 512 * 30 = 15360.
    EXPECT_EQ(report["world_max_x"], "15390");
    EXPECT_EQ(report["world_max_z"], "11550");

    // The limit applies to the longer side, which becomes exactly 100; the shorter side follows in
    // proportion.
    run = RunHost({"--plugin", RECORDING_PLUGIN, "--max-size", "100"}, {reportOption});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    report = ReadReport(dir.File("report"));
    EXPECT_EQ(report["width"], "100");
    EXPECT_EQ(report["depth"], "75");  // 385 * 100 / 513 = 75.05
}

// Each case lists messages that must appear and fragments that must not, so a run that applies one
// void rule and reports another is caught.
TEST(HostProcess, TellsWhatBecameOfVoidsAndNonSquareCells)
{
    TTempDir dir;
    TRasterSpec holes;
    holes.Width = 3;
    holes.Height = 3;
    // The two -1 cells are voids in different places: one in the centre, one in the bottom-right
    // corner and so on the raster's edge.
    holes.Values = {10, 20, 30, 40, -1, 60, 70, 80, -1};
    holes.NoData = -1;
    // Steps of 0.01 degrees at latitude 50 are not square on the ground: a degree of longitude
    // there is about 0.64 times as long as a degree of latitude. That is what makes the host warp
    // this raster unless --keep-cells is given.
    holes.GeoTransform = {10, 0.01, 0, 50, 0, -0.01};
    holes.Srs = "EPSG:4326";
    WriteRaster(dir.File("holes.tif"), "GTiff", holes);

    // In the last case --keep-cells leaves the 3 x 3 grid as it was written, so exactly the two -1
    // cells are counted, and both get 10, the smallest of the valid values.
    const struct {
        std::vector<std::string> Options;
        std::vector<std::string> Lines;
        // Short fragments such as "floor" are used here so that a differently worded message about
        // the same thing is caught too.
        std::vector<std::string> Absent;
    } cases[] = {
        // Warped, the voids reach the raster's edge: a floor, filled only with --nodata fill.
        {{},
         {"no-data cells reaching the raster's edge made a floor at the lowest elevation", "warped onto square cells"},
         {"filled from the edges"}},
        {{"--nodata", "fill"}, {"no-data cells filled from the edges of their voids"}, {"floor"}},
        {{"--nodata", "lowest", "--keep-cells", "--verbose"},
         {"2 no-data cells given the lowest elevation, 10 m", "3 x 3 cells"},
         {"warped"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--plugin", RECORDING_PLUGIN, "--terrain", dir.File("holes.tif")};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const THostRun run = RunHost(arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        for (const std::string& line : c.Lines) EXPECT_TRUE(Contains(run.Err, line)) << line << "\n" << run.Err;
        for (const std::string& line : c.Absent) EXPECT_FALSE(Contains(run.Err, line)) << line << "\n" << run.Err;
    }
    // A raster served as it is: nothing to tell.
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());
    // This raster has square 30 m cells and declares no no-data value, so neither the warping nor
    // a void rule has anything to report.
    const THostRun plain =
        RunHost({"--plugin", RECORDING_PLUGIN, "--terrain", dir.File("utm.tif"), "--origin", "native"});
    EXPECT_EQ(plain.ExitCode, 0);
    EXPECT_EQ(plain.Err, "");
}

TEST(HostProcess, QuietOnSuccessAndBeforeAnErrorUnlessVerbose)
{
    TTempDir dir;
    const std::string plugin = RECORDING_PLUGIN;
    // With --close-when-shown the host starts Qt itself: Qt sees none of the host's options (it would
    // take "--plugin PATH" for one of its own), and says nothing of a session without XDG_RUNTIME_DIR.
    const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};
    // HostCommandLine puts these entries directly after the env command, so "-u NAME" works as
    // env's own option to remove a variable. It has to stand before the NAME=value entries,
    // because env stops reading options at the first of them.
    const std::vector<std::string> noRuntimeFolder = {"-u", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM=offscreen"};
    // With --max-size 50 the demo's 385 rows become 385 * 50 / 513 = 37.52, rounded to 38, which
    // is why the verbose case expects 50 x 38.
    const struct {
        std::vector<std::string> Arguments;
        std::vector<std::string> Environment;
        int ExitCode;
        // Parts are searched for one by one, without regard to their order. Those about timing
        // stop before the duration, which differs from run to run.
        std::vector<std::string> ErrParts;  // empty: nothing at all on stderr
    } cases[] = {
        {{}, {}, 0, {}},
        {{"--max-size", "50"}, {}, 0, {}},
        {{"--close-when-shown"}, offscreen, 0, {}},
        {{"--close-when-shown", "--max-size", "50"}, noRuntimeFolder, 0, {}},
        // The live preview starts Qt too; with --close-when-shown there is still one application.
        {{"--preview"}, offscreen, 0, {}},
        {{"--preview", "--close-when-shown"}, noRuntimeFolder, 0, {}},
        {{"--preview"},
         {"DISPLAY=", "QT_QPA_PLATFORM=xcb"},
         1,
         {"terrain-host: --preview needs a display: no X display (DISPLAY is not set)\n"}},
        {{"--verbose"},
         {},
         0,
         {"terrain-host: plug-in \"Recording test plug-in\" (kind 7) from " + plugin + "\n",
          "terrain-host: demo terrain: 513 x 385 cells of 30 x 30 m, elevations 120 to 1450 m, loaded in ",
          "terrain-host: the plug-in's run took "}},
        {{"-v", "--max-size", "50"}, {}, 0, {"demo terrain: 50 x 38 cells", "the plug-in's run took "}},
        {{"--terrain", dir.File("none.tif")}, {}, 1, {"terrain-host: " + dir.File("none.tif") + ": no such file\n"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--plugin", plugin};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const THostRun run = RunHost(arguments, c.Environment);
        std::string trace;
        for (const std::string& part : c.Environment) trace += part + " ";
        for (const std::string& part : arguments) trace += part + " ";
        // Has to stand before the checks: a trace is attached only to failures that happen while
        // it is in scope.
        SCOPED_TRACE(trace);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        // Holds for the verbose cases as well, since the host's messages go to stderr and leave
        // stdout empty.
        EXPECT_EQ(run.Out, "");
        if (c.ErrParts.empty()) {
            EXPECT_EQ(run.Err, "");
        }
        for (const std::string& part : c.ErrParts) EXPECT_TRUE(Contains(run.Err, part)) << run.Err;
        if (c.ExitCode != 0) {
            // A case with a non-zero exit code needs at least one part, and the first must be the
            // complete output, with the prefix and the final line break. Anything printed before
            // the error makes this comparison fail.
            EXPECT_EQ(run.Err, c.ErrParts.front()) << "an error is the one line of the message";
        }
    }
}

// A result of 1 counts as success. The case of 2 shows that the result is neither passed on as the
// exit code nor merely tested for being non-zero: it ends in 1, just as 0 does.
TEST(HostProcess, ExitCodeFollowsThePluginsResult)
{
    const struct {
        const char* Result;
        int ExitCode;
    } cases[] = {{"1", 0}, {"0", 1}, {"2", 1}};
    for (const auto& c : cases) {
        const THostRun run =
            RunHost({"--plugin", RECORDING_PLUGIN}, {std::string("RECORDING_PLUGIN_RESULT=") + c.Result});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << "result " << c.Result << ": " << run.Err;
    }
}

// The first cases have files that cannot serve as terrain, the later ones command lines that
// cannot be read. All must end with exit code 1 and a message that names the value or file at
// fault.
TEST(HostProcess, RefusedInputsGiveTheirMessageAndANonZeroExit)
{
    TTempDir dir;
    TRasterSpec bands;
    bands.Width = 2;
    bands.Height = 1;
    // Values are stored band after band, so band 1 holds 1 and 2, and band 2 holds 3 and 4. With
    // two bands the host asks for a choice instead of taking the first.
    bands.Bands = 2;
    bands.Values = {1, 2, 3, 4};
    WriteRaster(dir.File("bands.tif"), "GTiff", bands);
    TRasterSpec nodata;
    nodata.Width = 2;
    nodata.Height = 1;
    // Both cells equal the no-data value, so no elevation is left from which a range could be
    // taken.
    nodata.Values = {0, 0};
    nodata.NoData = 0;
    WriteRaster(dir.File("nodata.tif"), "GTiff", nodata);
    WriteText(dir.File("bad.asc"), "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 q\n");
    // The name ends in .tif but the content is plain text, so the extension alone must not get the
    // file accepted.
    WriteText(dir.File("noise.tif"), "not a raster");

    const std::string plugin = RECORDING_PLUGIN;
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{"--terrain", dir.File("none.tif")}, dir.File("none.tif") + ": no such file"},
        {{"--terrain", dir.File("noise.tif")}, dir.File("noise.tif") + ": not a raster of a format terrain-host reads"},
        {{"--terrain", dir.File("bands.tif")}, "the file has 2 bands; choose the elevation band with --band N"},
        {{"--terrain", dir.File("bands.tif"), "--band", "5"}, "--band 5 asked for, but the file has 2 bands"},
        {{"--terrain", dir.File("nodata.tif")}, "no cell holds a valid elevation"},
        {{"--terrain", dir.File("bad.asc")}, dir.File("bad.asc") + ":6: 'q' is not a number"},
        {{"--max-size", "0"}, "--max-size needs a whole number of at least 1, not '0'"},
        {{"--band", "2"}, "--band needs --terrain FILE"},
        {{"--terrain"}, "--terrain needs a value"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"--nodata", "zero"}, "--nodata needs fill-inside, fill or lowest, not 'zero'"},
        {{"--origin", "corner"}, "--origin needs local or native, not 'corner'"},
        {{"--keep-cells=yes"}, "--keep-cells takes no value"},
        {{"--origin"}, "--origin needs a value"},
    };
    for (const auto& c : cases) {
        // The plug-in is a loadable one in every case, so the refusal has to come from the
        // arguments that follow it.
        std::vector<std::string> arguments = {"--plugin", plugin};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const THostRun run = RunHost(arguments);
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(Contains(run.Err, "terrain-host: ")) << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Message)) << run.Err;
    }
}

// Three stages of loading fail in turn: the file is missing, the file is not a library, and the
// library lacks the entry point. The last two messages go on with the dynamic loader's own text in
// parentheses, so they are compared only as far as its opening words.
TEST(HostProcess, PluginThatCannotBeLoadedIsNamedWithTheReason)
{
    TTempDir dir;
    WriteText(dir.File("junk.kpl"), "not a library");
    const struct {
        std::string Plugin;
        std::string Message;
    } cases[] = {
        {dir.File("absent.kpl"), dir.File("absent.kpl") + ": no such plug-in file"},
        {dir.File("junk.kpl"), dir.File("junk.kpl") + ": cannot load the plug-in (" + dir.File("junk.kpl")},
        {RECORDING_PLUGIN_NO_RUN,
         "the plug-in does not export RunPlugin (" RECORDING_PLUGIN_NO_RUN ": undefined symbol"},
    };
    for (const auto& c : cases) {
        const THostRun run = RunHost({"--plugin", c.Plugin});
        SCOPED_TRACE(c.Plugin);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(Contains(run.Err, c.Message)) << run.Err;
    }
}

TEST(HostProcess, HelpAndVersionNeedNoPlugin)
{
    // The plug-in path does not exist, so exit code 0 shows that help is answered before loading
    // is tried.
    THostRun run = RunHost({"--help", "--plugin", "/nowhere.kpl"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.starts_with("Usage: terrain-host [OPTION]...\n")) << run.Out;
    // These loops check that the options are mentioned, not how they are laid out or in which
    // order.
    for (const char* option : {"--terrain FILE", "--plugin PATH", "--preview", "--close-when-shown", "-v, --verbose",
                               "-h, --help", "--version"})
        EXPECT_TRUE(Contains(run.Out, option)) << option << " in\n" << run.Out;
    EXPECT_EQ(run.Err, "");
    for (const char* option : {"--keep-cells", "--nodata RULE", "--origin RULE"})
        EXPECT_TRUE(Contains(run.Out, option)) << option << " in\n" << run.Out;
    run = RunHost({"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    // The version is written out here, so this text has to change together with the program's
    // version.
    EXPECT_TRUE(Contains(run.Out, "terrain-host 0.5.0")) << run.Out;
}

}  // namespace
