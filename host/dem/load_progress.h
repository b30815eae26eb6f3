// Progress of a slow terrain load on stderr. Quick loads print nothing: the first report comes only
// once the load has taken longer than a moment.
#pragma once

#include <chrono>
#include <string>

class TLoadProgress {
public:
    explicit TLoadProgress(std::string what);
    ~TLoadProgress();
    // fraction: 0 .. 1 of the work done.
    void Report(double fraction);

private:
    std::string FWhat;
    std::chrono::steady_clock::time_point FStart;
    int FLastPercent = -1;
    bool FShown = false;
    bool FTerminal;
};
