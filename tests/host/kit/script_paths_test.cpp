// Paths a script holds are its folder's: joined to it when read, made relative to it when written,
// unless the file shares no folder with the script but the root.
#include "host/kit/script_paths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ScriptPaths, RelativeToTheScriptsFolderBothWays)
{
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::string Path, Script, Written, Read;
    } cases[] = {
        {"dem.tif", "flight.srp", "dem.tif", "dem.tif"},
        {"dem.tif", "films/flight.srp", "../dem.tif", "films/dem.tif"},
        {"films/maps/map.tif", "films/flight.srp", "maps/map.tif", "films/films/maps/map.tif"},
        {"/data/dem.tif", "/data/films/flight.srp", "../dem.tif", "/data/dem.tif"},
        // Nothing in common but the root: the absolute path, which holds wherever the script goes.
        {"/opt/dem.tif", "/home/user/flight.srp", "/opt/dem.tif", "/opt/dem.tif"},
        {"dem.tif", "-", "dem.tif", "dem.tif"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToScriptFolder(c.Path, c.Script), c.Written) << c.Path << " for " << c.Script << " in " << cwd;
        EXPECT_EQ(FromScriptFolder(c.Path, c.Script), c.Read) << c.Path << " for " << c.Script;
    }
    // What is written reads back as the same file.
    EXPECT_EQ(FromScriptFolder(ToScriptFolder("dem.tif", "films/flight.srp"), "films/flight.srp"), "dem.tif");
}

}  // namespace
