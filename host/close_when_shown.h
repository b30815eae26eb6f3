// --close-when-shown: the host makes the QApplication itself and closes the plug-in's first dialog
// as soon as it has been shown and painted, and on request prints the time since the process started
// on stderr.
#pragma once

#include <memory>

class TCloseWhenShown {
public:
    // Creates the QApplication when there is none yet (the plug-in then uses it) and watches for the
    // first dialog.
    explicit TCloseWhenShown(bool reportTime);
    ~TCloseWhenShown();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Seconds since the process started (from /proc/self/stat), or -1 when unknown.
double SecondsSinceProcessStart();
