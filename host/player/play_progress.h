// The player's progress bar on stderr: frames done, frames per second and the time left, drawn only
// when stderr is a terminal and the run has taken longer than a moment.
#pragma once

#include <chrono>
#include <cstdio>

class TPlayProgress {
public:
    TPlayProgress(int total, std::FILE* stream);
    ~TPlayProgress();

    void Done(int frames);
    // Clears the bar's line, if one was drawn.
    void Clear();

private:
    using TClock = std::chrono::steady_clock;
    int FTotal;
    std::FILE* FStream;
    bool FTerminal;
    bool FDrawn = false;
    TClock::time_point FStart;
    TClock::time_point FLastDrawn;
};
