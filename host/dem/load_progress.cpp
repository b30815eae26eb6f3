/*
 * Reports a load's percentage on stderr once a quiet period has passed since construction. A
 * terminal's line is rewritten in place and ended by the destructor; a log gets whole lines.
 */
#include "host/dem/load_progress.h"

#include <cstdio>
#include <unistd.h>

namespace {
constexpr auto QuietPeriod = std::chrono::milliseconds(700);
}

TLoadProgress::TLoadProgress(std::string what)
    : FWhat(std::move(what)), FStart(std::chrono::steady_clock::now()), FTerminal(isatty(STDERR_FILENO) == 1)
{}

TLoadProgress::~TLoadProgress()
{
    if (FShown && FTerminal) std::fputc('\n', stderr);
}

void TLoadProgress::Report(double fraction)
{
    const int percent = int(fraction * 100);
    if (percent == FLastPercent || std::chrono::steady_clock::now() - FStart < QuietPeriod) return;
    // A terminal gets one line updated in place; a log gets a line per tenth.
    if (FTerminal) {
        std::fprintf(stderr, "\rterrain-host: loading %s: %3d%%", FWhat.c_str(), percent);
    } else if (!FShown || percent / 10 != FLastPercent / 10) {
        // After 9%, 12% enters a new tenth and is printed; 17% then prints nothing and leaves
        // FLastPercent at 12.
        std::fprintf(stderr, "terrain-host: loading %s: %d%%\n", FWhat.c_str(), percent);
    } else {
        return;
    }
    std::fflush(stderr);
    FLastPercent = percent;
    FShown = true;
}
