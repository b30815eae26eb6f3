#include "host/kit/interruption.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "util/pending_files.h"

namespace {

std::atomic<int> Signal{0};
std::atomic<int> Deferring{0};
std::atomic<const char*> Note{nullptr};
int Wake[2] = {-1, -1};

void Say(const char* text)
{
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
}

void OnSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    Signal.compare_exchange_strong(none, signal);
    if (Wake[1] >= 0) {
        const char byte = 1;
        (void)!::write(Wake[1], &byte, 1);
    }
    if (Deferring.load() == 0) {
        RemovePendingFiles();
        const int first = Signal.load();
        Say("terrain-host: interrupted by ");
        Say(SignalName(first));
        if (const char* note = Note.load()) {
            Say(": ");
            Say(note);
        }
        Say("\n");
        ::_exit(128 + first);
    }
    errno = savedErrno;
}

}  // namespace

void InstallInterruptionHandlers()
{
    if (Wake[0] < 0 && ::pipe2(Wake, O_CLOEXEC | O_NONBLOCK) != 0) Wake[0] = Wake[1] = -1;
    Note.store("nothing was written");
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    // Calls of the libraries under us go on as if nothing came; the run looks for the signal itself.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal ignored from the start stays ignored, as for a job a shell started in the
        // background.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    // A write beyond the file-size limit (ulimit -f) fails with "File too large", which the run reports,
    // rather than ending it with its temporaries left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

int InterruptingSignal()
{
    return Signal.load();
}

int InterruptionFd()
{
    return Wake[0];
}

const char* SignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

void SetInterruptionNote(const char* note)
{
    Note.store(note);
}

TDeferredInterruption::TDeferredInterruption()
{
    ++Deferring;
}

TDeferredInterruption::~TDeferredInterruption()
{
    // A signal that came meanwhile was for the run, which has seen it by now.
    --Deferring;
}

void ThrowIfInterrupted()
{
    if (const int signal = InterruptingSignal())
        throw TInterrupted(signal, std::string("interrupted by ") + SignalName(signal));
}
