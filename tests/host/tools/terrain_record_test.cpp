// The terrain a script records: written by every tool that writes a script, found again when a
// command is given none, and another terrain refused in one line unless --other-terrain.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "flight_command_support.h"
#include "host_test_support.h"
#include "support/test_files.h"

namespace {

using namespace flight_commands;

// A small ASCII grid of 60 x 40 cells of 250 m (15 x 10 km, like the demo's plan), a hill in the middle;
// `lift` raises every cell, so that the same name holds other ground.
std::string HillGrid(int lift = 0)
{
    std::string text = "ncols 60\nnrows 40\nxllcorner 0\nyllcorner 0\ncellsize 250\n";
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 60; ++column) {
            const int dx = column - 30, dz = row - 20;
            text += std::to_string(200 + lift + 1000 / (1 + (dx * dx + dz * dz) / 40)) + (column < 59 ? " " : "\n");
        }
    }
    return text;
}

std::string Section(const std::string& bytes, const std::string& name)
{
    const size_t start = bytes.find("[" + name + "]");
    if (start == std::string::npos) return "";
    return bytes.substr(start, bytes.find("\n[", start) - start);
}

TEST(TerrainRecord, ToolsRecordTheTerrainAndCommandsUseOrRefuseIt)
{
    TTempDir dir;
    ::mkdir(dir.File("films").c_str(), 0755);
    WriteText(dir.File("hill.asc"), HillGrid());
    WriteText(dir.File("f.srp"), BunchedFlight());

    // Retime into another folder, the paths given from the working folder: the file is recorded
    // relative to the new script's folder.
    THostRun run = RunHostless(
        "cd " + dir.File("") + " && " +
        HostCommandLine({"retime", "f.srp", "--terrain", "hill.asc", "--max-size", "30", "--out", "films/even.srp"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string record = Section(ReadBytes(dir.File("films/even.srp")), "Terrain");
    EXPECT_TRUE(Contains(record, "\nFile=../hill.asc\n")) << record;
    EXPECT_TRUE(Contains(record, "\nOptions=--max-size 30\n")) << record;
    EXPECT_TRUE(Contains(record, "\nCells=30x20\n")) << record;
    EXPECT_TRUE(Contains(record, "\nBounds=0 -10000 15000 0\n")) << record;
    EXPECT_TRUE(Contains(record, "\nChecksum=")) << record;

    // Given none, a command serves the recorded terrain the recorded way, from the script's folder,
    // and lift records it again for its own output.
    run = RunHost({"check", dir.File("films/even.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "on " + dir.File("hill.asc") + ":")) << run.Out;
    run = RunHost({"lift", dir.File("films/even.srp"), "--min-clearance", "10", "--out", dir.File("lifted.srp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Section(ReadBytes(dir.File("lifted.srp")), "Terrain"), [&] {
        std::string moved = record;
        moved.replace(moved.find("../hill.asc"), 11, "hill.asc");
        return moved;
    }()) << "the same record, its file seen from the new script's folder";

    // Another terrain, or the same file served otherwise or changed since: one line naming both.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--terrain", "demo"}, std::vector<std::string>{"--max-size", "20"}}) {
        std::vector<std::string> arguments = {"check", dir.File("films/even.srp")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        run = RunHost(arguments);
        ExpectOneErrorLine(run, dir.File("films/even.srp") + " was made on ../hill.asc (30 x 20 cells, checksum ",
                           options[0]);
        EXPECT_TRUE(Contains(run.Err, "give --terrain " + dir.File("hill.asc") + ", or --other-terrain")) << run.Err;
        arguments.push_back("--other-terrain");
        EXPECT_EQ(RunHost(arguments).ExitCode, 0) << options[0];
    }
    WriteText(dir.File("hill.asc"), HillGrid(5));
    run = RunHost({"export", dir.File("films/even.srp"), "--format", "csv", "--out", dir.File("even.csv")});
    ExpectOneErrorLine(run, "not on " + dir.File("hill.asc") + " (30 x 20 cells, checksum ", "changed file");
    EXPECT_FALSE(Exists(dir.File("even.csv")));

    // The recorded terrain gone: the line says it is the one the script was made on, which the user
    // named nowhere on the command line.
    ASSERT_EQ(std::rename(dir.File("hill.asc").c_str(), dir.File("moved.asc").c_str()), 0);
    ExpectOneErrorLine(RunHost({"check", dir.File("films/even.srp")}),
                       dir.File("films/even.srp") + ": [Terrain] File=../hill.asc, the terrain it was made on: " +
                           dir.File("hill.asc") + ": no such file (give --terrain FILE)",
                       "recorded terrain gone");
}

TEST(TerrainRecord, ARecordThatDoesNotReadIsOneLine)
{
    TTempDir dir;
    const struct {
        const char* Record;
        const char* Says;
    } cases[] = {
        {"File=demo\nBounds=0 0 1 1\nChecksum=0000000000000000\n", "[Terrain] has no Cells entry"},
        {"File=demo\nCells=5x\nBounds=0 0 1 1\nChecksum=0000000000000000\n",
         "[Terrain] Cells: '5x' is not WIDTHxDEPTH"},
        {"File=demo\nCells=5x5\nBounds=0 0 1\nChecksum=0000000000000000\n", "[Terrain] Bounds: '0 0 1' is not four"},
        {"File=demo\nCells=5x5\nBounds=0 0 1 1\nChecksum=12\n", "[Terrain] Checksum: '12' is not 16 hexadecimal"},
        {"File=demo\nOptions=--speed 5\nCells=5x5\nBounds=0 0 1 1\nChecksum=0000000000000000\n",
         "[Terrain] Options: unknown option '--speed'"},
    };
    for (const auto& c : cases) {
        WriteText(dir.File("f.srp"), BunchedFlight() + "[Terrain]\n" + c.Record);
        ExpectOneErrorLine(RunHost({"check", dir.File("f.srp")}), c.Says, c.Says);
    }
}

}  // namespace
