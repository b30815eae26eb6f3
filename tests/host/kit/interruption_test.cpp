// SIGINT and SIGTERM in the host's commands: a tool interrupted while it writes its output leaves no
// temporary file and says so; a run that defers the signal sees it between its steps.
#include "host/kit/interruption.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/kit/flight_tools.h"
#include "host_test_support.h"
#include "support/test_files.h"
#include "util/file_bytes.h"

namespace {

namespace fs = std::filesystem;

struct TChild {
    int ExitCode = -1;  // -1: ended by a signal
    std::string Err;
};

// Runs `work` in a child process whose stderr goes to a file; its exit code and stderr.
template <typename Work> TChild InChild(const TTempDir& dir, Work work)
{
    const std::string err = dir.File("child.err");
    const pid_t child = ::fork();
    if (child == 0) {
        // As a host started from a terminal has them, even where the tests run as a job that ignores SIGINT.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    TChild result;
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Err = ReadBytes(err);
    return result;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Interruption, AToolInterruptedWhileWritingLeavesNoTemporary)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        TTempDir dir;
        fs::create_directories(dir.File("out"));
        const std::string target = dir.File("out/new.srp");
        WriteText(target, "old");
        const TChild child = InChild(dir, [&] {
            InstallInterruptionHandlers();
            // The signal comes while the temporary is being synced to disk.
            SetFileStepFailHook([signal](std::string_view step) {
                if (step == "sync") ::raise(signal);
                return 0;
            });
            WriteToolOutput(target, "new");
            return 0;
        });
        EXPECT_EQ(child.ExitCode, 128 + signal);
        EXPECT_EQ(child.Err, std::string("terrain-host: interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                 ": nothing was written\n");
        EXPECT_EQ(ReadBytes(target), "old");
        EXPECT_EQ(NamesIn(dir.File("out")), std::vector<std::string>{"new.srp"});
    }
}

TEST(Interruption, ADeferringRunSeesTheSignalBetweenItsSteps)
{
    TTempDir dir;
    const TChild child = InChild(dir, [] {
        InstallInterruptionHandlers();
        const TDeferredInterruption deferred;
        if (InterruptingSignal() != 0) return 10;
        ::raise(SIGTERM);
        ::raise(SIGINT);
        if (InterruptingSignal() != SIGTERM) return 11;  // the first one counts
        pollfd wake{InterruptionFd(), POLLIN, 0};
        if (::poll(&wake, 1, 0) != 1) return 12;
        return 0;
    });
    EXPECT_EQ(child.ExitCode, 0);
    EXPECT_EQ(child.Err, "");
}

TEST(Interruption, ASignalIgnoredFromTheStartStaysIgnored)
{
    TTempDir dir;
    // A job a shell started in the background ignores SIGINT; Ctrl-C at the terminal is not for it.
    const TChild child = InChild(dir, [] {
        ::signal(SIGINT, SIG_IGN);
        InstallInterruptionHandlers();
        ::raise(SIGINT);
        return InterruptingSignal() == 0 ? 0 : 10;
    });
    EXPECT_EQ(child.ExitCode, 0);
    EXPECT_EQ(child.Err, "");
}

}  // namespace
