// The player's progress on stderr: on a terminal a bar, redrawn in place, once the run has taken longer
// than a moment; elsewhere (a batch job's log, a pipe) plain lines, one every twentieth of the frames
// or every ten seconds, whichever comes first, and one for the last frame, each with the frames done,
// the rate and the time left.
#pragma once

#include <chrono>
#include <cstdio>

class TPlayProgress {
public:
    // `total` frames to render; `terminal`: draw the bar, else write lines.
    TPlayProgress(int total, std::FILE* stream, bool terminal);
    // As a terminal stderr asks.
    TPlayProgress(int total, std::FILE* stream);
    ~TPlayProgress();

    void Done(int frames);
    // Clears the bar's line, if one was drawn.
    void Clear();

private:
    using TClock = std::chrono::steady_clock;
    void DrawBar(int frames, TClock::time_point now);
    void WriteLine(int frames, TClock::time_point now);

    int FTotal;
    std::FILE* FStream;
    bool FTerminal;
    bool FDrawn = false;
    int FLastLine = 0;  // the frames done at the last plain line
    TClock::time_point FStart;
    TClock::time_point FLastDrawn;
};
