// Where terrain-host finds its plug-in by default: beside itself in a build tree, in the installed
// plug-in folder relative to itself in an installed tree.
#include <filesystem>
#include <gtest/gtest.h>

#include "host/plugin_loader.h"
#include "host_test_support.h"

namespace {

TEST(DefaultPluginPath, BesideTheExecutableElseTheInstalledFolder)
{
    namespace fs = std::filesystem;
    const fs::path plugins = InstalledPluginFolder();
    ASSERT_TRUE(plugins.is_relative()) << plugins;
    const struct {
        const char* Name;
        bool Beside;
        bool Installed;
        bool ExpectBeside;
    } cases[] = {
        {"build tree", true, false, true},
        {"installed tree", false, true, false},
        {"both: the one beside wins", true, true, true},
        {"neither: the installed one is named", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const fs::path bin = fs::path(dir.File("prefix")) / "bin";
        fs::create_directories(bin);
        fs::create_directories(bin / plugins);
        if (c.Beside) WriteText((bin / "corvane.kpl").string(), "");
        if (c.Installed) WriteText((bin / plugins / "corvane.kpl").string(), "");
        const fs::path expected =
            c.ExpectBeside ? bin / "corvane.kpl" : (bin / plugins / "corvane.kpl").lexically_normal();
        EXPECT_EQ(DefaultPluginPath(bin), expected.string());
    }
}

}  // namespace
