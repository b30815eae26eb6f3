// export's output and the record of its origin beside it, written as one: never through a link planted
// at the record's name, and a signal either before both renames (neither replaced, exit 128 + the
// signal) or after they began (both replaced, the export ends as it would have). The signal comes
// from a child's own file-step hook, at a known step.
#include "host/tools/export_origin.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "host/kit/interruption.h"
#include "host_test_support.h"
#include "support/test_files.h"
#include "util/file_bytes.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExportOrigin, TheRecordIsMadeFreshWhereALinkWasPlanted)
{
    TTempDir dir;
    WriteBytes(dir.File("victim.txt"), "someone else's");
    fs::create_symlink(dir.File("victim.txt"), dir.File("out.csv.origin.json"));
    WriteBytes(dir.File("out.csv"), "old csv");
    WriteWithOriginRecord(dir.File("out.csv"), "new csv", "new record");
    EXPECT_EQ(ReadBytes(dir.File("victim.txt")), "someone else's");
    EXPECT_FALSE(fs::is_symlink(dir.File("out.csv.origin.json")));
    EXPECT_EQ(ReadBytes(dir.File("out.csv.origin.json")), "new record");
    EXPECT_EQ(ReadBytes(dir.File("out.csv")), "new csv");
    EXPECT_EQ(NamesIn(dir.File("")), (std::vector<std::string>{"out.csv", "out.csv.origin.json", "victim.txt"}));
}

TEST(ExportOrigin, ASignalBeforeTheRenamesReplacesNeitherAndOneAtThemReplacesBoth)
{
    const struct {
        const char* Step;  // of ReplaceFile's steps, where SIGTERM comes
        int ExitCode;
        const char* Output;
        const char* Record;
    } cases[] = {
        {"write", 128 + SIGTERM, "old csv", "old record"},
        {"sync", 128 + SIGTERM, "old csv", "old record"},
        {"rename", 0, "new csv", "new record"},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        WriteBytes(dir.File("out.csv"), "old csv");
        WriteBytes(dir.File("out.csv.origin.json"), "old record");
        const pid_t child = ::fork();
        if (child == 0) {
            InstallInterruptionHandlers();
            const std::string step = c.Step;
            SetFileStepFailHook([step](std::string_view at) {
                if (at == step) ::raise(SIGTERM);
                return 0;
            });
            try {
                WriteWithOriginRecord(dir.File("out.csv"), "new csv", "new record");
            } catch (const TInterrupted& interruption) {
                ::_exit(interruption.Signal() == SIGTERM &&
                                std::string(interruption.what()).find("nothing was written") != std::string::npos
                            ? interruption.ExitCode()
                            : 2);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.Step << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.ExitCode) << c.Step;
        EXPECT_EQ(ReadBytes(dir.File("out.csv")), c.Output) << c.Step;
        EXPECT_EQ(ReadBytes(dir.File("out.csv.origin.json")), c.Record) << c.Step;
        EXPECT_EQ(NamesIn(dir.File("")), (std::vector<std::string>{"out.csv", "out.csv.origin.json"}))
            << c.Step << ": no temporary and no old file aside is left";
    }
}

// A second export into the same FILE while the first is between its two renames (stopped there by its
// own hook) waits for the first to finish, so the pair in place is the second's, whole.
TEST(ExportOrigin, ASecondWriterWaitsForTheFirstsPairToBeInPlace)
{
    TTempDir dir;
    const auto exportAs = [&](const std::string& who, bool stopBeforeTheRecord) {
        const pid_t child = ::fork();
        if (child == 0) {
            int renames = 0;
            if (stopBeforeTheRecord)
                SetFileStepFailHook([&renames](std::string_view at) {
                    if (at == "rename" && ++renames == 2) ::raise(SIGSTOP);
                    return 0;
                });
            try {
                WriteWithOriginRecord(dir.File("out.csv"), "csv of " + who, "record of " + who);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        return child;
    };
    const pid_t first = exportAs("the first", true);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first export stops between its renames";
    const pid_t second = exportAs("the second", false);
    // The first goes on once the second has either finished (which it must not) or waits for the lock
    // (the kernel lists it as a blocked request: "N: -> FLOCK ... PID ...").
    bool secondDone = false;
    int secondStatus = 0;
    const auto waitingForTheLock = [second] {
        std::istringstream locks(ReadBytes("/proc/locks"));
        for (std::string line; std::getline(locks, line);)
            if (line.find("-> FLOCK") != std::string::npos &&
                line.find(" " + std::to_string(second) + " ") != std::string::npos)
                return true;
        return false;
    };
    for (int look = 0; look < 60000 && !secondDone && !waitingForTheLock(); ++look) {
        secondDone = ::waitpid(second, &secondStatus, WNOHANG) == second;
        ::usleep(1000);
    }
    ::kill(first, SIGCONT);
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (!secondDone) {
        ASSERT_EQ(::waitpid(second, &secondStatus, 0), second);
    }
    EXPECT_FALSE(secondDone) << "the second export did not wait for the first";
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;
    EXPECT_EQ(ReadBytes(dir.File("out.csv")), "csv of the second");
    EXPECT_EQ(ReadBytes(dir.File("out.csv.origin.json")), "record of the second");
    EXPECT_EQ(NamesIn(dir.File("")), (std::vector<std::string>{"out.csv", "out.csv.origin.json"}));
}

TEST(ExportOrigin, ARecordThatCannotBePutInPlaceLeavesTheOldOutput)
{
    TTempDir dir;
    WriteBytes(dir.File("out.csv"), "old csv");
    WriteBytes(dir.File("out.csv.origin.json"), "old record");
    // The first rename is the output's, the second the record's.
    int renames = 0;
    SetFileStepFailHook([&renames](std::string_view at) { return at == "rename" && ++renames == 2 ? EIO : 0; });
    std::string said;
    try {
        WriteWithOriginRecord(dir.File("out.csv"), "new csv", "new record");
    } catch (const THostError& error) {
        said = error.what();
    }
    SetFileStepFailHook({});
    EXPECT_EQ(said, dir.File("out.csv.origin.json") +
                        ": cannot write the output: Input/output error (replacing the old file)");
    EXPECT_EQ(ReadBytes(dir.File("out.csv")), "old csv");
    EXPECT_EQ(ReadBytes(dir.File("out.csv.origin.json")), "old record");
    EXPECT_EQ(NamesIn(dir.File("")), (std::vector<std::string>{"out.csv", "out.csv.origin.json"}));
}

}  // namespace
