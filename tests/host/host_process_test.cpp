// terrain-host run as a process against the recording plug-in: what reaches the plug-in through the
// service table, exit codes, and refused inputs with their messages.
#include "host_test_support.h"

#include <gtest/gtest.h>

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(HostProcess, ServesAGeoTiffThroughTheServiceTable)
{
    TTempDir dir;
    WriteRaster(dir.File("utm.tif"), "GTiff", SmallUtmRaster());

    const THostRun run = RunHost({"--plugin", RECORDING_PLUGIN, "--terrain", dir.File("utm.tif"), "--verbose"},
                                 {"RECORDING_PLUGIN_REPORT=" + dir.File("report")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "plug-in \"Recording test plug-in\" (kind 7) from " RECORDING_PLUGIN)) << run.Err;
    auto report = ReadReport(dir.File("report"));
    EXPECT_EQ(report["init_calls"], "1");
    EXPECT_EQ(report["other_slots_empty"], "1");
    EXPECT_EQ(report["width"], "3");
    EXPECT_EQ(report["depth"], "2");
    EXPECT_EQ(report["scale_x"], "30");
    EXPECT_EQ(report["scale_z"], "30");
    EXPECT_EQ(report["min_elevation"], "100");
    EXPECT_EQ(report["max_elevation"], "650.5");
    EXPECT_EQ(report["world_min_x"], "500000");
    EXPECT_EQ(report["world_max_x"], "500090");
    EXPECT_EQ(report["world_min_z"], "-4000000");
    EXPECT_EQ(report["world_max_z"], "-3999940");
    EXPECT_EQ(report["heights"], "100 200 300 400 500 650.5");
}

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
    EXPECT_EQ(report["world_max_x"], "15390");
    EXPECT_EQ(report["world_max_z"], "11550");

    run = RunHost({"--plugin", RECORDING_PLUGIN, "--max-size", "100"}, {reportOption});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    report = ReadReport(dir.File("report"));
    EXPECT_EQ(report["width"], "100");
    EXPECT_EQ(report["depth"], "75"); // 385 * 100 / 513 = 75.05
}

TEST(HostProcess, QuietOnSuccessAndBeforeAnErrorUnlessVerbose)
{
    TTempDir dir;
    const std::string plugin = RECORDING_PLUGIN;
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
        std::vector<std::string> ErrParts; // empty: nothing at all on stderr
    } cases[] = {
        {{}, 0, {}},
        {{"--max-size", "50"}, 0, {}},
        {{"--verbose"},
         0,
         {"terrain-host: plug-in \"Recording test plug-in\" (kind 7) from " + plugin + "\n",
          "terrain-host: demo terrain: 513 x 385 cells of 30 x 30 m, elevations 120 to 1450 m, loaded in ",
          "terrain-host: the plug-in's run took "}},
        {{"-v", "--max-size", "50"}, 0, {"demo terrain: 50 x 38 cells", "the plug-in's run took "}},
        {{"--terrain", dir.File("none.tif")}, 1, {"terrain-host: " + dir.File("none.tif") + ": no such file\n"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--plugin", plugin};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const THostRun run = RunHost(arguments);
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        EXPECT_EQ(run.Out, "");
        if (c.ErrParts.empty()) {
            EXPECT_EQ(run.Err, "");
        }
        for (const std::string& part : c.ErrParts)
            EXPECT_TRUE(Contains(run.Err, part)) << run.Err;
        if (c.ExitCode != 0) {
            EXPECT_EQ(run.Err, c.ErrParts.front()) << "an error is the one line of the message";
        }
    }
}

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

TEST(HostProcess, RefusedInputsGiveTheirMessageAndANonZeroExit)
{
    TTempDir dir;
    TRasterSpec bands;
    bands.Width = 2;
    bands.Height = 1;
    bands.Bands = 2;
    bands.Values = {1, 2, 3, 4};
    WriteRaster(dir.File("bands.tif"), "GTiff", bands);
    TRasterSpec nodata;
    nodata.Width = 2;
    nodata.Height = 1;
    nodata.Values = {0, 0};
    nodata.NoData = 0;
    WriteRaster(dir.File("nodata.tif"), "GTiff", nodata);
    WriteText(dir.File("bad.asc"), "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 q\n");
    WriteText(dir.File("noise.tif"), "not a raster");

    const std::string plugin = RECORDING_PLUGIN;
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{"--terrain", dir.File("none.tif")}, dir.File("none.tif") + ": no such file"},
        {{"--terrain", dir.File("noise.tif")}, dir.File("noise.tif") + ": not a raster GDAL can read"},
        {{"--terrain", dir.File("bands.tif")}, "the file has 2 bands; choose the elevation band with --band N"},
        {{"--terrain", dir.File("bands.tif"), "--band", "5"}, "--band 5 asked for, but the file has 2 bands"},
        {{"--terrain", dir.File("nodata.tif")}, "no cell holds a valid elevation"},
        {{"--terrain", dir.File("bad.asc")}, dir.File("bad.asc") + ":6: 'q' is not a number"},
        {{"--max-size", "0"}, "--max-size needs a whole number of at least 1, not '0'"},
        {{"--band", "2"}, "--band needs --terrain FILE"},
        {{"--terrain"}, "--terrain needs a value"},
        {{"--colour"}, "unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--plugin", plugin};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const THostRun run = RunHost(arguments);
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(Contains(run.Err, "terrain-host: ")) << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Message)) << run.Err;
    }
}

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
        {RECORDING_PLUGIN_NO_RUN, "the plug-in does not export RunPlugin (" RECORDING_PLUGIN_NO_RUN ": undefined symbol"},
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
    THostRun run = RunHost({"--help", "--plugin", "/nowhere.kpl"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.starts_with("Usage: terrain-host [OPTION]...\n")) << run.Out;
    for (const char* option : {"--terrain FILE", "--plugin PATH", "--close-when-shown", "-v, --verbose", "-h, --help", "--version"})
        EXPECT_TRUE(Contains(run.Out, option)) << option << " in\n" << run.Out;
    EXPECT_EQ(run.Err, "");
    run = RunHost({"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(Contains(run.Out, "terrain-host 0.5.0")) << run.Out;
}

} // namespace
