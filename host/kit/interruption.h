// SIGINT and SIGTERM in the host's commands. The handler only does what is safe in one: it records the
// first signal and wakes a self-pipe. A run that has temporaries of its own to clean up defers the
// signal (TDeferredInterruption) and looks for it between its steps; at any other time the handler
// removes the pending files (util/pending_files.h), says one line and ends the process. Either way the
// exit code is 128 + the signal's number: 130 for SIGINT, 143 for SIGTERM.
#pragma once

#include <stdexcept>
#include <string>

// Installs the handlers of SIGINT and SIGTERM, unless the signal was ignored when the host started
// (and ignores SIGXFSZ, so that a write beyond the
// file-size limit fails instead of ending the process); the note of an ending at once is "nothing
// was written".
void InstallInterruptionHandlers();

// The first SIGINT or SIGTERM that came, or 0.
int InterruptingSignal();

// A descriptor that polls readable once a signal has come (-1 before the handlers are installed).
int InterruptionFd();

// "SIGINT", "SIGTERM".
const char* SignalName(int signal);

// What the line of an ending at once says after "interrupted by SIGINT": ": " and `note` (which must
// outlive the run: a literal), or nothing for nullptr.
void SetInterruptionNote(const char* note);

// While one lives, a signal is only recorded: the run stops at its next step and cleans up itself.
struct TDeferredInterruption {
    TDeferredInterruption();
    ~TDeferredInterruption();
    TDeferredInterruption(TDeferredInterruption&&) = delete;  // and with it every copy
};

// A deferred run that stops for a signal: main prints the message and exits with ExitCode().
class TInterrupted : public std::runtime_error {
public:
    TInterrupted(int signal, const std::string& message) : std::runtime_error(message), FSignal(signal) {}
    int Signal() const { return FSignal; }
    int ExitCode() const { return 128 + FSignal; }

private:
    int FSignal;
};

// Throws TInterrupted ("interrupted by SIGxxx") when a signal has come.
void ThrowIfInterrupted();
