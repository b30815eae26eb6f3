// terrain-host play short of threads or of address space: it renders on the threads the system grants,
// the very frames it renders with all of them, or refuses in one line before the first frame; never
// an abort, a hang or a crash.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "host_test_support.h"
#include "play_scripts.h"
#include "support/sanitized_build.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The uid of "nobody", whom a root run of the tests becomes, since a limit on processes binds no root.
constexpr int Nobody = 65534;

// terrain-host play of `frames` of `script` into `out` under the shell's `limit` ("ulimit -u 2"),
// killed after two minutes: a hang shows as exit 137.
THostRun PlayUnder(const std::string& limit, const std::string& script, const std::string& out,
                   const std::string& frames = "0-2")
{
    std::string run = "bash -c '" + limit + " && exec \"$0\" \"$@\"' " +
                      HostCommandLine({"play", script, "--out", out, "--frames", frames});
    if (::geteuid() == 0)
        run = "setpriv --reuid=" + std::to_string(Nobody) + " --regid=" + std::to_string(Nobody) + " --clear-groups " +
              run;
    return RunHostless("timeout -s KILL 120 " + run);
}

// A folder the run's user may read and write whoever it is.
struct TOpenFolder {
    TTempDir Dir;
    std::string Script = Dir.File("flight.srp");
    TOpenFolder()
    {
        WriteText(Script, FlightScript(6));
        fs::permissions(fs::path(Script).parent_path(), fs::perms::all);
    }
};

TEST(PlayLimits, AFewProcessesAllowedRenderTheFramesOfAllThreads)
{
    const TOpenFolder folder;
    const THostRun reference = RunHost({"play", folder.Script, "--out", folder.Dir.File("all"), "--frames", "0-2"});
    ASSERT_EQ(reference.ExitCode, 0) << reference.Err;
    // Two: the process and one thread; eight: a few threads, fewer than the pool wants.
    for (const int processes : {1, 2, 8}) {
        const std::string out = folder.Dir.File("u" + std::to_string(processes));
        const THostRun run = PlayUnder("ulimit -u " + std::to_string(processes), folder.Script, out);
        ASSERT_EQ(run.ExitCode, 0) << processes << " processes: " << run.Err;
        for (const char* name : {"frame-0000.png", "frame-0002.png", "sheet.png"})
            EXPECT_EQ(ReadBytes(out + "/" + name), ReadBytes(folder.Dir.File("all/") + name))
                << processes << " processes: " << name;
    }
}

TEST(PlayLimits, ATightAddressSpaceRendersOrIsRefusedInOneLine)
{
    if (SanitizedBuild) GTEST_SKIP() << "the sanitizers reserve more address space than any limit a test could set";
    const TOpenFolder folder;
    // From too little to start the run to enough for all of it, through the limits where the threads,
    // the fonts or the frames are the first to go short; six frames, each written (with its label, once)
    // on a thread of its own.
    for (int megabytes = 240; megabytes <= 560; megabytes += 5) {
        const std::string out = folder.Dir.File("v" + std::to_string(megabytes));
        const THostRun run = PlayUnder("ulimit -v " + std::to_string(megabytes * 1024), folder.Script, out, "0-5");
        const std::string what = std::to_string(megabytes) + " MiB: " + run.Err;
        if (run.ExitCode == 0) {
            EXPECT_TRUE(fs::exists(out + "/sheet.png")) << what;
            continue;
        }
        EXPECT_EQ(run.ExitCode, 1) << what;
        const std::string err = WithoutProgress(run.Err);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what;
        EXPECT_EQ(err.rfind("terrain-host: ", 0), 0u) << what;
        EXPECT_FALSE(fs::exists(out)) << what;
    }
}

}  // namespace
